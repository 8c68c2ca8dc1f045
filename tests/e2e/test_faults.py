"""Failures of the system under the tool: calls that fail, files that change
between the listing and the reading, and memory that runs out. Each failure
prints its one message and leaves the directory as it was."""
import os
import re
import resource
import struct
import unittest

from fault_conditions import (require_address_limit, require_strace,
                              skip_unless_posix)
from fault_injection import faulted, run_injected
from harness import (FILLER, Track, ape_item, assert_done, assert_failed,
                     assert_no_leftovers, assert_sheet, populate, run,
                     scratch, snapshot, track_file)

ALBUM = {
    "01.mpc": track_file(title="One", artist="Ann", track="1"),
    "02.mpc": track_file(title="Two", artist="Ann", track="2"),
}
TRACKS = [Track("01.mpc", "One", "Ann"), Track("02.mpc", "Two", "Ann")]
# Long titles make a sheet of several 64 KiB steps, so it is written in
# pieces.
LARGE = {f"{n:03}.mpc": track_file(title="t" * 700, track=str(n))
         for n in range(1, 121)}
OLD = b"REM edited by hand\n"

# A strace line of a call on the sheet in the making: a file without a name
# (where the file system takes one), or the hidden temporary file.
ON_SHEET = r"\(\d+<[^>]*/(?:#\d+>\(deleted\)|\.velumir-\w{6}>)"
# The call that creates it.
CREATES_SHEET = r'O_TMPFILE|"(?:\./)?\.velumir-'
RENAMES = "?rename,?renameat,?renameat2"
OPENS = "?open,openat"
STATS = "?fstat,?newfstatat,?statx"
WRITE_FAILED = "Failed to write 'album.cue'"
LISTING_FAILED = "Failed to read the directory."


def setUpModule():
    skip_unless_posix()


class FailingCallTest(unittest.TestCase):
    def test_failing_calls(self):
        # (label, album, calls, the call's strace line, nth match, errno,
        # message)
        cases = [
            ("sheet write: disk full", ALBUM, "write", ON_SHEET, 1, "ENOSPC",
             WRITE_FAILED),
            ("sheet write: quota", ALBUM, "write", ON_SHEET, 1, "EDQUOT",
             WRITE_FAILED),
            ("sheet write: disk full half-way", LARGE, "write", ON_SHEET, 2,
             "ENOSPC", WRITE_FAILED),
            ("sheet fsync", ALBUM, "fsync", ON_SHEET, 1, "EIO", WRITE_FAILED),
            ("sheet close", ALBUM, "close", ON_SHEET, 1, "EIO", WRITE_FAILED),
            ("rename across devices", ALBUM, RENAMES, r"\.velumir-", 1,
             "EXDEV", WRITE_FAILED),
            ("rename refused", ALBUM, RENAMES, r"\.velumir-", 1, "EACCES",
             WRITE_FAILED),
            ("link of the finished sheet", ALBUM, "linkat", r"\.velumir-", 1,
             "EIO", WRITE_FAILED),
            ("temporary sheet refused", ALBUM, OPENS, CREATES_SHEET, 1,
             "EACCES", "Failed to create 'album.cue'"),
            ("temporary sheet: no descriptor left", ALBUM, OPENS,
             CREATES_SHEET, 1, "EMFILE", "Failed to create 'album.cue'"),
            ("temporary sheet: disk full", ALBUM, OPENS, CREATES_SHEET, 1,
             "ENOSPC", "Failed to create 'album.cue'"),
            ("listed file vanished", ALBUM, OPENS, r'"02\.mpc"', 1, "ENOENT",
             "Failed to open '02.mpc'"),
            ("listed file refused", ALBUM, OPENS, r'"02\.mpc"', 1, "EACCES",
             "Failed to open '02.mpc'"),
            ("listed file: no descriptor left", ALBUM, OPENS, r'"02\.mpc"', 1,
             "EMFILE", "Failed to open '02.mpc'"),
            ("status of an open file", ALBUM, STATS, r"\(\d+<[^>]*/02\.mpc>",
             1, "EIO", "Failed to open '02.mpc'"),
            ("reading a file's end", ALBUM, "pread64", r"/02\.mpc>", 1, "EIO",
             "Failed to read tags from '02.mpc'"),
            # A directory that cannot be listed at all, or whose listing
            # breaks off, says nothing of what the album holds.
            ("directory refused", ALBUM, OPENS, r'"\.", O_RDONLY', 1,
             "EACCES", LISTING_FAILED),
            ("listing breaks off", ALBUM, "getdents64", r"getdents64", 1,
             "EIO", LISTING_FAILED),
        ]
        require_strace()
        for label, album, calls, line, nth, errno, message in cases:
            for old in (None, OLD):
                layout = album if old is None else {**album, "album.cue": old}
                with self.subTest(label, errno=errno, old=old), faulted(
                        self, layout, ["album.cue"], calls, line,
                        f"error={errno}", nth) as (d, before, result, _):
                    assert_failed(self, result, [message])
                    self.assertEqual(snapshot(d), before)

    def test_a_failed_write_does_not_stop_the_next_name(self):
        require_strace()
        with faulted(self, ALBUM, ["a.cue", "b.cue"], "write", ON_SHEET,
                     "error=ENOSPC") as (d, _, result, _):
            assert_failed(self, result, ["Failed to write 'a.cue'", "Done."])
            assert_sheet(self, d / "b.cue", "Ann", None, TRACKS)
            assert_no_leftovers(self, d, [*ALBUM, "b.cue"])

    def test_a_listing_that_fails_part_way_writes_no_sheet(self):
        # The directory is read in chunks, and the second read fails. The
        # tracks are numbered in the order the directory lists its files,
        # so the first chunk alone holds tracks 1 to k: what was read looks
        # like a whole album, yet it is only part of this one.
        require_strace()
        names = {f"{n:04}.mpc" for n in range(1, 3001)}
        with scratch() as d:
            populate(d, {"album.cue": OLD, **dict.fromkeys(names, b"")})
            listed = [entry.name for entry in os.scandir(d)
                      if entry.name in names]
            populate(d, {name: track_file(title=name, track=str(n))
                         for n, name in enumerate(listed, 1)})
            before = snapshot(d)
            result, _ = run_injected(self, d, ["album.cue"], "getdents64", 2,
                                     "error=EIO")
            assert_failed(self, result, [LISTING_FAILED])
            self.assertEqual(snapshot(d), before)


