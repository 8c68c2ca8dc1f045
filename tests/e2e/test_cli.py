"""The command line: usage, --help and --version, the -f option, sheet names
and several names."""
import unittest

from harness import (FAIL, HELP, USAGE, Track, assert_done, assert_failed,
                     assert_no_leftovers, assert_sheet, full_path, populate,
                     run, scratch, snapshot, track_file, mpc)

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
            (["-h"], usage),
            (["-help"], usage),
            (["-rh", "x.cue"], usage),
            (["--he"], usage),
            # A mistyped option after it or before it changes nothing.
            (["--help", "--bogus"], usage),
            (["x.cue", "--bogus", "--version"], version),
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

    def test_words_that_are_no_option_refuse_the_run(self):
        # A mistyped option never becomes a sheet: the run is refused, in
        # a plain run as in a library's, before anything is read or
        # written. (arguments, the refusal's line, usage text after it)
        unknown = [("-x", "Unknown option '-x'."), ("-F", "Unknown option '-F'."),
                   ("--f", "Unknown option '--f'."), ("-v", "Unknown option '-v'."),
                   ("--Help", "Unknown option '--Help'."),
                   ("---help", "Unknown option '---help'."),
                   ("--versions", "Unknown option '--versions'."),
                   ("--UTF8", "Unknown option '--UTF8'."),
                   ("--utf-8", "Unknown option '--utf-8'."),
                   ("-utf8", "Unknown option '-u'."),
                   ("--jobs1", "Unknown option '--jobs1'."),
                   ("--json", "Unknown option '--json'."),
                   ("--=x", "Unknown option '--=x'."),
                   ("-fx", "Unknown option '-x'."),
                   ("--help ", "Unknown option '--help '."),
                   ("--d", "Ambiguous option '--d' (--dry-run, --directory).")]
        valued = [("--help=1", "Option '--help' takes no value."),
                  ("--utf8=yes", "Option '--utf8' takes no value."),
                  ("--pattern={album}.cue", "Option '--pattern' takes no value."),
                  ("--jobs", "Option '--jobs' needs a value (a whole number from 1 to 256)."),
                  ("-j", "Option '-j' needs a value (a whole number from 1 to 256)."),
                  ("-C", "Option '-C' needs a value."),
                  ("-jobs=2", "Invalid value for --jobs: 'obs=2' (a whole number from 1 to 256).")]
        # A value is the next word: each word stands last once.
        for word, message, usage in ([(w, m, USAGE) for w, m in unknown] +
                                     [(w, m, []) for w, m in valued]):
            places = [[word, "x.cue"]] if usage else []
            for args in [*places, ["-r", "x.cue", word]]:
                with self.subTest(args=args), scratch() as d:
                    populate(d, {**ALBUM, "sub/a.mpc": track_file(track="1")})
                    before = snapshot(d)
                    result = run(d, *args)
                    self.assertEqual((result.status, result.lines), (FAIL, [message, *usage]))
                    self.assertEqual(snapshot(d), before)

    def test_options_as_getopt_long_reads_them(self):
        # Short options together, values joined or apart, long options cut
        # to a prefix only one has; "--" ends the options and "-" is a name.
        # (arguments, sheets written, a library run's)
        cases = [
            (["-fr", "x.cue"], ["x.cue"], True),
            (["--recursive", "--jobs", "2", "x.cue"], ["x.cue"], True),
            (["-rj2", "x.cue"], ["x.cue"], True),
            (["-r", "-j", "2", "x.cue"], ["x.cue"], True),
            (["--rec", "--jobs=2", "x.cue", "-f"], ["x.cue"], True),
            (["--", "-x", "--help"], ["-x", "--help"], False),
            (["-f", "--", "--"], ["--"], False),
            (["-"], ["-"], False),
            (["./--help"], ["--help"], False),
        ]
        for args, sheets, library in cases:
            with self.subTest(args=args), scratch() as d:
                populate(d, ALBUM)
                result = run(d, *args)
                prefix = ".: " if library else ""
                self.assertEqual((result.status, result.lines), (0, [prefix + "Done."] * len(sheets)))
                for sheet in sheets:
                    self.assertTrue((d / sheet).is_file(), sheet)
                assert_no_leftovers(self, d, [*ALBUM, *sheets])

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
