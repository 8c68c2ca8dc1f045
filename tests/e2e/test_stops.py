"""Runs stopped from outside (SIGKILL, SIGINT, SIGTERM) at random moments
leave the album's tracks and the old or the complete new sheet, and nothing
else.

Linux: where the sheet's file system takes files without a name, the sheet
has none until the commit, so even SIGKILL leaves nothing but in the
commit's own few calls (link, close, rename). Where it refuses them (a FUSE
mirror stands in for vfat and network file systems) the hidden temporary
file is removed by the run when a signal stops it; SIGKILL cannot be caught
and may leave it.

Windows (under Wine, the signals sent to the Wine process): the system
deletes the temporary file when the process ends, however it ends; only a
kill between the commit's link and move may leave the second name.

Stops fall at random moments over a whole run (half of them near its end,
where the sheet is written and committed); on Linux, test_commit_stops
stops runs right after each call of the commit. VELUMIR_CRASH_SEED repeats
the random moments of an earlier run; the seed in use is printed to stderr
with the outcomes.

Not run under valgrind (run_under_valgrind.sh): a run there takes many
seconds, so the hundreds of stopped runs would take most of an hour.
"""
import collections
import contextlib
import os
import random
import re
import signal
import subprocess
import sys
import time
import unittest

import harness
from fault_conditions import skip_unless_posix
from harness import (STDOUT_EOL, assert_sheet, crash_seed, numbered_album,
                     populate, scratch)
from platforms import NAME as PLATFORM_NAME
from unnamed_files import without_unnamed_files

# Just big enough that a run lasts several times as long as starting one
# takes, so that stops spread over its scan, its writing and its commit:
# some hundredths of a second; under Wine, where each file costs far more,
# a second or more. The commit's own few calls are too short for random
# stops to find often: test_commit_stops stops a run after each of them.
WINE = PLATFORM_NAME == "windows"
ALBUM, TRACKS = numbered_album(800 if WINE else 2000)
OLD = b"REM edited by hand\n" * 100
STOPS = 10 if WINE else 40  # per signal
RANDOM_SIGNALS = (signal.SIGKILL, signal.SIGINT, signal.SIGTERM)
DONE = b"Done." + STDOUT_EOL
WINE_CLEANUP = 5  # seconds
# The status a stopped run ends with on Windows, STATUS_CONTROL_C_EXIT, as
# Wine hands it on (its low byte).
WINE_STOPPED = 0xC000013A & 0xFF


# A Wine limit, not ours: when a process of many threads ends itself
# (TerminateProcess, as the stop handler does once the temporary names are
# removed), Wine kills the other threads wherever they are and then runs
# the C library's exit on the last one, which can wait for ever on a lock
# that a killed thread held. The run is over (its main thread has ended and
# its files are closed) but the process never goes. Such a run is ended by
# the test and checked like any other; see docs/contributing.md, "What Wine
# cannot show".
WINE_HUNG_AT_EXIT = "wine hung at exit"


def finished_statuses(signal_number):
    """The statuses of a run that finished as the signal came."""
    return (0, -signal_number) + ((WINE_STOPPED, WINE_HUNG_AT_EXIT) if WINE else ())


def ended_but_left(proc):
    """Whether the process is a Wine process whose main thread has ended,
    left by a thread that waits in Wine's exit (WINE_HUNG_AT_EXIT)."""
    try:
        with open(f"/proc/{proc.pid}/status") as status:
            return WINE and any(line.split()[:2] == ["State:", "Z"]
                                for line in status)
    except OSError:
        return False
TEMPORARY = re.compile(r"^\.velumir-\w{6}(?:\.tmp)?$")
_module = contextlib.ExitStack()
album = None  # the directory holding ALBUM, made once for the module


def setUpModule():
    global album
    album = _module.enter_context(scratch())
    populate(album, ALBUM)


def tearDownModule():
    _module.close()


def run_stopped(sheet, delay, signal_number):
    """Run the tool on `sheet` in the album, sending the signal after
    `delay` seconds unless it has ended by then; (status, output, seconds
    the run took)."""
    name = sheet.name if sheet.parent == album else str(sheet)
    return stop_run(album, [name], delay, signal_number)


def stop_run(cwd, args, delay, signal_number):
    """Run the tool with `args` in `cwd`, sending the signal after `delay`
    seconds unless it has ended by then; (status, output, seconds the run
    took)."""
    started = time.monotonic()
    proc = subprocess.Popen(
        harness.WRAPPER + [harness.BIN, *args], cwd=cwd,
        env=dict(os.environ, LC_ALL="C.UTF-8"), stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        preexec_fn=harness.signals_at_default)
    try:
        out, _ = proc.communicate(timeout=delay)
    except subprocess.TimeoutExpired:
        proc.send_signal(signal_number)
        try:
            out, _ = proc.communicate(timeout=harness.TIMEOUT)
        except subprocess.TimeoutExpired:
            if not ended_but_left(proc):
                raise
            print(f"\n{WINE_HUNG_AT_EXIT} after "
                  f"{signal.Signals(signal_number).name}: ended by the test",
                  file=sys.stderr)
            proc.kill()
            out, _ = proc.communicate()
            return WINE_HUNG_AT_EXIT, out, time.monotonic() - started
    return proc.returncode, out, time.monotonic() - started


