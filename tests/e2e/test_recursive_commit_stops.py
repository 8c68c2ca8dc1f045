"""Recursive runs stopped right after each step of writing and committing
the sheet of the third of four albums (Linux): the albums before it keep
their new sheets, the ones after it their old ones, it has the old or the
new one as far as its commit had come, and no temporary file stands but
what test_stops allows a kill to leave.

With one job the main thread works on the albums itself, and takes the
stop itself: it comes as a signal to the process while strace holds back
the thread's next call (fault_injection.run_delayed), so that its calls are
the same in every run; what must be on disk then follows from the trace of
a whole walk. On
the file systems that take files without a name and on those that refuse
them; on the latter every signal that ends a run and can be caught comes
once as the sheet is written.
"""
import os
import re
import signal
import unittest

import harness
from fault_conditions import no_core_dumps, require_strace, skip_unless_posix
from fault_injection import run_delayed
from harness import STDOUT_EOL, scratch
from test_commit_stops import (CAUGHT_SIGNALS, STEP_SIGNALS, same_call,
                               takes_effect)
from test_recursive_stops import (ALBUMS, ARGS, SHEET, StopChecks, library,
                                  reset)
from test_stops import TEMPORARY
from traces import commit_steps, ordinal, traced
from unnamed_files import without_unnamed_files

WALK = [*ARGS, "--jobs=1"]
MIDDLE = ALBUMS[len(ALBUMS) // 2]


def setUpModule():
    if harness.WRAPPER[:1] == ["valgrind"]:
        raise unittest.SkipTest("valgrind: a stopped run ends before its "
                                "leak check could say anything")


def last_call_made(calls, start, signal_number):
    """The index of the last of the thread's `calls` that it makes when a
    signal comes while its call `start` is held back before it is made:
    none after SIGKILL, which ends it there; a caught signal lands as that
    call returns, or once stops are no longer held (takes_effect)."""
    if signal_number == signal.SIGKILL:
        return start - 1
    return takes_effect(calls, start, signal_number)


class CommitStopTest(StopChecks):
    def setUp(self):
        skip_unless_posix()
        require_strace()

    def stop_after_each_step(self, d, kinds=None, signals=STEP_SIGNALS):
        """Stops walks of a library in `d` after each step of the commit of
        MIDDLE's sheet (of `kinds` alone, when given) with each of
        `signals`."""
        expected, _ = library(d, 2)
        reset(d, expected)
        result, calls = traced(d, WALK, "all")
        self.assertEqual(result.lines, [f"{a}: Done." for a in ALBUMS])
        new = {album: (d / album / SHEET).read_bytes() for album in ALBUMS}
        calls, first, last = self.album_calls(calls, d / MIDDLE)
        steps = {kind: first + index for kind, index in
                 commit_steps(calls[first:last], d / MIDDLE)}
        self.assertLessEqual({"create", "write", "close", "rename"},
                             set(steps))
        for kind, index in steps.items():
            if kinds is not None and kind not in kinds:
                continue
            for signal_number in signals:
                name = signal.Signals(signal_number).name
                with self.subTest(after=kind, signal=name):
                    reset(d, expected)
                    self.stop_at(d, expected, new, calls, steps, index + 1,
                                 signal_number)

    def album_calls(self, calls, folder):
        """The calls of the thread that handles `folder`, and the range of
        them from its opening `folder` (by its name, from its parent) to its
        opening the next folder."""
        opens = re.compile(r'^\d+\s+openat\(\d+<[^>]*>, "([^"]*)", '
                           r'[^)]*O_NOFOLLOW')
        first = next(n for n, (_, _, line) in enumerate(calls)
                     if (match := opens.match(line))
                     and match[1] == folder.name and f"<{folder}>" in line)
        worker = calls[first][0]
        mine = [call for call in calls if call[0] == worker]
        first = mine.index(calls[first])
        last = next((n for n, (_, _, line) in enumerate(mine)
                     if n > first and opens.match(line)), len(mine))
        return mine, first, last

    def stop_at(self, d, expected, new, calls, steps, start, signal_number):
        """Sends the signal while the thread's call `start` of its `calls`
        is held back, and checks every album afterwards."""
        def stop(_, process):
            os.kill(process, signal_number)
        result, hit = run_delayed(self, d, WALK, *ordinal(calls, start), stop)
        self.assertEqual(same_call(hit), same_call(calls[start][2]))
        self.assertEqual(result.status, -signal_number)
        end = last_call_made(calls, start, signal_number)
        renamed = steps["rename"] <= end
        done, left = self.check_library(
            d, expected, new, signal_number,
            lambda *_: signal_number == signal.SIGKILL, "", True)
        self.assertEqual(len(done), ALBUMS.index(MIDDLE) + renamed)
        self.check_printed(b"".join(line.encode() + STDOUT_EOL
                                    for line in result.lines), done, "")
        # A hidden name stands from its creation or link up to the rename;
        # only SIGKILL cannot remove it.
        named = steps.get("link", steps["create"]) <= end and not renamed
        self.assertEqual(len(left), named and signal_number == signal.SIGKILL)
        for path in left:
            self.assertRegex(path.rpartition("/")[2], TEMPORARY)

    def test_a_sheet_without_a_name(self):
        with scratch() as d:
            self.stop_after_each_step(d)

    def test_a_named_temporary_file(self):
        with without_unnamed_files() as d:
            self.stop_after_each_step(d)

    def test_every_signal_that_ends_a_run(self):
        # As the sheet's last bytes are written, when its hidden name
        # stands: each signal removes it, whichever thread made it.
        with without_unnamed_files() as d, no_core_dumps():
            self.stop_after_each_step(d, ["write"], CAUGHT_SIGNALS)


if __name__ == "__main__":
    unittest.main()