class ChangedAfterListingTest(unittest.TestCase):
    """The tool is stopped between two of its calls while a file changes."""

    def test_changes_between_listing_and_reading(self):
        def replace(make):
            def change(d):
                os.unlink(d / "03.mpc")
                make(d / "03.mpc")
            return change

        def shorten(size):
            return lambda d: os.truncate(d / "03.mpc", size)
        third = track_file(title="Three", artist="Ann", track="3")
        new = track_file(title="New", artist="Ann", track="3")
        opened = "Failed to open '03.mpc'"
        unreadable = "Failed to read tags from '03.mpc'"
        # The listing ends with closing the directory; the file is opened,
        # then its status taken, then its end read.
        def listed(d):
            return rf"close\(\d+<{re.escape(str(d))}>\)"
        examined = r"\(\d+<[^>]*/03\.mpc>"
        cases = [
            ("vanished", "close", listed, lambda d: os.unlink(d / "03.mpc"),
             opened),
            ("became a named pipe", "close", listed, replace(os.mkfifo),
             opened),
            ("became a directory", "close", listed, replace(os.mkdir), opened),
            ("became a dangling link", "close", listed,
             replace(lambda p: os.symlink("gone.mpc", p)), opened),
            ("emptied", "close", listed, shorten(0), unreadable),
            ("emptied once open", STATS, examined, shorten(0), unreadable),
            ("cut short once open", STATS, examined, shorten(len(third) - 16),
             unreadable),
            ("rewritten", "close", listed,
             lambda d: (d / "03.mpc").write_bytes(new), None),
        ]
        require_strace()
        layout = {**ALBUM, "03.mpc": third, "album.cue": OLD}
        for label, calls, line, change, message in cases:
            with self.subTest(label), faulted(
                    self, layout, ["album.cue"], calls, line,
                    "signal=SIGSTOP", change=change) as (
                        d, _, result, _):
                if message is None:
                    assert_done(self, result)
                    assert_sheet(self, d / "album.cue", "Ann", None,
                                 TRACKS + [Track("03.mpc", "New", "Ann")])
                else:
                    assert_failed(self, result, [message])
                    self.assertEqual((d / "album.cue").read_bytes(), OLD)
                names = set(layout) - ({"03.mpc"} if label == "vanished"
                                       else set())
                assert_no_leftovers(self, d, names)


