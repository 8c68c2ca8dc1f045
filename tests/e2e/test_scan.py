"""Which entries of the current directory become tracks, and which of
them a listing looks up."""
import unittest

from fault_conditions import require_strace
from harness import (DIR, FIFO, Link, Track, assert_done, assert_no_leftovers,
                     assert_sheet, populate, run, scratch, track_file)
from traces import traced

ONE = track_file(title="One", track="1")
TWO = track_file(title="Two", track="2")
BROKEN = b""  # reading it would fail the run
TITLES = ["One", "Two"]


class ScanTest(unittest.TestCase):
    def test_collected_files(self):
        # Each case: the directory, then the files expected in track order.
        cases = {
            "extension in any letter case": (
                {"X.MPC": TWO, "y.Mpc": ONE}, ["y.Mpc", "X.MPC"]),
            "mp+ when no mpc": (
                {"a.mp+": ONE, "b.MP+": TWO, "c.mpc.bak": BROKEN},
                ["a.mp+", "b.MP+"]),
            "mpc rules out mp+": ({"a.mpc": ONE, "b.mp+": BROKEN}, ["a.mpc"]),
            "hidden files are passed over": (
                {"a.mpc": ONE, ".b.mpc": BROKEN, ".mpc": BROKEN}, ["a.mpc"]),
            "directories are passed over": (
                {"a.mpc": ONE, "disc.mpc": DIR}, ["a.mpc"]),
            "links to directories are passed over": (
                {"a.mpc": ONE, "disc.mpc": DIR, "link.mpc": Link("disc.mpc")},
                ["a.mpc"]),
            # Reading a named pipe would block for good.
            "named pipes are passed over": (
                {"a.mpc": ONE, "p.mpc": FIFO}, ["a.mpc"]),
            "names with spaces and apostrophes": (
                {"it's 2.mpc": TWO, "a '1'.mpc": ONE},
                ["a '1'.mpc", "it's 2.mpc"]),
            "names with double quotes": (
                {"it's 2.mpc": TWO, 'a "1".mpc': ONE},
                ['a "1".mpc', "it's 2.mpc"]),
            "links to files are files": (
                {"a.mpc": Link("sub/one"), "sub/one": ONE, "b.mpc": TWO},
                ["a.mpc", "b.mpc"]),
        }
        for label, (layout, order) in cases.items():
            with self.subTest(label), scratch() as d:
                populate(d, layout)
                assert_done(self, run(d, "album.cue"))
                assert_sheet(self, d / "album.cue", None, None,
                             [Track(name, TITLES[n])
                              for n, name in enumerate(order)])
                top = {name.split("/")[0] for name in layout}
                assert_no_leftovers(self, d, top | {"album.cue"})

    def test_links_looked_up(self):
        # A link is never entered as a folder: only one named as a track is
        # looked up, for what it leads to; one of any other name costs no
        # call, in a scan and in a walk alike.
        layout = {"a.mpc": ONE, "b.mpc": Link("sub/two"), "sub/two": TWO,
                  "cover.jpg": Link("sub/two"), "Elsewhere": Link("sub")}
        lookups = "?newfstatat,?fstatat64,?statx,?stat,?lstat,?stat64,?lstat64"
        for args, lines in [(["album.cue"], ["Done."]),
                            (["--recursive", "album.cue"], [".: Done."])]:
            with self.subTest(args), scratch() as d:
                populate(d, layout)
                require_strace()
                result, calls = traced(d, args, lookups)
                self.assertEqual((result.status, result.lines), (0, lines))
                assert_sheet(self, d / "album.cue", None, None,
                             [Track("a.mpc", "One"), Track("b.mpc", "Two")])
                named = [line for _, _, line in calls]
                self.assertTrue(any('"b.mpc"' in line for line in named),
                                named)
                self.assertEqual([line for line in named
                                  if '"cover.jpg"' in line
                                  or '"Elsewhere"' in line], [])


if __name__ == "__main__":
    unittest.main()
