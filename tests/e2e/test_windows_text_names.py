"""Sheet names and paths beyond the ANSI code page, long ones, and the
messages that name such files.

velumir.exe takes sheet names from its UTF-16 command line and reaches
every file by its UTF-16 name, so the sheet gets exactly the name asked
for, and full paths and sheet names may pass 260 characters. Messages
still name files in the code page, "?" for what it lacks. The sheet's
character set follows the FILE names alone, never the sheet's name. All
of these cases hold on Linux as well.
"""
import os
import unittest

from harness import (DIR, assert_done, assert_failed, assert_no_leftovers,
                     full_path, populate, run, scratch, snapshot, track_file)
from platforms import PLATFORM, decode, text
import test_windows_text
from test_windows_text import (album_directory, album_layout, album_tracks,
                               check_sheet)

# The module's MPD and encoded track are test_windows_text's.
setUpModule = test_windows_text.setUpModule
tearDownModule = test_windows_text.tearDownModule

# Wine starts no program in a working directory of more than about 256
# characters: the album lies just short of that, so that its full paths
# and its sheet's pass 260.
DIRECTORY_LENGTH = 227
TRACK_NAME_LENGTH = 90
SHEET_NAME_LENGTH = 64


def padded(head, length, tail, fill):
    """head, then `fill` repeated and cut to make `length` characters in
    all, then tail."""
    room = length - len(head) - len(tail)
    return head + (fill * room)[:room] + tail


def long_directory(length, fill):
    """A fresh directory for the readers whose path is `length` characters
    long, its names (at most 60 characters each) made of `fill`."""
    path = str(album_directory())
    while length - len(path) > 62:
        path += "/" + padded("", 60, "", fill)
    path += "/" + padded("", length - len(path) - 1, "", fill)
    os.makedirs(path)
    return path


class SheetNameTest(unittest.TestCase):
    # The names and values of the album fit the code page.
    FILES = [("01 Café.mpc", "Déjà vu", "Zoë"), ("02 Two.mpc", "Two", "Zoë")]

    def test_sheets_named_beyond_the_code_page(self):
        for args in (["東京.cue"], ["Ωμέγα.cue", "-f", "😀 שלום.cue"],
                     ["-f", "東京/Привет.cue"]):
            with self.subTest(args=args):
                d = album_directory()
                layout = album_layout(None, self.FILES)
                populate(d, {**layout, "東京": DIR})
                sheets = [arg for arg in args if arg != "-f"]
                assert_done(self, run(d, *args), names=len(sheets))
                for sheet in sheets:
                    check_sheet(self, d / sheet, PLATFORM["encoding"], "Zoë",
                                None, album_tracks(d, self.FILES, args))
                top = {sheet.split("/")[0] for sheet in sheets} | {"東京"}
                assert_no_leftovers(self, d, [*layout, *top])
                self.assertEqual(os.listdir(d / "東京"),
                                 [s.split("/")[1] for s in sheets if "/" in s])

    def test_messages_name_files_in_the_code_page(self):
        tracks = {"01 Café 日本.mpc": track_file(title="T", track="1")}
        # (layout, sheet name, message); in the code page, "?" for each
        # character it lacks.
        cases = [
            ({"01 日本.mpc": b""}, "a.cue",
             "Failed to read tags from '01 日本.mpc'"),
            ({**tracks, "02 Ωμέγα.mpc": b"x" * 40}, "a.cue",
             "Failed to read tags from '02 Ωμέγα.mpc'"),
            (tracks, "東京/a.cue", "Failed to create '東京/a.cue'"),
            (tracks, "01 Café 日本.mpc",
             "Not overwriting track file '01 Café 日本.mpc'"),
        ]
        for layout, sheet, message in cases:
            with self.subTest(message), scratch() as d:
                populate(d, layout)
                before = snapshot(d)
                assert_failed(self, run(d, sheet), [decode(text(message))])
                self.assertEqual(snapshot(d), before)


class LongPathTest(unittest.TestCase):
    def test_long_paths_and_names(self):
        # A label, the fill of the directory's names, the album's files
        # (name, title, artist), the sheet's name and its character set
        # (that of FILE names beyond the code page: UTF-8).
        cases = [
            ("in the code page", "d",
             [(padded(f"0{n} Café ", TRACK_NAME_LENGTH, ".mpc", "a"),
               f"Déjà vu {n}", "Zoë") for n in (1, 2)],
             padded("Été ", SHEET_NAME_LENGTH, ".cue", "s"),
             PLATFORM["encoding"]),
            ("beyond it", "Ωμέγα-",
             [(padded(f"0{n} 東京 ", TRACK_NAME_LENGTH, ".mpc", "Ω"),
               f"Ωμέγα {n}", "Кино") for n in (1, 2)],
             padded("東京 ", SHEET_NAME_LENGTH, ".cue", "ж"), "utf-8"),
        ]
        for label, fill, files, sheet, charset in cases:
            for args in (["-f", sheet], [sheet]):
                with self.subTest(label, full="-f" in args):
                    d = long_directory(DIRECTORY_LENGTH, fill)
                    # What the case stands for: paths past 260 characters.
                    self.assertEqual(len(d), DIRECTORY_LENGTH)
                    for name in (sheet, files[0][0]):
                        self.assertGreater(len(full_path(d, name)), 260)
                    layout = album_layout(None, files)
                    populate(d, layout)
                    assert_done(self, run(d, *args))
                    check_sheet(self, os.path.join(d, sheet), charset,
                                files[0][2], None,
                                album_tracks(d, files, args))
                    assert_no_leftovers(self, d, [*layout, sheet])


if __name__ == "__main__":
    unittest.main()
