"""Faults aimed at one call of a walk (Linux), strace acting on it while the
walk runs: a folder that vanishes once the walk has listed its parent,
whose opening is refused, whose listing breaks off, or that turns
unreadable from the walk's listing on is named once with "Failed to read
the directory.", the walk goes on past it without what lies below it, and
the run fails; a folder swapped for a link or another folder after the
walk listed it is refused as such. Helpers and expectations are
test_recursive_unreadable's and test_recursive's.
"""
import os
import re
import resource
import shutil
import unittest

from fault_conditions import (require_bare_trace, require_strace,
                              skip_unless_posix)
from fault_injection import run_delayed, run_injected
from harness import populate, scratch, snapshot, track_file
from test_recursive import (DONE, RECURSIVE, SHEET, assert_output,
                            expected_lines, wipe)
from test_recursive_limits import DEEP
from test_recursive_unreadable import LAYOUT, LISTING_FAILED, check_walk
from traces import ordinal, traced

# strace's `when=` counts a call's number in each thread alike: A holds
# enough tracks that the calls aimed at come after the last of the same
# kind that any other thread makes (a sanitized build's make some fifteen
# openings as it starts).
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


def first_call(test, d, layout, pattern):
    """Makes `layout` in `d` and finds, in a traced run of a walk with one
    job, the first opening that `pattern` matches (`{D}` standing for
    `d`): the pattern made, and the call's name and number (see aim). `d`
    is left as `layout` makes it, for the run under test."""
    populate(d, layout)
    pattern = pattern.format(D=re.escape(str(d)))
    _, calls = traced(d, AimedFaultTest.ARGS, "openat")
    first = next(i for i, (_, _, line) in enumerate(calls)
                 if re.search(pattern, line))
    wipe(d)
    populate(d, layout)
    return pattern, aim(test, calls, first)


class AimedFaultTest(unittest.TestCase):
    """Faults aimed at one call of a walk: with one job, so that the call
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

    def test_no_handle_left_is_a_shortage(self):
        # Each call of a walk and of an album's work that opens a file
        # fails once for want of handles (the open-file limit of the
        # process, or of the system): the folder's visit is tried again
        # alone, and every album gets its sheet, as with handles to spare.
        calls = [  # B/Inner's: its folder, its listing, a track, its sheet
            (r'openat\(\d+<{D}/B>, "Inner", .*O_NOFOLLOW', "EMFILE"),
            (r'openat\(\d+<{D}/B/Inner>, "\.", .*O_DIRECTORY', "EMFILE"),
            (r'openat\(\d+<{D}/B/Inner>, "1\.mpc"', "ENFILE"),
            (r'openat\(\d+<{D}/B/Inner>, "\.", .*O_TMPFILE', "EMFILE"),
        ]
        for pattern, error in calls:
            with self.subTest(pattern), scratch() as d:
                pattern, call = first_call(self, d, {**LAYOUT, **SPREAD},
                                           pattern)
                result, hit = run_injected(self, d, self.ARGS, *call,
                                           f"error={error}")
                self.assertRegex(hit, pattern)
                albums = ["A", "B", "B/Inner", "C"]
                assert_output(self, result,
                              expected_lines({a: DONE for a in albums}))
                self.assertTrue(all((d / a / SHEET).exists() for a in albums))

    def test_a_stream_under_the_sheets_name_without_a_handle(self):
        # The sheet's name holds Musepack audio (by its first bytes), and
        # the opening that would read them finds no handle left: the sheet
        # must not replace it on that account. Tried again alone, the
        # name is refused as a track file, and the audio stays.
        audio = b"MPCK" + bytes(range(256))
        layout = {"A/1.mpc": track_file(title="a", track="1"),
                  f"A/{SHEET}": audio, **SPREAD}
        with scratch() as d:
            pattern, call = first_call(
                self, d, layout,
                rf'openat\(\d+<{{D}}/A>, "{re.escape(SHEET)}", O_RDONLY')
            result, hit = run_injected(self, d, self.ARGS, *call,
                                       "error=EMFILE")
            self.assertRegex(hit, pattern)
            assert_output(self, result, expected_lines(
                {"A": [f"Not overwriting track file '{SHEET}'"]}))
            self.assertEqual((d / "A" / SHEET).read_bytes(), audio)

    def test_one_line_for_a_folder_that_turns_unreadable(self):
        # Every opening in B/Inner fails from the walk's listing on (as
        # when its permissions change once the walk opened it): the one
        # listing that would find its album and its subfolders fails. A
        # run inside it gives one line, and so does the walk; the failure
        # still counts.
        layout = {"A/1.mpc": track_file(title="a", track="1"),
                  "B/Inner/1.mpc": track_file(title="b", track="1"), **SPREAD}
        with scratch() as d:
            _, call = first_call(
                self, d, layout,
                r'openat\(\d+<{D}/B/Inner>, "\.", .*O_DIRECTORY')
            result, hit = run_injected(self, d, self.ARGS, *call,
                                       "error=EACCES", onward=True)
            self.assertRegex(hit, re.escape(str(d / "B" / "Inner")))
            assert_output(self, result, expected_lines(
                {"A": DONE, "B/Inner": [LISTING_FAILED]}))

    def test_a_limit_on_open_files_lowered_while_the_walk_runs(self):
        # Forty levels deep, the walk keeps each level's folder open for
        # the subfolder it has yet to enter (z), as an ordinary limit on
        # open files lets it. While level 30's folder a is opened, the
        # limit is lowered to 16, below what the walk holds (as an
        # administrator or a container's runtime may): that opening, and
        # what follows, fail for want of handles. They are tried again
        # alone, once the walk let go of the folders the new limit leaves
        # no room for, never reported as folders that cannot be read.
        with scratch() as d:
            start, call = first_call(
                self, d, DEEP, r'openat\(\d+<{D}(/n){{30}}>, "a", .*O_NOFOLLOW')

            def lower(_, pid):
                resource.prlimit(pid, resource.RLIMIT_NOFILE, (16, 16))
            result, hit = run_delayed(self, d, self.ARGS, *call, lower,
                                      like=start)
            self.assertRegex(hit, start)
            self.assertEqual(result.status, 0, result.lines)
            self.assertEqual(len(result.lines), 81)
            self.assertTrue(all(line.endswith(": Done.")
                                for line in result.lines), result.lines)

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
        # refuses to enter A and writes nothing there. With one job the
        # call is the opening of A; with a pool, the end of the start's
        # listing (the one worker listing it makes the same calls in every
        # run, and no other lists anything before A).
        layout = {"01.mpc": track_file(title="a", track="1"),
                  "A/1.mpc": track_file(title="b", track="1")}
        cases = [  # the call's start (all that shows while it is held), end
            ("one job", self.ARGS, "openat",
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
