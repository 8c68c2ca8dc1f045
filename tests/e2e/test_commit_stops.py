"""Runs stopped right after each call of the sheet's commit (Linux):
SIGKILL, SIGINT, SIGTERM and SIGHUP after each step, and every other signal
that would end the run once as the sheet is written. strace sends the
signal as the next call begins; what must be on disk then follows from the
trace of a whole run. On the file systems that take files without a name
and on those that refuse them (a FUSE mirror), as test_stops has them: the
old or the complete new sheet, and nothing else but the hidden name that
only SIGKILL leaves.

Not run under valgrind (run_under_valgrind.sh), for test_stops' reason.
"""
import os
import re
import signal
import unittest

from fault_conditions import no_core_dumps, require_strace, skip_unless_posix
from fault_injection import run_injected
from harness import numbered_album, populate, scratch
from test_stops import OLD, TEMPORARY, others
from traces import commit_steps, ordinal, traced
from unnamed_files import without_unnamed_files

SMALL, _ = numbered_album(2)
STEP_SIGNALS = (signal.SIGKILL, signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# Every signal that ends a run by default and can be caught; the first and
# the last real-time signal stand for the others.
CAUGHT_SIGNALS = (
    signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGPIPE,
    signal.SIGALRM, signal.SIGTERM, signal.SIGUSR1, signal.SIGUSR2,
    signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF,
    signal.SIGIO, signal.SIGPWR, signal.SIGSTKFLT, signal.SIGRTMIN,
    signal.SIGRTMAX)


# The calls that hold stops back around creating, moving or removing a name.
# Holding blocks every stop signal; letting go puts back the mask before.
HOLD = re.compile(r"rt_sigprocmask\(SIG_(BLOCK|SETMASK), ")


def takes_effect(calls, start, signal_number):
    """The index of the call at whose end a signal, sent as call `start`
    begins, ends the run: SIGKILL at once, a caught signal once stops are no
    longer held."""
    held = False
    for index, (_, _, line) in enumerate(calls):
        match = HOLD.search(line)
        if match:
            held = match[1] == "BLOCK"
        if index >= start and (signal_number == signal.SIGKILL or not held):
            return index
    raise AssertionError("stops are still held when the run ends")


def same_call(line):
    """A traced call by its name and first argument, without what changes
    from run to run: numbers (descriptors, inodes) and temporary names."""
    call = re.match(r"^(?:\d+\s+)?(\w+\([^,)]*)", line)[1]
    return re.sub(r"\d+", "N", re.sub(r"\.velumir-\w{6}", ".velumir-X", call))


class CommitStopTest(unittest.TestCase):
    """A signal right after each step of writing and committing the sheet:
    strace sends it as the next call begins. What must be on disk then
    follows from the trace of a whole run."""

    def stop_after_each_step(self, d, sheet_dir, kinds=None,
                             signals=STEP_SIGNALS):
        """Stops a run on the sheet in `sheet_dir` after each step of its
        commit (of `kinds` alone, when given) with each of `signals`."""
        sheet = sheet_dir / "album.cue"
        populate(d, SMALL)
        sheet.write_bytes(OLD)  # every run below starts from it
        result, calls = traced(d, [sheet], "all")
        self.assertEqual(result.lines, ["Done."])
        new = sheet.read_bytes()
        steps = dict(commit_steps(calls, sheet_dir))
        for kind, index in steps.items():
            if kind == "Done.":
                continue  # the run ends right after it anyway
            if kinds is not None and kind not in kinds:
                continue
            for signal_number in signals:
                name = signal.Signals(signal_number).name
                with self.subTest(after=kind, signal=name):
                    for extra in others(sheet_dir, sheet):
                        os.unlink(sheet_dir / extra)  # an earlier failure's
                    sheet.write_bytes(OLD)
                    self.stop_at(d, sheet, calls, steps, index + 1,
                                 signal_number, new)

    def stop_at(self, d, sheet, calls, steps, start, signal_number, new):
        """Sends the signal as call `start` of the whole run's `calls`
        begins and checks what is on disk afterwards."""
        call, when = ordinal(calls, start)
        # By number: strace's SIGRTMIN is the C library's SIGRTMIN - 2.
        result, hit = run_injected(self, d, [sheet], call, when,
                                   f"signal={int(signal_number)}")
        self.assertEqual(same_call(hit), same_call(calls[start][2]))
        self.assertEqual(result.status, -signal_number)
        end = takes_effect(calls, start, signal_number)
        renamed = steps["rename"] <= end
        self.assertEqual(sheet.read_bytes(), new if renamed else OLD)
        # A hidden name stands from its creation or link up to the rename;
        # only SIGKILL cannot remove it.
        named = steps.get("link", steps["create"]) <= end and not renamed
        left = others(sheet.parent, sheet)
        if named and signal_number == signal.SIGKILL:
            self.assertEqual(len(left), 1)
            self.assertRegex(left[0], TEMPORARY)
            os.unlink(sheet.parent / left[0])
        else:
            self.assertEqual(left, [])

    def setUp(self):
        skip_unless_posix()
        require_strace()

    def test_a_sheet_without_a_name(self):
        with scratch() as d:
            (d / "out").mkdir()
            self.stop_after_each_step(d, d / "out")

    def test_a_named_temporary_file(self):
        with scratch() as d, without_unnamed_files() as out:
            self.stop_after_each_step(d, out)

    def test_every_signal_that_ends_a_run(self):
        # As the sheet's last bytes are written: on the fallback path its
        # hidden name stands then, and each signal removes it.
        for label, folder in [("without a name", lambda d: scratch()),
                              ("named", lambda d: without_unnamed_files())]:
            with self.subTest(label), scratch() as d, folder(d) as out, \
                    no_core_dumps():
                self.stop_after_each_step(d, out, ["write"], CAUGHT_SIGNALS)


if __name__ == "__main__":
    unittest.main()
