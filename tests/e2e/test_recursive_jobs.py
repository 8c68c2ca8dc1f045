"""--jobs=N: how many albums a walk works on at once. Every good value
gives the lines and the tree of a walk with the default pool, wherever it
stands and also given twice; in a run without --recursive it changes
nothing and names no sheet. A bad value refuses the run before anything is
written.

Which values are good, the refusal's message for each bad one wherever it
stands, and that --help and --version win over a bad value are the parse's,
shown by its unit test (tests/app/command_line_test.cpp); here what only a
run can show."""
import unittest

from harness import assert_done, assert_failed, populate, run, scratch, snapshot
from test_recursive import (PORTABLE, PORTABLE_ALBUMS, RECURSIVE, SHEET,
                            assert_output, expected_lines, files_in, wipe)

GOOD = [("--jobs=1",), ("--jobs=2",), ("--jobs=256",),
        ("--jobs=3", "--jobs=1")]
ALBUM = files_in("Ann - Road Songs")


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

    def test_a_bad_value_refuses_the_run_before_anything_is_written(self):
        with scratch() as d:
            populate(d, PORTABLE)
            before = snapshot(d)
            assert_failed(self, run(d, RECURSIVE, SHEET, "--jobs=0"),
                          ["Invalid value for --jobs: '0' "
                           "(a whole number from 1 to 256)."])
            self.assertEqual(snapshot(d), before)


if __name__ == "__main__":
    unittest.main()
