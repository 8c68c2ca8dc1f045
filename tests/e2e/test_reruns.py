"""Reruns: a sheet whose name already holds exactly the bytes that the run
would write is left as it is, keeping its inode and modification time, and
the run prints what it printed the first time; a sheet that differs, be it
by a single byte, is written anew, and a changed tag rewrites the sheet of
its album alone. For a single album, and for a walk over a library with the
default pool of workers and with one, also where a new sheet is written to
a named temporary file (a FUSE mirror, as on a share).
"""
import os
import re
import unittest

from fault_conditions import (require_bare_trace, require_strace,
                              skip_unless_posix)
from harness import (Link, assert_done, populate, run, scratch, snapshot,
                     track_file)
from test_recursive import (PORTABLE, PORTABLE_ALBUMS, RECURSIVE, SHEET,
                            assert_output, expected_lines, files_in)
from traces import COMMIT_CALLS, traced
from unnamed_files import without_unnamed_files

# The album of the single runs, and the one whose tag or sheet changes in
# the library.
CHANGED = "Ann - Road Songs"
ALBUM = files_in(CHANGED)
# A track of that album, its title changed.
RETAGGED = ("01 Intro.mpc", track_file(title="Intro, again", artist="Ann",
                                       album="Road Songs", track="1"))
# What a sheet may hold instead of what the run writes.
DAMAGES = [
    ("one byte changed", lambda b: b[:20] + bytes([b[20] ^ 1]) + b[21:]),
    ("its last byte changed", lambda b: b[:-1] + bytes([b[-1] ^ 1])),
    ("one byte more", lambda b: b + b"\n"),
    ("one byte fewer", lambda b: b[:-1]),
    ("nothing", lambda b: b""),
]


def sheets(d):
    """Every sheet below `d`, by its path, with its inode and modification
    time."""
    found = {}
    for path in d.rglob(SHEET):
        status = os.stat(path)
        found[path.relative_to(d).as_posix()] = (status.st_ino,
                                                 status.st_mtime_ns)
    return found


class RerunTest(unittest.TestCase):
    """Runs in the album CHANGED, or walks over the library that holds it
    with `args`; `lines` is what each prints."""

    def check(self, layout, args, lines, folder, place=scratch):
        """Runs twice in a fresh directory of `layout` (made by `place`),
        then again after each change: only the sheet in `folder` that the
        change touched is written anew."""
        with place() as d:
            populate(d, layout)
            assert_output(self, run(d, *args), lines)
            first, kept = snapshot(d), sheets(d)
            self.assertIn(f"{folder}{SHEET}", kept)
            assert_output(self, run(d, *args), lines)
            self.assertEqual(sheets(d), kept)
            self.assertEqual(snapshot(d), first)
            sheet = d / folder / SHEET
            written = sheet.read_bytes()
            for label, damage in DAMAGES:
                with self.subTest(label):
                    sheet.write_bytes(damage(written))
                    before = sheets(d)
                    assert_output(self, run(d, *args), lines)
                    self.assertEqual(sheet.read_bytes(), written)
                    self.assert_rewritten(d, before, f"{folder}{SHEET}")
            with self.subTest("a changed tag"):
                name, data = RETAGGED
                (d / folder / name).write_bytes(data)
                before = sheets(d)
                assert_output(self, run(d, *args), lines)
                self.assertIn(b'TITLE "Intro, again"', sheet.read_bytes())
                self.assert_rewritten(d, before, f"{folder}{SHEET}")

    def assert_rewritten(self, d, before, path):
        """Of the sheets `before` a run, the one at `path` alone is a new
        file; the others are untouched."""
        after = sheets(d)
        self.assertNotEqual(after[path][0], before[path][0])
        del before[path], after[path]
        self.assertEqual(after, before)

    def test_an_album(self):
        self.check(ALBUM, [SHEET], ["Done."], "")

    def test_a_library(self):
        for jobs in ((), ("--jobs=1",)):
            with self.subTest(jobs=jobs):
                self.check(PORTABLE, [RECURSIVE, SHEET, *jobs],
                           expected_lines(PORTABLE_ALBUMS), f"{CHANGED}/")

    def test_a_file_system_without_unnamed_files(self):
        # Where a new sheet is written to a named temporary file, as on a
        # share.
        self.check(PORTABLE, [RECURSIVE, SHEET],
                   expected_lines(PORTABLE_ALBUMS), f"{CHANGED}/",
                   without_unnamed_files)

    def test_a_kept_sheet_lasts_before_done(self):
        # Synced with its folder, as a new sheet is (a run stopped before
        # its sync may have left it in the cache alone), and nothing is
        # created, written, linked or renamed.
        skip_unless_posix()
        require_bare_trace()
        require_strace()
        with scratch() as d:
            populate(d, ALBUM)
            assert_done(self, run(d, SHEET))
            result, calls = traced(d, [SHEET], COMMIT_CALLS)
            self.assertEqual(result.lines, ["Done."])
            kinds = [
                (r"^f(?:data)?sync\(\d+<{}>\)".format(re.escape(str(d / SHEET))),
                 "sync sheet"),
                (r"^f(?:data)?sync\(\d+<{}>\)".format(re.escape(str(d))),
                 "sync directory"),
                (r'^write\(1<.*"Done\.\\n"', "Done."),
                (r"O_TMPFILE|O_CREAT|^link|^rename|^write\((?!1<)", None),
            ]
            steps = []
            for _, _, line in calls:
                line = re.sub(r"^\d+\s+", "", line)
                steps += [kind or line for pattern, kind in kinds
                          if re.search(pattern, line)][:1]
            self.assertEqual(steps, ["sync sheet", "sync directory", "Done."])

    def test_a_sheet_that_is_a_link(self):
        # The link is followed to the file that holds the same bytes: both
        # stay as they are.
        with scratch() as d:
            populate(d, ALBUM)
            assert_done(self, run(d, "real.cue"))
            populate(d, {SHEET: Link("real.cue")})
            before = snapshot(d), sheets(d), os.stat(d / "real.cue")
            assert_done(self, run(d, SHEET))
            status = os.stat(d / "real.cue")
            self.assertEqual((snapshot(d), sheets(d), status.st_ino,
                              status.st_mtime_ns),
                             (*before[:2], before[2].st_ino,
                              before[2].st_mtime_ns))
