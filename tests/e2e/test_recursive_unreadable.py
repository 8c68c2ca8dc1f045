"""Directories that cannot be read (Linux). With --recursive, a directory
that cannot be entered or listed is named with "Failed to read the
directory.", the walk goes on past it without what lies below it, and the
run fails; a folder swapped for a link after the walk listed it is refused
as such; and the walk reaches all the same what it must reach (an album
deeper than a full path can name). A plain run in a folder that cannot be
listed fails with the same message. Helpers and expectations are
test_recursive's.
"""
import contextlib
import os
import re
import resource
import shutil
import subprocess
import unittest

from fault_conditions import (require_bare_trace, require_strace,
                              skip_unless_posix)
from fault_injection import run_delayed, run_injected
from harness import (PATH_LIMIT, assert_failed, run, scratch, snapshot,
                     populate, track_file)
from platforms import require
from test_recursive import (DONE, RECURSIVE, SHEET, assert_output,
                            expected_lines, wipe)
from traces import ordinal, traced

LAYOUT = {f"{d}/1.mpc": track_file(title="a", track="1")
          for d in ("A", "B", "B/Inner", "C")}
LISTING_FAILED = "Failed to read the directory."
# Neither entered nor listed; entered, not listed; the same with write
# permission (what a share's drop folder may have).
MODES = (0o000, 0o100, 0o311)


def nobody(root):
    """Drops root's privileges in the child that runs the tool: permission
    bits bind root only as another user."""
    if root:
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)


def check_walk(test, result, d, albums, unread="B"):
    """A walk of LAYOUT in `d` that could not read `unread`: its lines, and
    the sheets of `albums` alone."""
    assert_output(test, result, expected_lines({a: DONE for a in albums},
                                               [unread]))
    test.assertEqual({a for a in ("A", "B", "B/Inner", "C")
                      if (d / a / SHEET).exists()}, set(albums))


