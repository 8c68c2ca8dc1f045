"""Awkward file names: spaces, quotes, backslashes, tabs, bytes that are no
UTF-8 and leading dashes, as track files and as sheet names. The sheet and
the messages carry them byte for byte."""
import os
import unittest

from fault_conditions import skip_unless_posix
from harness import (Link, Track, assert_done, assert_failed,
                     assert_no_leftovers, assert_sheet, full_path, populate,
                     run, scratch, snapshot, track_file)

# Names as str; "\udcff" stands for the byte 0xFF (os.fsencode).
TRACK_NAMES = [
    "-1.mpc",
    "--2.mpc",
    " 3 .mpc",
    "\udcff4.mpc",
    "5 \"q\" 'a'.mpc",
    "\\6.mpc",
    "7\t.mpc",
    "caf\udce9 8.mpc",  # Latin-1 e-acute, alone
]
ALBUM = {name: track_file(title=f"T{n}", track=str(n))
         for n, name in enumerate(TRACK_NAMES, 1)}
SHEET_NAMES = ["--", "-x.cue", "-f.cue", '"q".cue', "\udcff.cue",
               " sp ace .cue", "it's.cue"]


def setUpModule():
    skip_unless_posix()


class NameTest(unittest.TestCase):
    def test_names_of_tracks_and_sheets(self):
        for sheet in SHEET_NAMES:
            for option in ([], ["-f"]):
                with self.subTest(sheet=sheet, option=option), scratch() as d:
                    populate(d, ALBUM)
                    # "--" ends the options: a name may then start with a dash.
                    assert_done(self, run(d, *option, "--", sheet))

                    def file_line(name):
                        return os.fsencode(full_path(d, name) if option
                                           else name)
                    assert_sheet(self, d / sheet, None, None,
                                 [Track(file_line(name), f"T{n}")
                                  for n, name in enumerate(TRACK_NAMES, 1)])
                    assert_no_leftovers(self, d, [*ALBUM, sheet])

    def test_names_in_messages(self):
        # (layout, sheet name, message)
        cases = [
            ({**ALBUM, "\udcff.mpc": b""}, "a.cue",
             "Failed to read tags from '\udcff.mpc'"),
            ({**ALBUM, "-0.mpc": Link("gone")}, "a.cue",
             "Failed to open '-0.mpc'"),
            (ALBUM, "\udcffno/a.cue", "Failed to create '\udcffno/a.cue'"),
            (ALBUM, "-1.mpc", "Not overwriting track file '-1.mpc'"),
            (ALBUM, "\udcff4.mpc", "Not overwriting track file '\udcff4.mpc'"),
            ({"-1.mpc": track_file(track="2")}, "--",
             "Invalid track numbers."),
        ]
        for layout, sheet, message in cases:
            with self.subTest(message), scratch() as d:
                populate(d, layout)
                before = snapshot(d)
                assert_failed(self, run(d, "--", sheet), [message])
                self.assertEqual(snapshot(d), before)


if __name__ == "__main__":
    unittest.main()