def others(directory, sheet):
    """What stands in `directory` besides the tracks and the sheet."""
    return sorted(set(os.listdir(directory)) - {*ALBUM, sheet.name})


def left_behind(directory, sheet):
    """What a stopped run left in `directory` besides the tracks and the
    sheet. The wineserver closes a stopped process's handles, and so
    deletes its temporary file, a moment after the process has ended: under
    Wine that moment is waited for."""
    deadline = time.monotonic() + (WINE_CLEANUP if WINE else 0)
    while (left := others(directory, sheet)) and time.monotonic() < deadline:
        time.sleep(0.05)
    return left


def seen_as(signal_number):
    """The signal as the program meets it. Under Wine only SIGINT reaches it
    (as Ctrl-C, through its console handler); SIGTERM and SIGHUP end the
    Wine process outright, as SIGKILL does."""
    if WINE and signal_number != signal.SIGINT:
        return signal.SIGKILL
    return signal_number


def in_commit_window(signal_number, content, left, leftover, new):
    """Only a kill between the commit's link and its move: the finished
    sheet under its hidden name, the old one still in place."""
    return (seen_as(signal_number) == signal.SIGKILL and content == OLD
            and len(left) == 1 and TEMPORARY.match(left[0])
            and leftover == new)


def named_until_rename(signal_number, content, left, leftover, new):
    """Where the sheet has its hidden name from the start: only a SIGKILL
    before the rename leaves it; a caught signal removes it."""
    return (seen_as(signal_number) == signal.SIGKILL and len(left) == 1
            and TEMPORARY.match(left[0]))


class RandomStopTest(unittest.TestCase):
    def stop_at_random(self, sheet, may_leave):
        """Stops runs writing `sheet` at random moments until STOPS runs per
        signal have been stopped (runs that finish first count apart).
        `may_leave(signal, sheet's bytes, left, leftover's bytes, new sheet)`
        tells whether what a stop left beside the sheet is allowed."""
        rng = random.Random(crash_seed())
        spans = []
        for _ in range(3):
            sheet.write_bytes(OLD)  # as every stopped run finds it
            status, out, span = run_stopped(sheet, harness.TIMEOUT,
                                            signal.SIGKILL)
            self.assertEqual((status, out), (0, DONE))
            spans.append(span)
        # Runs vary, under Wine by half and more; a run that ends before
        # its signal shows they have become shorter.
        shortest, typical = min(spans), sorted(spans)[1]
        assert_sheet(self, sheet, "Ann", None, TRACKS)
        new = sheet.read_bytes()
        outcomes = collections.Counter()
        for signal_number in RANDOM_SIGNALS:
            name = signal.Signals(signal_number).name
            stopped = 0
            for attempt in range(4 * STOPS):
                if stopped == STOPS:
                    break
                # Half anywhere in a run, half near its end, where the
                # sheet is written and committed.
                low = 0 if attempt % 2 else 0.75 * shortest
                delay = rng.uniform(low, 1.05 * typical)
                outcome, span = self.stop_once(sheet, new, delay,
                                               signal_number, may_leave)
                outcomes[(name, *outcome)] += 1
                stopped += outcome[0] == "stopped"
                if outcome[0] == "finished":
                    shortest, typical = min(shortest, span), min(typical, span)
            self.assertEqual(stopped, STOPS, f"{name}: most runs ended first")
        os.unlink(sheet)
        print(f"a whole run: {shortest:.3f} s or more; outcomes: "
              + ", ".join(f"{' '.join(key)}: {count}"
                          for key, count in sorted(outcomes.items())),
              file=sys.stderr)

    def stop_once(self, sheet, new, delay, signal_number, may_leave):
        """One run stopped after `delay`, checked; its outcome and length."""
        sheet.write_bytes(OLD)
        status, out, span = run_stopped(sheet, delay, signal_number)
        content = sheet.read_bytes()
        what = f"{signal.Signals(signal_number).name} after {delay:.4f} s"
        self.assertIn(content, (OLD, new), what)
        if out == DONE:
            # The signal may still come as the run exits.
            self.assertEqual(content, new, what)
            self.assertIn(status, finished_statuses(signal_number), what)
        elif not WINE:
            # Wine ends a process on SIGINT with a status of its own.
            self.assertEqual(status, -signal_number, what)
        left = left_behind(sheet.parent, sheet)
        for extra in left:
            self.assertTrue(may_leave(signal_number, content, left,
                                      (sheet.parent / extra).read_bytes(),
                                      new), f"{what} left {left}")
            os.unlink(sheet.parent / extra)
        if sheet.parent != album:
            self.assertEqual(others(album, sheet), [], what)
        return ("finished" if out == DONE else "stopped",
                "new" if content == new else "old",
                "left a file" if left else "clean"), span

    def test_the_sheet_beside_the_tracks(self):
        # As a user writes it: on Linux a file without a name until the
        # commit, on Windows one that the system deletes.
        self.stop_at_random(album / "album.cue", in_commit_window)

    def test_a_file_system_without_unnamed_files(self):
        skip_unless_posix()
        with without_unnamed_files() as out:
            self.stop_at_random(out / "album.cue", named_until_rename)


if __name__ == "__main__":
    unittest.main()
