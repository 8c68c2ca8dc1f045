"""--recursive as velumir.exe walks a library: album folders named inside and
outside the ANSI code page, messages that name them with "\\" in the code
page, a folder hidden by its attribute, and links to directories. Every
album's sheet is the sheet that a run inside that album writes.

The walk reaches folders by their UTF-16 names and sorts them by their
UTF-8 bytes, not as Windows lists them (letter case aside, by UTF-16
units): "Zoë" comes before "café", and "ｶﾀｶﾅ" (U+FF76...) before "😀 Emoji"
(U+1F600, a surrogate pair in UTF-16). Messages show a name as every
message does: in the code page, without best fit ("Tōkyō" is "T?ky?", not
the folder "Tokyo" beside it), "?" for each UTF-16 unit the code page
lacks. The cases of names and of plain symbolic links hold on Linux too.

Wine 8.0 (the one these tests were written with) cannot make junctions or
symbolic links: `mklink /j` fails to set
the reparse point (Wine answers FSCTL_SET_REPARSE_POINT with
ERROR_NOT_SUPPORTED) and `mklink /d` reports success but makes nothing
(CreateSymbolicLinkW is a stub); those cases skip where the link is not
there. A Linux symbolic link to a directory is what Wine shows as a
directory link: FindFirstFileW gives it FILE_ATTRIBUTE_DIRECTORY and
FILE_ATTRIBUTE_REPARSE_POINT (no reparse tag), and `dir` lists it as
<DIR>; the walk does not enter it.
"""
import os
import subprocess
import unittest

import harness
from harness import full_path, populate, run, scratch, snapshot, track_file
from platforms import decode, require, shown_path, text
from test_recursive import RECURSIVE, SHEET, assert_output, walk_order

OPTIONS = ("-f", "--utf8")
# Folder -> its files (name, title, artist): names in the code page and
# beyond it, an album inside another, folders whose UTF-8 order is not
# Windows' listing order, and a name whose best fit names another folder.
ALBUMS = {
    "café": [("01 Déjà vu.mpc", "Déjà vu", "Zoë"),
             ("02 Été.mpc", "Été", "Zoë")],
    "Zoë/Ωμέγα": [("01 Alpha.mpc", "Alpha", "Ωμέγα")],
    "東京": [("01 日本.mpc", "日本", "東京")],
    "東京/Live": [("01 Live.mpc", "Live", "Ann")],
    "Tokyo": [("1.mpc", "Plain", "Bo")],
    "Tōkyō": [("1.mpc", "Macron", "Bo")],
    "ｶﾀｶﾅ": [("1.mpc", "Kana", "Cy")],
    "😀 Emoji": [("01 😀.mpc", "Smile", "Cy")],
}
BROKEN = {"Zoë/壊れ/01 日本.mpc": b""}
MESSAGES = {**{folder: ["Done."] for folder in ALBUMS},
            "Zoë/壊れ": ["Failed to read tags from '01 日本.mpc'"]}
# Sheet names beyond the code page come from the wide command line.
CASES = [(SHEET,), ("-f", SHEET), ("--utf8", "東京 😀.cue")]
# Beside the library: an album that only a followed link would reach.
OUTSIDE = {"01.mpc": track_file(title="Outside", artist="Di", track="1")}


def layout():
    files = dict(BROKEN)
    for folder, tracks in ALBUMS.items():
        for number, (name, title, artist) in enumerate(tracks, 1):
            files[f"{folder}/{name}"] = track_file(
                title=title, artist=artist, album=folder, track=str(number))
    return files


def shown(value):
    """`value` as messages show it: in the code page on Windows, one "?"
    for each character it lacks."""
    return decode(text(value))


def expected_lines(messages, names):
    """The walk's lines for albums (folder -> messages, one per sheet name
    where the album is good), in the walk's order."""
    return [f"{shown(shown_path(folder))}: {shown(message)}"
            for folder in sorted(messages, key=walk_order)
            for message in messages[folder] * (
                len(names) if messages[folder] == ["Done."] else 1)]


def wine(*args):
    """Runs Wine (the wrapper) with `args`; its output."""
    return subprocess.run(harness.WRAPPER + list(args),
                          stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=harness.TIMEOUT)


def mklink(kind, link, target):
    wine("cmd", "/c", "mklink", kind, full_path(link.parent, link.name),
         full_path(target.parent, target.name))