MiB = 1 << 20
ADDRESS_LIMIT = 128 * MiB
CLAIM = 300 * MiB  # far beyond the limit


def footer(size, count):
    return (b"APETAGEX" + struct.pack("<4I", 2000, size, count, 0)
            + bytes(8))


def sparse_tag(items, hole, count, tail=b""):
    """Bytes of a file whose APE tag holds `items`, then `tail` (an item's
    header and key), then `hole` bytes of zeros that the file system need
    not store; returned as (head, hole, end)."""
    body = b"".join(ape_item(*item) for item in items) + tail
    return FILLER + body, hole, footer(len(body) + hole + 32, count)


def write_sparse(path, head, hole, end):
    with open(path, "wb") as out:
        out.write(head)
        out.seek(hole, os.SEEK_CUR)
        out.write(end)


class MemoryTest(unittest.TestCase):
    def test_tags_that_claim_more_memory_than_there_is(self):
        track = ("Track", "1")
        title = ("Title", "x")

        def value_of(size):  # a Title item whose value is `size` zeros
            return struct.pack("<2I", size, 0) + b"Title\0"

        def stored_text(size):  # a Title item of `size` letters, all stored
            body = ape_item(*track) + value_of(size) + b"x" * size
            return FILLER + body, 0, footer(len(body) + 32, 2)
        # (label, file parts, the title read or an error)
        cases = [
            # Holding the value takes memory that is not there.
            ("text value beyond the limit",
             stored_text(ADDRESS_LIMIT + 8 * MiB), False),
            # Only the text before the first NUL is kept, and a value is
            # read no further: 300 MiB of zeros hold an empty text.
            ("text value of 300 MiB of zeros",
             sparse_tag([track], CLAIM, 2, value_of(CLAIM)), ""),
            # The items are read where they lie: the rest of a vast region
            # is never loaded, whether the walk stops at the item count...
            ("300 MiB region after its items",
             sparse_tag([track, title], CLAIM, 2), "x"),
            # ... or walks the zeros as empty items up to the footer.
            ("300 MiB region walked to its end",
             sparse_tag([track, title], CLAIM, 0xFFFFFFFF), "x"),
            # No signed 32-bit count holds this size: the item is no text.
            ("value beyond 2 GiB",
             sparse_tag([track], 0x90000000, 2, value_of(0x90000000)), None),
        ]
        require_address_limit()
        for label, parts, title_read in cases:
            with self.subTest(label), scratch() as d:
                write_sparse(d / "x.mpc", *parts)
                self.check(d, title_read)

    def test_more_items_than_memory_would_hold(self):
        # 40 MiB of one-letter items: a few million, more than the limit
        # holds if each were kept with its key and value. A key no sheet
        # reads is passed over, and of a key repeated only the last item
        # is read: the sheet is written.
        require_address_limit()
        for key, title in (("a", None), ("Title", "b")):
            item = ape_item(key, "b")
            count = 40 * MiB // len(item)
            body = ape_item("Track", "1") + item * count
            with self.subTest(key), scratch() as d:
                populate(d, {"x.mpc": FILLER + body
                             + footer(len(body) + 32, count + 1)})
                self.check(d, title)

    def check(self, d, title):
        """Under the limit the run fails cleanly, out of memory, which is
        no fault of the file's (title False), or writes the sheet with
        this title. (The sparse file is not read back: it
        would be gigabytes of zeros.)"""
        def limit():
            resource.setrlimit(resource.RLIMIT_AS,
                               (ADDRESS_LIMIT, ADDRESS_LIMIT))
        result = run(d, "album.cue", setup=limit)
        if title is False:
            assert_failed(self, result, ["Memory allocation failed."])
            assert_no_leftovers(self, d, ["x.mpc"])
        else:
            assert_done(self, result)
            assert_sheet(self, d / "album.cue", None, None,
                         [Track("x.mpc", title)])


if __name__ == "__main__":
    unittest.main()
