"""Stopped recursive runs: `velumir --recursive album.cue` over a library of
several albums, stopped from outside, leaves in every album its old sheet
or its complete new one and nothing else.

A pool of worker threads writes the albums, each with the commit of a
single run, while the main thread prints the lines in the walk's order; a
stop ends the whole run. So a stop may find any album's sheet new, also
one whose "Done." was not printed yet; but what was printed is the start
of a whole run's lines, every album it names as done has its new sheet,
and no temporary file stands anywhere, but for what test_stops allows a
kill to leave, in an album being committed. With one worker (--jobs=1)
the albums are written one after the other in the walk's order: those
with new sheets are the first ones, and only the album after them may
hold a file left.

Stops, signals and what each may leave are test_stops': at random moments
over a whole run (half of them near its end, where the sheets are written
and committed; with one worker, near the end of a random album), and,
when the output meets a closed pipe, SIGPIPE; on the file systems that
take files without a name and on those that refuse them. Stops right
after each step of a commit are test_recursive_commit_stops'. Under Wine
only SIGINT reaches the program (as Ctrl-C, through its console handler);
SIGTERM and SIGHUP end the Wine process outright, as SIGKILL does, so they
may leave what a kill may. VELUMIR_CRASH_SEED repeats the random moments
of an earlier run.

Not run under valgrind, for test_stops' reason: hundreds of stopped runs
of a library as large as its album, each of which takes seconds there, and
a stopped run ends before valgrind's leak check could say anything.
"""
import collections
import os
import random
import signal
import subprocess
import sys
import time
import unittest

import harness
from fault_conditions import skip_unless_posix
from harness import STDOUT_EOL, assert_sheet, crash_seed, populate, scratch
from platforms import shown_path, text
from test_recursive import RECURSIVE, SHEET
from test_stops import (OLD, RANDOM_SIGNALS, STOPS, WINE, WINE_CLEANUP,
                        finished_statuses,
                        in_commit_window, named_until_rename, seen_as,
                        stop_run)
from unnamed_files import without_unnamed_files

ARGS = [RECURSIVE, SHEET]
# The albums in the walk's order, one inside another; a folder that is no
# album lies between them. Each track's title names its album, so that
# every album's sheet differs from the others'.
ALBUMS = ["Ann/First", "Ann/First/Bonus", "Bo", "Cy"]
COVERS = {"Covers/front.jpg": b"\xff\xd8"}
# Tracks an album: in all as many as test_stops' album, so that a run
# lasts about as long; on the FUSE mirror, where every file costs several
# times more, fewer.
RANDOM_TRACKS = 200 if WINE else 500
FUSE_TRACKS = 100
SIGNALS = (*RANDOM_SIGNALS, signal.SIGHUP)
FULL = b"".join(text(f"{shown_path(album)}: Done.") + STDOUT_EOL
                for album in ALBUMS)
# Runs whose output meets a closed pipe.
PIPE_RUNS = 5


def setUpModule():
    if harness.WRAPPER[:1] == ["valgrind"]:
        raise unittest.SkipTest("valgrind: hundreds of stopped runs of "
                                "seconds each (see the module's notes)")


def library(directory, count):
    """Makes the library in `directory`, `count` tracks an album. Returns
    every path it holds with its sheets, and each album's tracks."""
    layout, tracks = dict(COVERS), {}
    for album in ALBUMS:
        files, tracks[album] = harness.numbered_album(count, f"{album} ")
        layout.update({f"{album}/{name}": data
                       for name, data in files.items()})
    populate(directory, layout)
    return entries(directory) | {f"{a}/{SHEET}" for a in ALBUMS}, tracks


def entries(directory):
    """Every path below `directory`, relative and "/"-separated."""
    found = set()
    for root, dirs, files in os.walk(directory):
        relative = os.path.relpath(root, directory)
        for name in dirs + files:
            found.add(name if relative == "." else f"{relative}/{name}")
    return found


def reset(directory, expected):
    """Every album's sheet back to OLD, nothing left from a stop."""
    for extra in entries(directory) - expected:
        os.unlink(directory / extra)
    for album in ALBUMS:
        (directory / album / SHEET).write_bytes(OLD)


