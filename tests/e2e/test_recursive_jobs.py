"""--jobs=N: how many albums a walk works on at once, a whole number from 1
to 256. Every good value gives the lines and the tree of a walk with the
default pool, wherever it stands and also given twice; in a run without
--recursive it changes nothing and names no sheet. A bad value refuses the
run before anything is written: one line that names the value and exit
status 255, whatever else is given; --help and --version still win over
it."""
import unittest

from harness import (HELP, USAGE, assert_done, assert_failed, populate, run,
                     scratch, snapshot)
from test_recursive import (PORTABLE, PORTABLE_ALBUMS, RECURSIVE, SHEET,
                            assert_output, expected_lines, files_in, wipe)

GOOD = [("--jobs=1",), ("--jobs=2",), ("--jobs=256",),
        ("--jobs=3", "--jobs=1")]
# Each bad argument and the value its message names.
BAD = [("--jobs=0", "0"), ("--jobs=257", "257"), ("--jobs=-1", "-1"),
       ("--jobs=x", "x"), ("--jobs=", ""), ("--jobs", ""),
       ("--jobs= 1", " 1"), ("--jobs=1 ", "1 "), ("--jobs=+1", "+1"),
       ("--jobs=2.0", "2.0"), ("--jobs=4294967297", "4294967297"),
       ("--jobs=18446744073709551617", "18446744073709551617")]
# Where a bad argument stands: alone, in a walk, in a plain run, after or
# before a good value.
PLACES = [lambda bad: (bad,),
          lambda bad: (RECURSIVE, SHEET, bad),
          lambda bad: (bad, SHEET),
          lambda bad: ("--jobs=2", RECURSIVE, bad, SHEET),
          lambda bad: (bad, "--jobs=2", RECURSIVE, SHEET)]
ALBUM = files_in("Ann - Road Songs")


def refusal(value):
    return f"Invalid value for --jobs: '{value}' (a whole number from 1 to 256)."


class JobsTest(unittest.TestCase):
    def test_good_values_walk_as_the_default_pool(self):
        with scratch() as d:
            populate(d, PORTABLE)
            assert_output(self, run(d, RECURSIVE, SHEET),
                          expected_lines(PORTABLE_ALBUMS))
            walked = snapshot(d)
            for jobs in GOOD:
                for args in ((*jobs, RECURSIVE, SHEET),
                             (RECURSIVE, SHEET, *jobs)):
                    with self.subTest(args=args):
                        wipe(d)
                        populate(d, PORTABLE)
                        assert_output(self, run(d, *args),
                                      expected_lines(PORTABLE_ALBUMS))
                        self.assertEqual(snapshot(d), walked)

    def test_good_values_without_a_walk(self):
        with scratch() as d:
            populate(d, ALBUM)
            assert_done(self, run(d, SHEET))
            sheet = (d / SHEET).read_bytes()
            before = snapshot(d)
            for jobs in GOOD:
                with self.subTest(jobs=jobs):
                    (d / SHEET).unlink()
                    assert_done(self, run(d, *jobs, SHEET))
                    self.assertEqual(snapshot(d), before)
                    self.assertEqual((d / SHEET).read_bytes(), sheet)
                    # Without a sheet name, also in a walk: nothing.
                    for args in (jobs, (*jobs, RECURSIVE)):
                        assert_output(self, run(d, *args), [])
                        self.assertEqual(snapshot(d), before)

    def test_bad_values_refuse_the_run(self):
        with scratch() as d:
            populate(d, PORTABLE)
            before = snapshot(d)
            for bad, value in BAD:
                for place in PLACES:
                    with self.subTest(args=place(bad)):
                        assert_failed(self, run(d, *place(bad)),
                                      [refusal(value)])
                        self.assertEqual(snapshot(d), before)

    def test_help_and_version_win_over_a_bad_value(self):
        cases = [(("--jobs=0", "--help"), HELP),
                 ((RECURSIVE, "--help", SHEET, "--jobs"), HELP),
                 (("--jobs=x", SHEET, "--version"), USAGE[:1]),
                 (("--version", "--jobs=", RECURSIVE), USAGE[:1])]
        with scratch() as d:
            populate(d, PORTABLE)
            before = snapshot(d)
            for args, lines in cases:
                with self.subTest(args=args):
                    result = run(d, *args)
                    self.assertEqual((result.status, result.lines),
                                     (0, lines))
                    self.assertEqual(snapshot(d), before)


if __name__ == "__main__":
    unittest.main()