class WalkTest(unittest.TestCase):
    def walk(self, d, args, jobs=()):
        """Walks the library in `d` with `args` (and the `jobs` option): the
        lines, in the walk's order, and no change but the sheets of the good
        albums, each the sheet that a run inside that album writes. Leaves
        the library as it found it."""
        names = [arg for arg in args if arg not in OPTIONS]
        before = snapshot(d)
        assert_output(self, run(d, *args, RECURSIVE, *jobs),
                      expected_lines(MESSAGES, names))
        after = snapshot(d)
        good = [folder for folder, lines in MESSAGES.items()
                if lines == ["Done."]]
        self.assertEqual(set(after) - set(before),
                         {f"{folder}/{name}" for folder in good
                          for name in names})
        self.assertEqual({path: after.get(path) for path in before}, before)
        for folder in good:
            walked = [(d / folder / name).read_bytes() for name in names]
            for name in names:
                os.unlink(d / folder / name)
            self.assertEqual(run(d / folder, *args).lines,
                             ["Done."] * len(names), folder)
            self.assertEqual([(d / folder / name).read_bytes()
                              for name in names], walked, folder)
            for name in names:
                os.unlink(d / folder / name)
        self.assertEqual(snapshot(d), before)

    def test_names_inside_and_outside_the_code_page(self):
        # With the default pool of workers and with one.
        for args in CASES:
            for jobs in ((), ("--jobs=1",)):
                with self.subTest(args=args, jobs=jobs), scratch() as d:
                    populate(d, layout())
                    self.walk(d, args, jobs)

    def test_an_album_deeper_than_260_characters(self):
        # Each folder is checked by the name the system keeps for it, which
        # Wine's GetFinalPathNameByHandleW cuts at 260 characters.
        deep = "/".join(f"level_{n:02}" for n in range(40))
        with scratch() as d:
            populate(d, {f"{deep}/1.mpc": track_file(title="T", track="1")})
            for jobs in ((), ("--jobs=1",)):
                with self.subTest(jobs=jobs):
                    assert_output(self, run(d, RECURSIVE, *jobs, SHEET),
                                  expected_lines({deep: ["Done."]}, [SHEET]))

    def test_a_folder_hidden_by_its_attribute(self):
        require("hidden_attribute")
        hidden = {f"Versteckt 秘密/{path}": data
                  for path, data in layout().items() if "東京" in path}
        with scratch() as d:
            populate(d, {**layout(), **hidden})
            folder = full_path(d, "Versteckt 秘密")
            wine("cmd", "/c", "attrib", "+h", folder)
            listed = decode(wine("cmd", "/c", "attrib", folder).stdout)
            if "H" not in listed.partition(folder[:2])[0]:
                # Wine keeps the attribute in an extended attribute
                # (user.DOSATTRIB), which some file systems lack.
                self.skipTest(f"Wine could not mark {d} hidden: {listed!r}")
            self.walk(d, (SHEET,))

    def test_links_to_directories(self):
        # Each kind of link, with what keeps this Wine from making it: one
        # in a loop (to the library) and one to an album outside it.
        kinds = [
            ("a Linux symbolic link", None, None,
             lambda link, target: os.symlink(target, link)),
            ("a junction", "directory_junctions",
             "`mklink /j` made no junction: this Wine cannot set reparse "
             "points (FSCTL_SET_REPARSE_POINT is not supported)",
             lambda link, target: mklink("/j", link, target)),
            ("a symbolic link by mklink /d", "directory_junctions",
             "`mklink /d` made no link: CreateSymbolicLinkW is a stub in "
             "this Wine",
             lambda link, target: mklink("/d", link, target)),
        ]
        for label, feature, limit, make in kinds:
            with self.subTest(label), scratch() as d, scratch() as outside:
                if feature:
                    require(feature)
                populate(d, layout())
                populate(outside, OUTSIDE)
                for link, target in (("café/Loop", d), ("Elsewhere", outside)):
                    make(d / link, target)
                    if not os.path.lexists(d / link):
                        version = wine("--version").stdout.decode().strip()
                        self.skipTest(f"{version}: {limit}")
                for args in CASES:
                    self.walk(d, args)
                self.assertEqual(os.listdir(outside), list(OUTSIDE))


if __name__ == "__main__":
    unittest.main()