def whole_run(directory, args):
    """Runs the tool over the library with every sheet OLD, as each stopped
    run finds it: (status, output, seconds the run took)."""
    for album in ALBUMS:
        (directory / album / SHEET).write_bytes(OLD)
    return stop_run(directory, args, harness.TIMEOUT, signal.SIGKILL)


class StopChecks(unittest.TestCase):
    def check_library(self, d, expected, new, signal_number, may_leave,
                      what, ordered):
        """Checks every album's sheet and what stands beside the sheets
        after a stop (`may_leave` judges each file left), leaving all in
        place; `ordered`: the albums were written in the walk's order.
        Returns the albums that have their new sheet and the paths of the
        files left."""
        contents = {album: (d / album / SHEET).read_bytes()
                    for album in ALBUMS}
        for album, content in contents.items():
            self.assertIn(content, (OLD, new[album]), f"{what}: {album}")
        done = [album for album in ALBUMS if contents[album] == new[album]]
        if ordered:
            self.assertEqual(done, ALBUMS[:len(done)],
                             f"{what}: new sheets after an old one")
        # The wineserver deletes a stopped process's temporary file a moment
        # after the process has ended: under Wine that moment is waited for.
        deadline = time.monotonic() + (WINE_CLEANUP if WINE else 0)
        while ((left := sorted(entries(d) - expected))
               and time.monotonic() < deadline):
            time.sleep(0.05)
        places = collections.defaultdict(list)
        for path in left:
            folder, _, name = path.rpartition("/")
            places[folder].append(name)
        for folder, names in places.items():
            # Only an album being committed may hold more; with one worker,
            # only the one after those written.
            self.assertIn(folder, ALBUMS, f"{what} left {left}")
            if ordered:
                self.assertEqual(folder, ALBUMS[len(done)],
                                 f"{what} left {left}")
            for name in names:
                self.assertTrue(may_leave(
                    seen_as(signal_number), contents[folder], names,
                    (d / folder / name).read_bytes(), new[folder]),
                    f"{what} left {left}")
        return done, left

    def check_printed(self, out, done, what):
        """What a stopped run printed (bytes) is the start of a whole run's
        lines, and names only albums whose sheets are new."""
        self.assertTrue(FULL.startswith(out), f"{what}: {out!r}")
        printed = ALBUMS[:out.count(STDOUT_EOL)]
        self.assertEqual([a for a in printed if a not in done], [],
                         f"{what}: printed as done, sheet old")


