"""Runs that fail: each prints its one message, exits with the failure
status and leaves the directory as it was (no sheet, no temporary file)."""
import os
import unittest

from harness import (DIR, FIFO, Link, assert_failed, populate, run, scratch,
                     snapshot, track_file)
from platforms import PLATFORM, listed, require

GOOD = track_file(title="One", track="1")
TAG_FAILURE = "Failed to read tags from '{}'"


class FailureTest(unittest.TestCase):
    def check(self, layout, lines, *names):
        with scratch() as d:
            populate(d, layout)
            before = snapshot(d)
            assert_failed(self, run(d, *(names or ["album.cue"])), lines)
            self.assertEqual(snapshot(d), before)

    def test_nothing_to_collect(self):
        cases = {
            "empty directory": ({}, "No Musepack files."),
            "other files only": ({"a.mp3": GOOD, "a.mpc.bak": GOOD,
                                  "mpc": GOOD}, "No Musepack files."),
            # Any *.mpc match, even one passed over, keeps *.mp+ out.
            "hidden match only": ({".a.mpc": GOOD, "b.mp+": GOOD},
                                  "No files?"),
            "directory match only": ({"disc.mpc": DIR, "b.mp+": GOOD},
                                     "No files?"),
        }
        for label, (layout, message) in cases.items():
            with self.subTest(label):
                self.check(layout, [message])

    def test_a_file_that_cannot_be_opened(self):
        self.check({"a.mpc": GOOD, "x.mpc": Link("gone.mpc")},
                   ["Failed to open 'x.mpc'"])

    def test_the_scan_stops_at_the_first_failing_file(self):
        # Files are read in the order the platform lists them: by name,
        # letter case aside, ties by bytes. Linux folds to lower case and
        # Windows to upper case, so "_" comes before "a" on one and after
        # it on the other.
        cases = [
            ({"a.mpc": GOOD, "b.mpc": b"", "c.mpc": b""}, "b.mpc"),
            ({"A2.mpc": b"", "a1.mpc": b""}, "a1.mpc"),
            ({"a.mpc": b"", "A.mpc": b""}, "A.mpc"),
            ({"b.mpc": b"", "C.mpc": b"", "a.mpc": GOOD}, "b.mpc"),
            ({"a.mpc": b"", "_b.mpc": b""}, None),
        ]
        for layout, first in cases:
            with self.subTest(layout=list(layout)):
                failing = listed(n for n, data in layout.items() if data != GOOD)
                if first is not None:
                    self.assertEqual(failing[0], first)
                self.check(layout, [TAG_FAILURE.format(failing[0])])

    def test_sheets_that_cannot_be_created(self):
        # The directory holds no Musepack file: a scan made before the
        # failure would add "No Musepack files.".
        cases = {
            "an existing directory": ({"out": DIR}, "out"),
            "a link to a directory": ({"out": DIR, "l.cue": Link("out")},
                                      "l.cue"),
            "a missing directory": ({}, "missing/album.cue"),
            "a named pipe": ({"pipe.cue": FIFO}, "pipe.cue"),
            "a device": ({}, PLATFORM["device"]),
            "a file in place of a directory": ({"f": b"x"}, "f/album.cue"),
        }
        for label, (layout, name) in cases.items():
            with self.subTest(label):
                self.check(layout, [f"Failed to create '{name}'"], name)

    @unittest.skipIf(os.geteuid() == 0, "root may write read-only files")
    def test_sheets_without_write_permission(self):
        require("modes")
        with scratch() as d:
            populate(d, {"ro.cue": b"kept", "locked/x": b""})
            os.chmod(d / "ro.cue", 0o444)
            os.chmod(d / "locked", 0o555)
            try:
                before = snapshot(d)
                assert_failed(self, run(d, "ro.cue", "locked/album.cue"),
                              ["Failed to create 'ro.cue'",
                               "Failed to create 'locked/album.cue'"])
                self.assertEqual(snapshot(d), before)
            finally:
                os.chmod(d / "locked", 0o755)


if __name__ == "__main__":
    unittest.main()
