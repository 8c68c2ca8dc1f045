"""Directories that cannot be read (Linux). With --recursive, a directory
that cannot be entered or listed is named with "Failed to read the
directory.", the walk goes on past it without what lies below it, and the
run fails; and the walk reaches all the same what it must reach (an album
deeper than a full path can name). A plain run in a folder that cannot be
listed fails with the same message. Faults aimed at one call of a walk,
a folder swapped for a link after the walk listed it among them, are
test_recursive_faults'. Helpers and expectations are test_recursive's.
"""
import contextlib
import os
import shutil
import subprocess
import unittest

from fault_conditions import skip_unless_posix
from harness import (PATH_LIMIT, assert_failed, run, scratch, snapshot,
                     populate, track_file)
from platforms import require
from test_recursive import (DONE, RECURSIVE, SHEET, assert_output,
                            expected_lines)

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
