"""A small library on a network share: `velumir --recursive album.cue` run
on a mirror of a local library that waits 1 ms before every request and
caches nothing in the kernel (latency_fs, the benchmarks' simulated share),
where files without a name are refused, so every sheet is written to a
named temporary file first.

- With the default pool of workers and with one, a walk on the share prints
  the lines and exit status of a serial walk of a local copy, and writes in
  every album the sheet that a plain run inside it writes there.
- SIGINT and SIGTERM at random moments leave no temporary file anywhere in
  the tree, every sheet old (or absent) or complete and new, and end the run
  with the signal's status.
- A rerun keeps every sheet's inode and modification time and prints the
  same lines; a retagged track rewrites its album's sheet alone.
- On a share whose listings give no entry's kind (DT_UNKNOWN), the walk
  still enters every folder and finds every track, and still neither
  enters a link nor takes one whose name is not a track's.

The share is mounted once for the module; the tests skip where latency_fs
was not built (it needs libfuse3) or cannot mount (no /dev/fuse, or no
right to mount). VELUMIR_CRASH_SEED repeats an earlier run's stops.
"""
import contextlib
import os
import random
import shutil
import signal
import subprocess
import sys
import time
import unittest

import harness
import test_library as library
from harness import (STDOUT_EOL, Link, populate, run, scratch, snapshot,
                     track_file)
from platforms import NAME as PLATFORM_NAME
from platforms import shown_path, text
from test_recursive import RECURSIVE, SHEET, assert_output, expected_lines
from test_recursive_stops import entries
from test_reruns import sheets
from test_stops import OLD, stop_run

LATENCY_FS = os.environ.get("VELUMIR_LATENCY_FS")
DELAY_US = 1000
MOUNT_TIMEOUT = 10  # seconds
POOLS = ((), ("--jobs=1",))

# Six albums of three tracks in nested folders, one inside another, a
# folder that is no album, and an album that fails (sorted first).
ALBUMS = ["Ann/First", "Ann/First/Bonus", "Ann/Second", "Bo/Live/Disc 1",
          "Bo/Live/Disc 2", "Cy"]
BROKEN = "0 Broken"
LAYOUT = {"Covers/front.jpg": b"\xff\xd8", **library.BROKEN}
for _album in ALBUMS:
    LAYOUT.update(library.album(
        _album, _album.split("/")[0], _album,
        [f"0{n} Song {n}.mpc" for n in (1, 2, 3)])[0])
# A track of one album, retagged with another title.
RETAGGED_ALBUM = "Bo/Live/Disc 1"
RETAGGED = (f"{RETAGGED_ALBUM}/01 Song 1.mpc",
            track_file(title="Song 1, again", artist="Bo",
                       album=RETAGGED_ALBUM, track="1"))
STOPS = 6  # SIGINT and SIGTERM by turns, with either pool
LONGEST_STOP = 0.5  # seconds after the start

_module = contextlib.ExitStack()
SOURCE = SHARE = None   # the share's local directory and its mount point
UNTYPED = None          # a mount of the same whose listings give no kinds
PLAIN = {}              # album -> (lines, sheet or None) of a plain run there
SERIAL = None           # the serial walk of a local copy: its Result
SERIAL_TREE = None      # and the tree it left


def _problem():
    if PLATFORM_NAME == "windows":
        return "windows: no FUSE file system to mount"
    if not LATENCY_FS:
        return ("VELUMIR_LATENCY_FS is not set: latency_fs was not built "
                "(Debian libfuse3-dev)")
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    if shutil.which("fusermount3") is None:
        return "fusermount3 (Debian package fuse3) is missing"
    return None


def _unmount(mount, server):
    """Unmounts the share, the lazy way if it stays busy, and waits for its
    server to end."""
    for _ in range(50):
        if not os.path.ismount(mount):
            break
        if subprocess.run(["fusermount3", "-u", str(mount)],
                          stderr=subprocess.DEVNULL,
                          timeout=MOUNT_TIMEOUT).returncode == 0:
            break
        time.sleep(0.1)
    else:
        subprocess.run(["fusermount3", "-u", "-z", str(mount)],
                       timeout=MOUNT_TIMEOUT)
    try:
        server.wait(timeout=MOUNT_TIMEOUT)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
    server.stderr.close()


