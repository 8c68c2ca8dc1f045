"""Stopped recursive runs: `velumir --recursive album.cue` over a library of
several albums, stopped from outside, leaves in every album its old sheet
or its complete new one and nothing else.

The walk writes the albums one after the other, each with the commit of a
single run, and a stop ends the whole run: so the albums with new sheets
are the first ones in the walk's order, the output names no album as done
whose sheet is not new, and no temporary file stands anywhere, but for
what test_stops allows a kill to leave, and then only in the album being
committed.

Stops, signals and what each may leave are test_stops': at random moments
over a whole run (half of them near the end of a random album, where its
sheet is written and committed), and, on Linux, right after each call of
the commit of an album in the middle of the walk; on the file systems that
take files without a name and on those that refuse them. Under Wine only
SIGINT reaches the program (as Ctrl-C, through its console handler);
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
import sys
import time
import unittest

import harness
from faults import (commit_steps, ordinal, require_strace, run_injected,
                    skip_unless_posix, traced)
from harness import STDOUT_EOL, assert_sheet, crash_seed, populate, scratch
from platforms import shown_path, text
from test_recursive import RECURSIVE, SHEET
from test_stops import (OLD, RANDOM_SIGNALS, STEP_SIGNALS, STOPS, TEMPORARY,
                        WINE, WINE_CLEANUP, in_commit_window,
                        named_until_rename, same_call, seen_as, stop_run,
                        takes_effect)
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
RANDOM_TRACKS = 200 if WINE else 5000
FUSE_TRACKS = 1000
SIGNALS = (*RANDOM_SIGNALS, signal.SIGHUP)
FULL = b"".join(text(f"{shown_path(album)}: Done.") + STDOUT_EOL
                for album in ALBUMS)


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


class StopChecks(unittest.TestCase):
    def check_library(self, d, expected, new, signal_number, may_leave,
                      what):
        """Checks every album's sheet and what stands beside the sheets
        after a stop (`may_leave` judges each file left), leaving all in
        place. Returns how many albums have their new sheet and the paths
        of the files left."""
        contents = [(d / album / SHEET).read_bytes() for album in ALBUMS]
        for album, content in zip(ALBUMS, contents):
            self.assertIn(content, (OLD, new[album]), f"{what}: {album}")
        done = next((n for n, album in enumerate(ALBUMS)
                     if contents[n] != new[album]), len(ALBUMS))
        self.assertEqual(contents[done:], [OLD] * (len(ALBUMS) - done),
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
            # Only the album that the stop fell in may hold more.
            self.assertEqual(folder, ALBUMS[done] if done < len(ALBUMS)
                             else None, f"{what} left {left}")
            for name in names:
                self.assertTrue(may_leave(
                    seen_as(signal_number), contents[done], names,
                    (d / folder / name).read_bytes(), new[folder]),
                    f"{what} left {left}")
        return done, left


class RandomStopTest(StopChecks):
    def stop_at_random(self, d, count, may_leave):
        """Makes the library in `d`, `count` tracks an album, and stops runs
        over it at random moments until STOPS runs per signal have been
        stopped (runs that finish first count apart). `may_leave` is
        test_stops'."""
        expected, tracks = library(d, count)
        rng = random.Random(crash_seed())
        spans, starts = [], []
        for _ in range(3):
            status, out, span = stop_run(d, ARGS, harness.TIMEOUT,
                                         signal.SIGKILL)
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
            for attempt in range(4 * STOPS):
                if stopped == STOPS:
                    break
                if attempt % 2:  # anywhere in a run
                    low, high = 0, 1.05 * typical
                else:  # near the end of album `k`, the albums being alike
                    k = rng.randint(1, len(ALBUMS))
                    share = max(shortest - start, 0) / len(ALBUMS)
                    low = start + (k - 0.5) * share
                    high = start + (k + 0.05) * (typical - start) / len(ALBUMS)
                delay = rng.uniform(low, max(low, high))
                reset(d, expected)
                status, out, span = stop_run(d, ARGS, delay, signal_number)
                outcome = self.check_stop(d, expected, new, delay,
                                          signal_number, may_leave,
                                          status, out)
                outcomes[(name, *outcome)] += 1
                stopped += outcome[0] == "stopped"
                if outcome[0] == "finished":
                    shortest, typical = min(shortest, span), min(typical, span)
            self.assertEqual(stopped, STOPS, f"{name}: most runs ended first")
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
                                        may_leave, what)
        finished = out == FULL
        if finished:
            # The signal may still come as the run exits.
            self.assertEqual(done, len(ALBUMS), what)
            self.assertIn(status, (0, -signal_number), what)
        else:
            # What a stopped run printed names only albums whose sheets
            # are new. (On Linux, where the output is a pipe and buffered,
            # it prints nothing at all.)
            self.assertTrue(FULL.startswith(out), f"{what}: {out!r}")
            self.assertLessEqual(out.count(STDOUT_EOL), done, what)
            if not WINE:  # Wine ends a process on SIGINT with status 0
                self.assertEqual(status, -signal_number, what)
        return ("finished" if finished else "stopped", f"{done} new",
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


class CommitStopTest(StopChecks):
    """A signal right after each step of writing and committing the sheet
    of the third of four albums, sent by strace as the next call begins;
    what must be on disk then follows from the trace of a whole walk."""

    def setUp(self):
        skip_unless_posix()
        require_strace()

    def stop_after_each_step(self, d):
        expected, _ = library(d, 2)
        reset(d, expected)
        result, calls = traced(d, ARGS, "all")
        self.assertEqual(result.lines, [f"{a}: Done." for a in ALBUMS])
        new = {album: (d / album / SHEET).read_bytes() for album in ALBUMS}
        middle = ALBUMS[len(ALBUMS) // 2]
        first, last = self.album_calls(calls, d / middle)
        steps = {kind: first + index for kind, index in
                 commit_steps(calls[first:last], d / middle)}
        self.assertLessEqual({"create", "write", "close", "rename"},
                             set(steps))
        for kind, index in steps.items():
            for signal_number in STEP_SIGNALS:
                name = signal.Signals(signal_number).name
                with self.subTest(after=kind, signal=name):
                    reset(d, expected)
                    self.stop_at(d, expected, new, calls, steps, index + 1,
                                 signal_number)

    def album_calls(self, calls, folder):
        """The range of `calls` from the walk's entering `folder` (by its
        name, from its parent) to its next change of directory."""
        enter = f'chdir("{folder.name}")'
        first = next(n for n, (_, _, line) in enumerate(calls)
                     if enter in line)
        last = next((n for n, (_, call, _) in enumerate(calls)
                     if n > first and call == "chdir"), len(calls))
        return first, last

    def stop_at(self, d, expected, new, calls, steps, start, signal_number):
        """Sends the signal as call `start` of the whole walk's `calls`
        begins and checks every album afterwards."""
        call, when = ordinal(calls, start)
        result, hit = run_injected(
            self, d, ARGS, call, when,
            f"signal={signal.Signals(signal_number).name}")
        self.assertEqual(same_call(hit), same_call(calls[start][2]))
        self.assertEqual(result.status, -signal_number)
        end = takes_effect(calls, start, signal_number)
        renamed = steps["rename"] <= end
        done, left = self.check_library(
            d, expected, new, signal_number,
            lambda *_: signal_number == signal.SIGKILL, "")
        self.assertEqual(done, len(ALBUMS) // 2 + renamed)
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


if __name__ == "__main__":
    unittest.main()