class RandomStopTest(StopChecks):
    """Stops at random moments with the default pool of workers, as many as
    test_stops makes; the class below makes a quarter as many with one
    worker, which writes the albums in the walk's order."""

    JOBS = ()
    STOPS = STOPS

    def stop_at_random(self, d, count, may_leave):
        """Makes the library in `d`, `count` tracks an album, and stops runs
        over it at random moments until self.STOPS runs per signal have been
        stopped (runs that finish first count apart). `may_leave` is
        test_stops'."""
        args = [*ARGS, *self.JOBS]
        expected, tracks = library(d, count)
        rng = random.Random(crash_seed())
        spans, starts = [], []
        for _ in range(3):
            status, out, span = whole_run(d, args)
            self.assertEqual((status, out), (0, FULL))
            spans.append(span)
            # Without a sheet name the run ends before the walk: what a
            # run costs before its first album.
            status, out, start = stop_run(d, [RECURSIVE], harness.TIMEOUT,
                                          signal.SIGKILL)
            self.assertEqual((status, out), (0, b""))
            starts.append(start)
        shortest, typical = min(spans), sorted(spans)[1]
        start = min(starts)
        new = {}
        for album in ALBUMS:
            assert_sheet(self, d / album / SHEET, "Ann", None, tracks[album])
            new[album] = (d / album / SHEET).read_bytes()
        outcomes = collections.Counter()
        for signal_number in SIGNALS:
            name = signal.Signals(signal_number).name
            stopped = 0
            for attempt in range(4 * self.STOPS):
                if stopped == self.STOPS:
                    break
                if attempt % 2:  # anywhere in a run
                    low, high = 0, 1.05 * typical
                elif self.JOBS:  # near the end of album `k`, the albums alike
                    k = rng.randint(1, len(ALBUMS))
                    share = max(shortest - start, 0) / len(ALBUMS)
                    low = start + (k - 0.5) * share
                    high = start + (k + 0.05) * (typical - start) / len(ALBUMS)
                else:  # near the end, where the albums are committed
                    low = start + 0.75 * max(shortest - start, 0)
                    high = 1.05 * typical
                delay = rng.uniform(low, max(low, high))
                reset(d, expected)
                status, out, span = stop_run(d, args, delay, signal_number)
                outcome = self.check_stop(d, expected, new, delay,
                                          signal_number, may_leave,
                                          status, out)
                outcomes[(name, *outcome)] += 1
                stopped += outcome[0] == "stopped"
                if outcome[0] == "finished":
                    shortest, typical = min(shortest, span), min(typical, span)
            self.assertEqual(stopped, self.STOPS,
                             f"{name}: most runs ended first")
        print(f"a whole run: {shortest:.3f} s or more, {start:.3f} s before "
              "the walk; outcomes: "
              + ", ".join(f"{' '.join(key)}: {count}"
                          for key, count in sorted(outcomes.items())),
              file=sys.stderr)

    def check_stop(self, d, expected, new, delay, signal_number, may_leave,
                   status, out):
        """Checks one run stopped after `delay`; its outcome."""
        what = f"{signal.Signals(signal_number).name} after {delay:.4f} s"
        done, left = self.check_library(d, expected, new, signal_number,
                                        may_leave, what, bool(self.JOBS))
        finished = out == FULL
        if finished:
            # The signal may still come as the run exits.
            self.assertEqual(done, ALBUMS, what)
            self.assertIn(status, finished_statuses(signal_number), what)
        else:
            self.check_printed(out, done, what)
            if not WINE:  # Wine ends a process on SIGINT with status 0
                self.assertEqual(status, -signal_number, what)
        return ("finished" if finished else "stopped", f"{len(done)} new",
                f"{out.count(STDOUT_EOL)} printed",
                "left a file" if left else "clean")

    def test_the_sheets_beside_the_tracks(self):
        # On Linux files without a name until the commit, on Windows files
        # that the system deletes.
        with scratch() as d:
            self.stop_at_random(d, RANDOM_TRACKS, in_commit_window)

    def test_a_file_system_without_unnamed_files(self):
        skip_unless_posix()
        with without_unnamed_files() as d:
            self.stop_at_random(d, FUSE_TRACKS, named_until_rename)


class SerialRandomStopTest(RandomStopTest):
    JOBS = ("--jobs=1",)
    STOPS = STOPS // 4


class ClosedPipeTest(StopChecks):
    def test_output_to_a_closed_pipe(self):
        # `velumir --recursive album.cue | head -0` on a share: the first
        # line meets a closed pipe while other albums may be committed,
        # and SIGPIPE ends the run without leaving their temporary files.
        skip_unless_posix()
        with without_unnamed_files() as d:
            expected, _ = library(d, FUSE_TRACKS)
            self.assertEqual(whole_run(d, ARGS)[:2], (0, FULL))
            new = {album: (d / album / SHEET).read_bytes()
                   for album in ALBUMS}
            outcomes = collections.Counter()
            for attempt in range(PIPE_RUNS):
                what = f"run {attempt + 1}"
                reset(d, expected)
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    status = subprocess.run(
                        [*harness.WRAPPER, harness.BIN, *ARGS], cwd=d,
                        stdin=subprocess.DEVNULL,
                        stdout=writer, stderr=subprocess.DEVNULL,
                        env=dict(os.environ, LC_ALL="C.UTF-8"),
                        timeout=harness.TIMEOUT).returncode
                finally:
                    os.close(writer)
                self.assertEqual(status, -signal.SIGPIPE, what)
                done, _ = self.check_library(d, expected, new, signal.SIGPIPE,
                                             lambda *_: False, what, False)
                # The first line was due: its album was done.
                self.assertIn(ALBUMS[0], done, what)
                outcomes[len(done)] += 1
            print("after a closed pipe: "
                  + ", ".join(f"{n} new sheets: {count} runs"
                              for n, count in sorted(outcomes.items())),
                  file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