def _mount(source, mount, *options):
    """Serves `source` at `mount` through latency_fs (with `options`) until
    the module ends; skips the module if it does not mount."""
    server = subprocess.Popen(
        [LATENCY_FS, *options, f"--delay-us={DELAY_US}", str(source),
         str(mount), "-f"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE)
    _module.callback(_unmount, mount, server)
    deadline = time.monotonic() + MOUNT_TIMEOUT
    while not os.path.ismount(mount):
        if server.poll() is not None:
            raise unittest.SkipTest(
                f"latency_fs did not mount: {server.stderr.read()!r}")
        if time.monotonic() > deadline:
            raise unittest.SkipTest(
                f"latency_fs did not mount within {MOUNT_TIMEOUT} s")
        time.sleep(0.01)


def _references():
    """What plain runs inside each album and a serial walk write locally."""
    global SERIAL, SERIAL_TREE
    with scratch() as d:
        populate(d, LAYOUT)
        for album in [BROKEN, *ALBUMS]:
            result = run(d / album, SHEET)
            sheet = d / album / SHEET
            PLAIN[album] = (result.lines,
                            sheet.read_bytes() if sheet.exists() else None)
    with scratch() as d:
        populate(d, LAYOUT)
        SERIAL = run(d, RECURSIVE, "--jobs=1", SHEET)
        SERIAL_TREE = snapshot(d)


def setUpModule():
    global SOURCE, SHARE, UNTYPED
    problem = _problem()
    if problem:
        raise unittest.SkipTest(problem)
    try:
        SOURCE = _module.enter_context(scratch())
        SHARE = _module.enter_context(scratch())
        _mount(SOURCE, SHARE)
        UNTYPED = _module.enter_context(scratch())
        _mount(SOURCE, UNTYPED, "--unknown-types")
        _references()
    except BaseException:
        _module.close()
        raise


def tearDownModule():
    _module.close()


class ShareTest(unittest.TestCase):
    def library(self, name):
        """A fresh library in `name`: its local directory, and the same on
        the share."""
        populate(SOURCE / name, LAYOUT)
        return SOURCE / name, SHARE / name

    def walk(self, share, jobs):
        """Walks the library on the share: it prints what the serial walk
        printed locally."""
        result = run(share, RECURSIVE, *jobs, SHEET)
        assert_output(self, result, SERIAL.lines)
        return result

    def test_reference(self):
        # The serial walk prints each album's lines of a plain run, and
        # leaves the plain runs' sheets.
        assert_output(self, SERIAL, expected_lines(
            {album: lines for album, (lines, _) in PLAIN.items()}))
        self.assertIsNone(PLAIN[BROKEN][1])
        for album in ALBUMS:
            self.assertEqual(PLAIN[album][0], ["Done."], album)
            self.assertEqual(SERIAL_TREE[f"{album}/{SHEET}"][1],
                             PLAIN[album][1], album)

    def test_lines_and_sheets_of_serial_runs(self):
        for jobs in POOLS:
            with self.subTest(jobs=jobs):
                local, share = self.library(f"walk{len(jobs)}")
                self.walk(share, jobs)
                # Every sheet a plain run's, nothing else written or left.
                self.assertEqual(snapshot(local), SERIAL_TREE)

    def test_reruns(self):
        for jobs in POOLS:
            with self.subTest(jobs=jobs):
                local, share = self.library(f"rerun{len(jobs)}")
                self.walk(share, jobs)
                kept, tree = sheets(local), snapshot(local)
                self.walk(share, jobs)
                self.assertEqual(sheets(local), kept)
                self.assertEqual(snapshot(local), tree)
                path, data = RETAGGED
                (local / path).write_bytes(data)
                self.walk(share, jobs)
                after = sheets(local)
                changed = {p for p in after if after[p] != kept[p]}
                self.assertEqual(changed, {f"{RETAGGED_ALBUM}/{SHEET}"})
                sheet = local / RETAGGED_ALBUM / SHEET
                self.assertIn(b'TITLE "Song 1, again"', sheet.read_bytes())
                # A plain run in the album locally finds its own sheet there
                # and leaves it alone.
                written = sheet.read_bytes()
                self.assertEqual(run(sheet.parent, SHEET).lines, ["Done."])
                self.assertEqual(sheet.read_bytes(), written)
                self.assertEqual(sheets(local), after)

    def test_a_share_that_gives_no_kinds(self):
        # Each entry is looked up: a folder missed would be an album lost.
        # The loop would add albums if it were entered; the cover, a link
        # that costs no look-up, a failure if it were taken for a folder.
        links = {"Ann/Loop": Link("."), "Cy/cover.jpg": Link("01 Song 1.mpc")}
        for jobs in POOLS:
            with self.subTest(jobs=jobs):
                name = f"untyped{len(jobs)}"
                populate(SOURCE / name, {**LAYOUT, **links})
                assert_output(self, run(UNTYPED / name, RECURSIVE, *jobs,
                                        SHEET), SERIAL.lines)
                tree = snapshot(SOURCE / name)
                for link in links:
                    del tree[link]
                self.assertEqual(tree, SERIAL_TREE)


class StopTest(unittest.TestCase):
    def setUp(self):
        if harness.WRAPPER[:1] == ["valgrind"]:
            self.skipTest("valgrind: a stopped run ends before its leak "
                          "check could say anything")

    def test_stops_at_random_moments(self):
        populate(SOURCE / "stops", LAYOUT)
        local, share = SOURCE / "stops", SHARE / "stops"
        expected = entries(local) | {f"{album}/{SHEET}" for album in ALBUMS}
        full = b"".join(text(line) + STDOUT_EOL for line in SERIAL.lines)
        done_line = {text(f"{shown_path(album)}: Done."): album
                     for album in ALBUMS}
        # Half the sheets old, half absent, before each run.
        before = {album: (None, OLD)[k % 2] for k, album in enumerate(ALBUMS)}

        def reset():
            for album, content in before.items():
                sheet = local / album / SHEET
                if content is None:
                    sheet.unlink(missing_ok=True)
                else:
                    sheet.write_bytes(content)

        # The stops fall within a whole run, which may take less than
        # LONGEST_STOP.
        spans = {}
        for jobs in POOLS:
            reset()
            status, out, spans[jobs] = stop_run(
                share, [RECURSIVE, *jobs, SHEET], harness.TIMEOUT,
                signal.SIGKILL)
            self.assertEqual((status, out), (SERIAL.status, full))
        rng = random.Random(harness.crash_seed())
        outcomes = []
        for attempt in range(STOPS):
            signal_number = (signal.SIGINT, signal.SIGTERM)[attempt % 2]
            jobs = POOLS[attempt // 2 % 2]
            reset()
            delay = rng.uniform(0, min(LONGEST_STOP, spans[jobs]))
            what = (f"{signal.Signals(signal_number).name} after "
                    f"{delay:.3f} s, {jobs or 'default pool'}")
            status, out, _ = stop_run(share, [RECURSIVE, *jobs, SHEET],
                                      delay, signal_number)
            self.assertEqual(sorted(entries(local) - expected), [], what)
            new = set()
            for album in ALBUMS:
                sheet = local / album / SHEET
                content = sheet.read_bytes() if sheet.exists() else None
                self.assertIn(content, (before[album], PLAIN[album][1]),
                              f"{what}: {album}")
                if content == PLAIN[album][1]:
                    new.add(album)
            # What was printed starts a whole run's lines, and each album
            # it calls done has its new sheet.
            self.assertTrue(full.startswith(out), f"{what}: {out!r}")
            printed = {done_line.get(line) for line in out.split(STDOUT_EOL)}
            self.assertEqual(printed - {None} - new, set(), what)
            if out == full:
                # The signal may still come as the run exits.
                self.assertIn(status, (SERIAL.status, -signal_number), what)
            else:
                self.assertEqual(status, -signal_number, what)
            outcomes.append(f"{what}: {len(new)} new, "
                            f"{out.count(STDOUT_EOL)} lines")
        print(f"whole runs: {spans}\n" + "\n".join(outcomes),
              file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
