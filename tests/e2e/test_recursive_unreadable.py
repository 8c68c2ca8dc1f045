"""--recursive where directories cannot be read (Linux): a directory that
cannot be entered or listed is named with "Failed to read the directory.",
the walk goes on past it without what lies below it, and the run fails;
and what the walk must reach all the same (an album deeper than a full
path can name). Helpers and expectations are test_recursive's.
"""
import os
import re
import shutil
import subprocess
import unittest

import faults
from harness import PATH_LIMIT, run, scratch, populate, track_file
from platforms import require
from test_recursive import (DONE, RECURSIVE, SHEET, assert_output,
                            expected_lines, wipe)


class UnreadableTest(unittest.TestCase):
    """Directories that cannot be entered or listed; the walk goes on past
    them and leaves what is below them alone."""

    LAYOUT = {f"{d}/1.mpc": track_file(title="a", track="1")
              for d in ("A", "B", "B/Inner", "C")}

    def setUp(self):
        faults.skip_unless_posix()

    def check(self, result, d, albums, unread=("B",)):
        assert_output(self, result, expected_lines(
            {a: DONE for a in albums}, unread))
        self.assertEqual({a for a in ("A", "B", "B/Inner", "C")
                          if (d / a / SHEET).exists()}, set(albums))

    def test_permissions(self):
        root = os.geteuid() == 0

        def unprivileged():
            if root:  # permission bits bind root only as another user
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
        for mode in (0o000, 0o100):  # neither entered nor listed; not listed
            with self.subTest(f"{mode:03o}"), scratch() as d:
                populate(d, self.LAYOUT)
                if root:
                    for path in [d, *d.rglob("*")]:
                        os.lchown(path, 65534, 65534)
                (d / "B").chmod(mode)
                try:
                    listed = subprocess.run(
                        ["ls", d / "B"], preexec_fn=unprivileged,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    if listed.returncode == 0:
                        self.skipTest("this user lists a directory of mode "
                                      f"{mode:03o}: permission bits bind no "
                                      "run here")
                    result = run(d, RECURSIVE, SHEET, setup=unprivileged)
                finally:
                    (d / "B").chmod(0o755)
                self.check(result, d, ["A", "C"])

    def test_faults(self):
        faults.require_strace()
        cases = [  # the call aimed at, of those that list entries or not
            # B vanishes once the walk has listed the start.
            (r'getdents64\(\d+<{D}>', True, "signal=SIGSTOP",
             lambda d: shutil.rmtree(d / "B"), ["A", "C"]),
            # B's listing of directories (its last opening) is refused, or
            # breaks off before any entry.
            (r'openat\(AT_FDCWD<{D}/B>, "\.", .*O_DIRECTORY', False,
             "error=EACCES", None, ["A", "B", "C"]),
            (r'getdents64\(\d+<{D}/B>', True, "error=EIO", None,
             ["A", "B", "C"]),
        ]
        args = (RECURSIVE, SHEET)
        for pattern, listing, action, change, albums in cases:
            with self.subTest(action), scratch() as d:
                populate(d, self.LAYOUT)
                pattern = pattern.format(D=re.escape(str(d)))
                _, calls = faults.traced(d, args, "openat,getdents64")
                last = max(i for i, (_, _, line) in enumerate(calls)
                           if re.search(pattern, line) and
                           (not listing or re.search(r"[1-9]\d* entries",
                                                     line)))
                wipe(d)
                populate(d, self.LAYOUT)
                result, hit = faults.run_injected(
                    self, d, args, *faults.ordinal(calls, last), action,
                    change)
                self.assertRegex(hit, pattern)
                self.check(result, d, albums)

    def test_start_that_is_gone(self):
        # Removed while current: the walk cannot start.
        with scratch() as d:
            populate(d, {"gone/1.mpc": track_file(title="a", track="1")})
            result = run(d / "gone", RECURSIVE, SHEET,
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
            assert_output(self, run(d, RECURSIVE, SHEET), [f"{album}: Done."])
            assert_output(self, run(d, RECURSIVE, "-f", "f.cue"),
                          [f"{album}: Done."])

            def read(name):
                with os.fdopen(os.open(name, os.O_RDONLY, dir_fd=folder),
                               "rb") as sheet:
                    return sheet.read()
            self.assertEqual(read(SHEET), read("single.cue"))
            self.assertEqual(read("f.cue"), read("single-f.cue"))
            os.close(folder)
