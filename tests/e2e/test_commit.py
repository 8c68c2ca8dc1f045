"""The commit of a sheet: the calls that make the new sheet last come in
their order before "Done.", and each of them that fails is reported. Where
the file system takes files without a name, the sheet has none until the
commit; where it refuses them, the hidden temporary file stands in."""
import os
import re
import unittest

from fault_conditions import require_strace, skip_unless_posix
from fault_injection import faulted
from harness import (assert_done, assert_failed, assert_no_leftovers,
                     assert_sheet, numbered_album, populate, scratch)
from traces import COMMIT_CALLS, commit_steps, traced
from unnamed_files import without_unnamed_files

ALBUM, TRACKS = numbered_album(2)
OLD = b"REM edited by hand\n"


def setUpModule():
    skip_unless_posix()


class OrderTest(unittest.TestCase):
    def check_order(self, album, sheet_dir, expected):
        populate(album, ALBUM)
        populate(sheet_dir, {"album.cue": OLD})
        result, calls = traced(album, [sheet_dir / "album.cue"], COMMIT_CALLS)
        self.assertEqual(result.lines, ["Done."])
        self.assertEqual([kind for kind, _ in commit_steps(calls, sheet_dir)],
                         expected)
        assert_sheet(self, sheet_dir / "album.cue", "Ann", None, TRACKS)
        assert_no_leftovers(self, sheet_dir, ["album.cue"])

    def test_the_sheet_lasts_before_done(self):
        require_strace()
        with self.subTest("file without a name"), scratch() as d:
            (d / "out").mkdir()
            self.check_order(d, d / "out", [
                "create", "write", "sync sheet", "link", "close", "rename",
                "sync directory", "Done."])
        with self.subTest("named temporary file"), scratch() as d, \
                without_unnamed_files() as out:
            self.check_order(d, out, [
                "create", "write", "sync sheet", "close", "rename", "sync directory",
                "Done."])


class CommitFaultTest(unittest.TestCase):
    def test_refused_files_without_a_name_fall_back_to_a_named_one(self):
        # How vfat, network file systems and older kernels refuse them.
        require_strace()
        for errno in ("EOPNOTSUPP", "EISDIR", "EINVAL"):
            for old in (None, OLD):
                layout = ALBUM if old is None else {**ALBUM, "album.cue": old}
                with self.subTest(errno=errno, old=old), faulted(
                        self, layout, ["album.cue"], "?open,openat",
                        r"O_TMPFILE", f"error={errno}") as (d, _, result, _):
                    assert_done(self, result)
                    assert_sheet(self, d / "album.cue", "Ann", None, TRACKS)
                    assert_no_leftovers(self, d, [*ALBUM, "album.cue"])

    def test_without_proc_the_file_is_linked_by_its_descriptor(self):
        # Linking by the descriptor alone needs CAP_DAC_READ_SEARCH.
        require_strace()
        if os.geteuid() != 0:
            raise unittest.SkipTest("linking by descriptor needs root")
        with faulted(self, ALBUM, ["album.cue"], "linkat", r"/proc/self/fd/",
                     "error=ENOENT") as (d, _, result, _):
            assert_done(self, result)
            assert_sheet(self, d / "album.cue", "Ann", None, TRACKS)
            assert_no_leftovers(self, d, [*ALBUM, "album.cue"])

    def test_a_directory_that_cannot_be_synced_fails_the_run(self):
        # The rename has happened: the new sheet is in place, but may not
        # survive a power cut, and the run says the write failed.
        require_strace()
        for errno in ("EIO", "ENOSPC"):
            for old in (None, OLD):
                layout = ALBUM if old is None else {**ALBUM, "album.cue": old}
                with self.subTest(errno=errno, old=old), faulted(
                        self, layout, ["album.cue"], "fsync",
                        lambda d: rf"^\d+\s+fsync\(\d+<{re.escape(str(d))}>\)",
                        f"error={errno}") as (d, _, result, _):
                    assert_failed(self, result,
                                  ["Failed to write 'album.cue'"])
                    assert_sheet(self, d / "album.cue", "Ann", None, TRACKS)
                    assert_no_leftovers(self, d, [*ALBUM, "album.cue"])


if __name__ == "__main__":
    unittest.main()
