"""A sheet replaces its name all at once: runs killed at random moments
leave either the old sheet or the complete new one, a run killed in the
commit's window (its sheet complete under the hidden name, the rename not
made yet) leaves the old sheet, and two runs writing the same sheet at
once leave one complete sheet.

VELUMIR_CRASH_SEED repeats the random moments of an earlier run; the seed
in use is printed to stderr.

Under valgrind (run_under_valgrind.sh) only the two runs at once: a killed
run ends before valgrind could report, and its status is the kill's
whatever valgrind found, so the kills would show nothing that the other
suites do not.
"""
import collections
import concurrent.futures
import os
import random
import re
import signal
import subprocess
import sys
import time
import unittest

import harness
from fault_conditions import require_strace, skip_unless_posix
from fault_injection import locate, run_delayed
from harness import (Track, assert_done, assert_no_leftovers, assert_sheet,
                     crash_seed, numbered_album, populate, run, scratch,
                     track_file)

TRACK_COUNT = 3000  # so that scanning and writing take a while
TITLE = "a title long enough to make the sheet span many buffers "
ALBUM = {f"{n:04}.mpc": track_file(title=f"{TITLE}{n}", artist="Ann",
                                   track=str(n))
         for n in range(1, TRACK_COUNT + 1)}
TRACKS = [Track(f"{n:04}.mpc", f"{TITLE}{n}", "Ann")
          for n in range(1, TRACK_COUNT + 1)]
OLD = b"REM edited by hand\n" * 100
KILLS = 40
# What a SIGKILL may leave: the hidden temporary sheet, which no scan
# pattern matches.
TEMPORARY = re.compile(r"^\.velumir-[A-Za-z0-9]{6}$")


def setUpModule():
    skip_unless_posix()


def skip_under_valgrind(test):
    if harness.WRAPPER[:1] == ["valgrind"]:
        test.skipTest("valgrind: a killed run ends before it could report "
                      "(see the module's notes)")


class CrashTest(unittest.TestCase):
    def setUp(self):
        skip_under_valgrind(self)

    def test_a_killed_run_leaves_the_old_or_the_new_sheet(self):
        rng = random.Random(crash_seed())
        with scratch() as d:
            populate(d, ALBUM)
            started = time.monotonic()
            assert_done(self, run(d, "new.cue"))
            # The kills fall anywhere from the start to a little past the
            # time a whole run takes.
            span = 1.2 * (time.monotonic() - started)
            assert_sheet(self, d / "new.cue", "Ann", None, TRACKS)
            new = (d / "new.cue").read_bytes()
            os.unlink(d / "new.cue")
            outcomes = collections.Counter()
            for kill in range(KILLS):
                (d / "album.cue").write_bytes(OLD)
                delay = rng.uniform(0, span)
                try:
                    # The timeout is the fault: the run is sent SIGKILL.
                    result = run(d, "album.cue", timeout=delay)
                except subprocess.TimeoutExpired:
                    ended = "killed"
                else:
                    assert_done(self, result)
                    ended = "finished"
                sheet = (d / "album.cue").read_bytes()
                if sheet not in (OLD, new):
                    self.fail(f"kill {kill} after {delay:.4f} s left "
                              f"{len(sheet)} bytes, neither the old sheet "
                              f"({len(OLD)}) nor the new one ({len(new)})")
                outcomes[ended, "new" if sheet == new else "old"] += 1
                for name in set(os.listdir(d)) - {*ALBUM, "album.cue"}:
                    self.assertRegex(name, TEMPORARY)
            # A run after the kills is not misled by their temporary files
            # and leaves them alone.
            leftovers = set(os.listdir(d)) - {*ALBUM, "album.cue"}
            print(f"outcomes of {KILLS} kills: {dict(outcomes)}, "
                  f"{len(leftovers)} temporary files left", file=sys.stderr)
            (d / "album.cue").write_bytes(OLD)
            assert_done(self, run(d, "album.cue"))
            self.assertEqual((d / "album.cue").read_bytes(), new)
            assert_no_leftovers(self, d, [*ALBUM, "album.cue", *leftovers])


class CommitWindowTest(unittest.TestCase):
    """The random kills above seldom land in the commit's few calls: here a
    kill lands there every time, sent while strace holds back the rename
    that would put the complete sheet, under its hidden name, in place."""

    def setUp(self):
        skip_under_valgrind(self)

    def test_a_kill_before_the_rename(self):
        require_strace()
        layout, tracks = numbered_album(2)
        args = ["album.cue"]
        rename = locate({**layout, "album.cue": OLD}, args,
                        "rename,renameat,renameat2", r"\.velumir-\w{6}\", ")

        def kill(_, process):
            os.kill(process, signal.SIGKILL)
        with scratch() as d:
            populate(d, {**layout, "album.cue": OLD})
            result, _ = run_delayed(self, d, args, *rename, kill)
            self.assertEqual(result.status, -signal.SIGKILL)
            self.assertEqual((d / "album.cue").read_bytes(), OLD)
            left = sorted(set(os.listdir(d)) - {*layout, "album.cue"})
            self.assertEqual(len(left), 1, left)
            self.assertRegex(left[0], TEMPORARY)
            # What the kill left is the complete new sheet; a run after it
            # puts that sheet in place and leaves the hidden name alone.
            hidden = (d / left[0]).read_bytes()
            assert_done(self, run(d, *args))
            assert_sheet(self, d / "album.cue", "Ann", None, tracks)
            self.assertEqual(hidden, (d / "album.cue").read_bytes())
            assert_no_leftovers(self, d, [*layout, "album.cue", *left])


class ConcurrencyTest(unittest.TestCase):
    def test_two_runs_writing_one_sheet(self):
        rounds = 5
        with scratch() as d:
            populate(d, ALBUM)
            for number in range(rounds):
                with self.subTest(round=number):
                    if number % 2:
                        (d / "album.cue").write_bytes(OLD)
                    with concurrent.futures.ThreadPoolExecutor(2) as pool:
                        runs = [pool.submit(run, d, "album.cue")
                                for _ in range(2)]
                        results = [future.result() for future in runs]
                    for result in results:
                        assert_done(self, result)
                    assert_sheet(self, d / "album.cue", "Ann", None, TRACKS)
                    assert_no_leftovers(self, d, [*ALBUM, "album.cue"])


if __name__ == "__main__":
    unittest.main()