@contextlib.contextmanager
def unlisted(test, d, folder, mode):
    """`folder` in the tree `d` with `mode` while this lasts; yields the
    setup that runs the tool as a user bound by it (as root, the tree is
    given to nobody). Skips where that user lists the folder all the same."""
    root = os.geteuid() == 0
    if root:
        for path in [d, *d.rglob("*")]:
            os.lchown(path, 65534, 65534)
    folder.chmod(mode)
    try:
        listed = subprocess.run(["ls", folder],
                                preexec_fn=lambda: nobody(root),
                                stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        if listed.returncode == 0:
            test.skipTest(f"this user lists a directory of mode {mode:03o}: "
                          "permission bits bind no run here")
        yield lambda: nobody(root)
    finally:
        folder.chmod(0o755)


class UnreadableTest(unittest.TestCase):
    """Directories that cannot be entered or listed; the walk goes on past
    them and leaves what is below them alone. Each case runs with the
    default pool of workers and, in the class below, with one worker."""

    JOBS = ()

    def setUp(self):
        skip_unless_posix()

    def test_permissions(self):
        for mode in MODES:
            with self.subTest(f"{mode:03o}"), scratch() as d:
                populate(d, LAYOUT)
                with unlisted(self, d, d / "B", mode) as setup:
                    result = run(d, RECURSIVE, SHEET, *self.JOBS,
                                 setup=setup)
                check_walk(self, result, d, ["A", "C"])

    def test_start_that_is_gone(self):
        # Removed while current: the walk cannot start.
        with scratch() as d:
            populate(d, {"gone/1.mpc": track_file(title="a", track="1")})
            result = run(d / "gone", RECURSIVE, SHEET, *self.JOBS,
                         setup=lambda: shutil.rmtree(d / "gone"))
            assert_output(self, result, expected_lines({}, ["."]))

    def test_album_deeper_than_a_full_path(self):
        # Each album as a run inside it: one that a run reaches by
        # relative steps gets its sheet, FILE lines with -f included
        # (a full path beyond the limit is written as the plain name).
        require("long_paths")
        parts = ["deep"] + [f"{n:02}" + "d" * 198 for n in range(21)]
        album = "/".join(parts)
        with scratch() as d:
            self.assertGreater(len(f"{d}/{album}"), PATH_LIMIT)
            folder = os.open(d, os.O_RDONLY)
            for part in parts:
                os.mkdir(part, dir_fd=folder)
                folder, parent = os.open(part, os.O_RDONLY,
                                         dir_fd=folder), folder
                os.close(parent)
            with os.fdopen(os.open("1.mpc", os.O_WRONLY | os.O_CREAT,
                                   dir_fd=folder), "wb") as track:
                track.write(track_file(title="a", artist="Ann", track="1"))

            def inside():
                for part in parts:
                    os.chdir(part)
            assert_output(self, run(d, "single.cue", setup=inside),
                          ["Done."])
            assert_output(self, run(d, "-f", "single-f.cue", setup=inside),
                          ["Done."])
            assert_output(self, run(d, RECURSIVE, SHEET, *self.JOBS),
                          [f"{album}: Done."])
            assert_output(self, run(d, RECURSIVE, "-f", "f.cue", *self.JOBS),
                          [f"{album}: Done."])

            def read(name):
                with os.fdopen(os.open(name, os.O_RDONLY, dir_fd=folder),
                               "rb") as sheet:
                    return sheet.read()
            self.assertEqual(read(SHEET), read("single.cue"))
            self.assertEqual(read("f.cue"), read("single-f.cue"))
            os.close(folder)


class SerialUnreadableTest(UnreadableTest):
    JOBS = ("--jobs=1",)


class PlainRunTest(unittest.TestCase):
    def test_a_folder_that_cannot_be_listed(self):
        # The run's own folder, written to and entered but not listed: no
        # listing at all says nothing of what the folder holds.
        skip_unless_posix()
        for mode in (0o300, 0o311):
            with self.subTest(f"{mode:03o}"), scratch() as d:
                album = d / "album"
                populate(album, {"01.mpc": track_file(title="a", track="1"),
                                 "02.mpc": track_file(title="b", track="2")})
                before = snapshot(d)
                with unlisted(self, d, album, mode) as setup:
                    result = run(album, SHEET, setup=setup)
                assert_failed(self, result, [LISTING_FAILED])
                self.assertEqual(snapshot(d), before)


# strace's `when=` counts a call's number in each thread alike: A holds
# enough tracks that the worker's calls aimed at come after the last of
# the same kind that the main thread makes (a sanitized build's makes some
# fifteen openings as it starts).
SPREAD = {f"A/{n}.mpc": track_file(title="a", track=str(n))
          for n in range(2, 41)}


def aim(test, calls, index):
    """The name and number of call `index` for strace's `when=`, checked to
    be one that no other thread reaches."""
    name, number = ordinal(calls, index)
    others = {pid for pid, _, _ in calls} - {calls[index][0]}
    for pid in others:
        test.assertLess(sum(call[:2] == (pid, name) for call in calls),
                        number, "another thread reaches the call aimed at")
    return name, number


class AimedFaultTest(unittest.TestCase):
    """Faults aimed at one call of a walk: with one worker, so that the call
    aimed at is the same in every run (see fault_injection.py)."""

    ARGS = (RECURSIVE, SHEET, "--jobs=1")

    def setUp(self):
        skip_unless_posix()
        require_strace()
        require_bare_trace()

    def test_faults(self):
        cases = [  # the call aimed at, of those that list entries or not
            # B vanishes once the walk has listed the start.
            (r'getdents64\(\d+<{D}>', True, "signal=SIGSTOP",
             lambda d: shutil.rmtree(d / "B"), ["A", "C"], "B"),
            # A folder's one listing (which finds its album, serves the
            # album's scan and gives its subfolders) is refused at its
            # opening (B/Inner's: B's would fall among the openings the
            # main thread makes as many of), or breaks off before any
            # entry (B's): the folder says so once, as a run inside it
            # would, and nothing below it is entered.
            (r'openat\(\d+<{D}/B/Inner>, "\.", .*O_DIRECTORY', False,
             "error=EACCES", None, ["A", "B", "C"], "B/Inner"),
            (r'getdents64\(\d+<{D}/B>', True, "error=EIO", None,
             ["A", "C"], "B"),
        ]
        for pattern, listing, action, change, albums, unread in cases:
            with self.subTest(action), scratch() as d:
                populate(d, {**LAYOUT, **SPREAD})
                pattern = pattern.format(D=re.escape(str(d)))
                _, calls = traced(d, self.ARGS, "openat,getdents64")
                first = min(i for i, (_, _, line) in enumerate(calls)
                            if re.search(pattern, line) and
                            (not listing or re.search(r"[1-9]\d* entries",
                                                      line)))
                wipe(d)
                populate(d, {**LAYOUT, **SPREAD})
                result, hit = run_injected(
                    self, d, self.ARGS, *aim(self, calls, first), action,
                    change)
                self.assertRegex(hit, pattern)
                check_walk(self, result, d, albums, unread)

    def test_one_line_for_a_folder_that_turns_unreadable(self):
        # Every opening in B/Inner fails from the walk's listing on (as
        # when its permissions change once the walk opened it): the one
        # listing that would find its album and its subfolders fails. A
        # run inside it gives one line, and so does the walk; the failure
        # still counts.
        layout = {"A/1.mpc": track_file(title="a", track="1"),
                  "B/Inner/1.mpc": track_file(title="b", track="1"), **SPREAD}
        with scratch() as d:
            populate(d, layout)
            pattern = r'openat\(\d+<{D}/B/Inner>, "\.", .*O_DIRECTORY'.format(
                D=re.escape(str(d)))
            _, calls = traced(d, self.ARGS, "openat")
            search = next(i for i, (_, _, line) in enumerate(calls)
                          if re.search(pattern, line))
            wipe(d)
            populate(d, layout)
            name, number = aim(self, calls, search)
            result, hit = run_injected(
                self, d, self.ARGS, name, number, "error=EACCES",
                onward=True)
            self.assertRegex(hit, re.escape(str(d / "B" / "Inner")))
            assert_output(self, result, expected_lines(
                {"A": DONE, "B/Inner": [LISTING_FAILED]}))

    def test_a_folder_let_go_of_and_swapped(self):
        # Under 8 open files the walk keeps no folder open for its
        # subfolders: each is opened again by name from the start when a
        # subfolder needs it. While n/a is opened, n is renamed and a link
        # to a folder outside, or a new folder, takes its name: n/n and n/z
        # are refused (the link is not followed, the new folder is not
        # the one listed, and nothing there is written); n/a and the rest
        # get their sheets as ever.
        def one(title):
            return track_file(title=title, track="1")
        layout = {f"{p}/1.mpc": one(p) for p in ("a", "n/a", "n/n", "n/z",
                                                 "z")}
        args = (RECURSIVE, SHEET, "--jobs=1")
        few = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (8, 8))
        for kind in ("link", "folder"):
            with self.subTest(kind), scratch() as d, scratch() as elsewhere:
                populate(elsewhere, {f"{p}/1.mpc": one(p) for p in "anz"})
                outside = snapshot(elsewhere)
                populate(d, layout)
                start = r'openat\(\d+<{D}/n>, "a", .*O_NOFOLLOW'.format(
                    D=re.escape(str(d)))
                _, calls = traced(d, args, "openat", setup=few)
                aimed = next(i for i, (_, _, line) in enumerate(calls)
                             if re.search(start, line))
                wipe(d)
                populate(d, layout)

                def swap(d, _):
                    os.rename(d / "n", d / "m")
                    if kind == "link":
                        os.symlink(elsewhere, d / "n")
                    else:
                        shutil.copytree(elsewhere, d / "n")
                result, hit = run_delayed(
                    self, d, args, *ordinal(calls, aimed), swap,
                    like=start, setup=few)
                self.assertRegex(hit, start)
                assert_output(self, result, expected_lines(
                    {"a": DONE, "n/a": DONE, "z": DONE}, ["n/n", "n/z"]))
                self.assertEqual(snapshot(elsewhere), outside)
                if kind == "folder":
                    self.assertEqual(snapshot(d / "n"), outside)
                self.assertTrue((d / "m" / "a" / SHEET).exists())

    def test_a_folder_swapped_for_a_link(self):
        # Once the walk has listed A, A becomes a link to a folder outside
        # the tree, while strace holds back the call aimed at: the walk
        # refuses to enter A and writes nothing there. With one worker the
        # call is the opening of A; with a pool, the end of the start's
        # listing (the one worker listing it makes the same calls in every
        # run, and no other lists anything before A).
        layout = {"01.mpc": track_file(title="a", track="1"),
                  "A/1.mpc": track_file(title="b", track="1")}
        cases = [  # the call's start (all that shows while it is held), end
            ("one worker", self.ARGS, "openat",
             r'openat\(\d+<{D}>, "A", .*O_NOFOLLOW', ""),
            ("a pool", self.ARGS[:-1], "getdents64",
             r'getdents64\(\d+<{D}>, ', r"/\* 0 entries \*/"),
        ]
        for label, args, call, start, end in cases:
            with self.subTest(label), scratch() as d, scratch() as elsewhere:
                populate(elsewhere, {"1.mpc": track_file(title="o",
                                                         track="1")})
                outside = snapshot(elsewhere)
                populate(d, layout)
                start = start.format(D=re.escape(str(d)))
                pattern = start + ".*" + end
                _, calls = traced(d, args, call)
                last = max(i for i, (_, _, line) in enumerate(calls)
                           if re.search(pattern, line))
                wipe(d)
                populate(d, layout)

                def swap(d, _):
                    shutil.rmtree(d / "A")
                    os.symlink(elsewhere, d / "A")
                result, hit = run_delayed(
                    self, d, args, *ordinal(calls, last), swap,
                    like=start)
                self.assertRegex(hit, pattern)
                assert_output(self, result, expected_lines({".": DONE},
                                                           ["A"]))
                self.assertEqual(snapshot(elsewhere), outside)
                self.assertEqual(sorted(os.listdir(d)),
                                 ["01.mpc", "A", SHEET])
