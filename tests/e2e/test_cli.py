"""The command line: usage, --help and --version, the -f option, sheet names
and several names."""
import unittest

from harness import (HELP, USAGE, Track, assert_done, assert_failed,
                     assert_no_leftovers, assert_sheet, full_path, populate,
                     run, scratch, track_file, mpc)

ALBUM = {
    "a.mpc": track_file(title="One", artist="Ann", track="1"),
    "b.mpc": track_file(title="Two", artist="Ann", track="2"),
}


def album_tracks(directory=None):
    """The tracks of ALBUM, with full paths when a directory is given."""
    def name(file):
        return full_path(directory, file) if directory else file
    return [Track(name("a.mpc"), "One", "Ann"), Track(name("b.mpc"), "Two", "Ann")]


class CommandLineTest(unittest.TestCase):
    def test_no_arguments_prints_usage_and_touches_nothing(self):
        with scratch() as d:
            populate(d, ALBUM)
            result = run(d)
            self.assertEqual((result.status, result.lines), (0, USAGE))
            assert_no_leftovers(self, d, ALBUM)

    def test_only_the_option_does_nothing(self):
        for args in (["-f"], ["-f", "-f"], ["--utf8"], ["--utf8", "-f"]):
            with self.subTest(args=args), scratch() as d:
                populate(d, ALBUM)
                result = run(d, *args)
                self.assertEqual((result.status, result.lines), (0, []))
                assert_no_leftovers(self, d, ALBUM)

    def test_option_anywhere_applies_to_every_sheet(self):
        cases = [
            ["-f", "x.cue"],
            ["x.cue", "-f"],
            ["-f", "x.cue", "-f"],
            ["x.cue", "-f", "y.cue"],
        ]
        for args in cases:
            with self.subTest(args=args), scratch() as d:
                populate(d, ALBUM)
                sheets = [a for a in args if a != "-f"]
                assert_done(self, run(d, *args), names=len(sheets))
                for sheet in sheets:
                    assert_sheet(self, d / sheet, "Ann", None, album_tracks(d))

    def test_help_and_version_write_nothing_wherever_they_stand(self):
        # The album has a damaged file and a sheet that cannot be created:
        # a scan or an attempt to write would add its own message.
        layout = {**ALBUM, "c.mpc": b""}
        usage, version = (0, HELP), (0, USAGE[:1])
        cases = [
            (["--help"], usage),
            (["--version"], version),
            (["x.cue", "--help"], usage),
            (["--version", "x.cue", "-f"], version),
            (["-f", "x.cue", "--help", "missing/y.cue"], usage),
            (["-f", "--version"], version),
            (["--help", "--help"], usage),
            # Both: the first of them wins.
            (["--help", "--version"], usage),
            (["x.cue", "--version", "-f", "--help"], version),
        ]
        for args, expected in cases:
            with self.subTest(args=args), scratch() as d:
                populate(d, layout)
                result = run(d, *args)
                self.assertEqual((result.status, result.lines), expected)
                assert_no_leftovers(self, d, layout)

    def test_other_arguments_are_sheet_names(self):
        # Only "-f", "--utf8", "--help" and "--version" byte for byte, and
        # "--jobs" alone or before "=", are words of their own; anything
        # else, a leading minus sign included, names a sheet, and a path
        # spells a sheet called --help.
        cases = [(name, name) for name in
                 ("-x", "-F", "--f", "-", "-h", "-v", "--Help", "---help",
                  "--versions", "-help", "--help=1", "--UTF8", "--utf-8",
                  "-utf8", "--jobs1", "--jobsx=2", "--Jobs=2", "-jobs=2")]
        cases += [("./--help", "--help"), ("./--version", "--version")]
        for arg, name in cases:
            with self.subTest(arg=arg), scratch() as d:
                populate(d, ALBUM)
                assert_done(self, run(d, arg))
                assert_sheet(self, d / name, "Ann", None, album_tracks())
                assert_no_leftovers(self, d, [*ALBUM, name])

    def test_two_names_scan_twice_and_write_identical_sheets(self):
        with scratch() as d:
            populate(d, ALBUM)
            assert_done(self, run(d, "x.cue", "y.cue"), names=2)
            assert_sheet(self, d / "x.cue", "Ann", None, album_tracks())
            self.assertEqual((d / "x.cue").read_bytes(),
                             (d / "y.cue").read_bytes())

    def test_each_name_reports_its_own_scan(self):
        with scratch() as d:
            populate(d, {**ALBUM, "c.mpc": b""})
            result = run(d, "x.cue", "y.cue")
            assert_failed(self, result,
                          ["Failed to read tags from 'c.mpc'"] * 2)
            assert_no_leftovers(self, d, [*ALBUM, "c.mpc"])

    def test_a_failed_name_does_not_stop_the_next(self):
        with scratch() as d:
            populate(d, ALBUM)
            result = run(d, "missing/x.cue", "y.cue", "-f")
            assert_failed(self, result,
                          ["Failed to create 'missing/x.cue'", "Done."])
            assert_sheet(self, d / "y.cue", "Ann", None, album_tracks(d))
            assert_no_leftovers(self, d, [*ALBUM, "y.cue"])

    def test_names_that_end_in_dots_name_no_sheet(self):
        # "." and ".." name directories, also after a part that is missing,
        # which Windows would resolve away ("new/." to the file "new").
        for name in (".", "..", "new/.", "missing/new/..", "out/.."):
            with self.subTest(name=name), scratch() as d:
                populate(d, {**ALBUM, "out/keep": mpc()})
                assert_failed(self, run(d, name), [f"Failed to create '{name}'"])
                assert_no_leftovers(self, d, [*ALBUM, "out"])
                assert_no_leftovers(self, d / "out", ["keep"])

    def test_a_sheet_in_another_directory(self):
        with scratch() as d:
            populate(d, {**ALBUM, "out/keep": mpc()})
            assert_done(self, run(d, "out/x.cue"))
            assert_sheet(self, d / "out" / "x.cue", "Ann", None, album_tracks())
            assert_no_leftovers(self, d / "out", ["keep", "x.cue"])
            assert_no_leftovers(self, d, [*ALBUM, "out"])


if __name__ == "__main__":
    unittest.main()
