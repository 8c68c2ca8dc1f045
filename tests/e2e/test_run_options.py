"""The options of a run beyond its sheets: --dry-run says what a run would
do and changes nothing; --quiet prints only what went wrong; --summary
ends with one line on standard error; -C runs as if started in a folder.
Each is checked against what the plain run does."""
import contextlib
import os
import re
import subprocess
import unittest

from harness import (FAIL, WRAPPER, populate, run, scratch, snapshot,
                     track_file)
from platforms import shown_path
from test_recursive import PORTABLE, PORTABLE_ALBUMS, SHEET

# The albums that change between the first run and the dry run: a track
# retagged, a sheet removed, a sheet changed by hand.
RETAGGED = "Ann - Road Songs"
UNSHEETED = "Old"
EDITED = "a cappella"
SUMMARY = re.compile(r"^(\d+) folders?(?: \((\d+) unreadable\))?, (\d+) albums?: "
                     r"(\d+) (written|would be written), (\d+) unchanged, "
                     r"(\d+) failed, in \d+\.\d s\r?\n$")


def summary_of(result):
    """The run's summary line, the last on standard error (Wine may say
    something of its own before it)."""
    lines = result.stderr.decode(errors="replace").splitlines(keepends=True)
    return SUMMARY.match(lines[-1] if lines else "")


@contextlib.contextmanager
def read_only(folder):
    """`folder` made read-only: by its permissions, or for root by a
    read-only bind mount of itself."""
    if os.geteuid() != 0:
        os.chmod(folder, 0o555)
        try:
            yield
        finally:
            os.chmod(folder, 0o755)
        return
    if subprocess.run(["mount", "--bind", folder, folder], capture_output=True).returncode != 0:
        raise unittest.SkipTest("this machine does not let root bind-mount a folder")
    try:
        subprocess.run(["mount", "-o", "remount,bind,ro", folder], check=True, capture_output=True)
        yield
    finally:
        subprocess.run(["umount", folder], capture_output=True)


def times(d):
    """Every entry below `d` with its modification and change times, which
    a run that changes nothing leaves as they were."""
    found = {}
    for root, dirs, files in os.walk(d):
        for name in dirs + files:
            info = os.lstat(os.path.join(root, name))
            found[os.path.relpath(os.path.join(root, name), d)] = (
                info.st_mtime_ns, info.st_ctime_ns, info.st_ino)
    return found


def by_album(lines):
    """A walk's lines, by the album's path they start with."""
    found = {}
    for line in lines:
        album, message = line.split(": ", 1)
        found.setdefault(album, []).append(message)
    return found


def change_library(d):
    """Three albums made to differ from their sheets."""
    retagged = next(p for p in PORTABLE if p.startswith(RETAGGED + "/")
                    and p.count("/") == 1 and p.endswith(".mpc"))
    (d / retagged).write_bytes(track_file(title="Again", artist="Ann",
                                          album="Road Songs", track="1"))
    (d / UNSHEETED / SHEET).unlink()
    with open(d / EDITED / SHEET, "ab") as sheet:
        sheet.write(b"REM by hand\n")
    return {shown_path(a) for a in (RETAGGED, UNSHEETED, EDITED)}


class DryRunTest(unittest.TestCase):
    def test_a_dry_run_says_what_the_run_then_does(self):
        with scratch() as d:
            populate(d, PORTABLE)
            run(d, "--recursive", SHEET)
            changed = change_library(d)
            before, before_times = snapshot(d), times(d)
            dry = run(d, "--recursive", "--dry-run", SHEET)
            # Nothing created, written, renamed or removed; no time moved.
            self.assertEqual(snapshot(d), before)
            self.assertEqual(times(d), before_times)
            real = run(d, "--recursive", SHEET)
            self.assertEqual(dry.status, real.status)
            previews, results = by_album(dry.lines), by_album(real.lines)
            self.assertEqual(previews.keys(), results.keys())
            rewritten = {shown_path(os.path.dirname(p)) for p in before_times
                         if p.endswith(SHEET) and times(d).get(p) != before_times[p]}
            rewritten |= {shown_path(os.path.dirname(p)) for p in times(d)
                          if p.endswith(SHEET) and p not in before_times}
            for album, preview in previews.items():
                with self.subTest(album=album):
                    if results[album] != ["Done."]:
                        self.assertEqual(preview, results[album])
                    elif album in rewritten:
                        self.assertEqual(preview, [f"Would write '{SHEET}'"])
                    else:
                        self.assertEqual(preview, [f"Up to date: '{SHEET}'"])
            self.assertEqual(rewritten, changed)

    def test_a_dry_run_reports_what_cannot_be_created(self):
        # A folder without write permission, and (as root, whom permissions
        # do not stop) a read-only mount: the dry run says what the run says.
        if os.name != "posix" or WRAPPER:
            self.skipTest("permissions and mounts are the system's own here")
        with scratch() as d:
            album = d / "album"
            populate(album, {"a.mpc": track_file(title="A", track="1")})
            with read_only(album):
                before = snapshot(d)
                for args in ([SHEET], ["--pattern", "{album|x}.cue"]):
                    with self.subTest(args=args):
                        dry = run(album, "-n", *args)
                        self.assertEqual(dry.lines, run(album, *args).lines)
                        self.assertEqual(dry.lines[0][:len("Failed to create")], "Failed to create")
                        self.assertEqual(dry.status, FAIL)
                self.assertEqual(snapshot(d), before)

    def test_named_by_pattern(self):
        with scratch() as d:
            populate(d, {"a.mpc": track_file(title="A", album="Blue", track="1")})
            self.assertEqual(run(d, "-n", "--pattern", "{album}.cue").lines,
                             ["Would write 'Blue.cue'"])
            self.assertEqual(os.listdir(d), ["a.mpc"])
            run(d, "--pattern", "{album}.cue")
            self.assertEqual(run(d, "-n", "--pattern", "{album}.cue").lines,
                             ["Up to date: 'Blue.cue'"])


class QuietAndSummaryTest(unittest.TestCase):
    def test_quiet_prints_only_what_went_wrong(self):
        for args in ([], ["--dry-run"]):
            with self.subTest(args=args), scratch() as d:
                populate(d, PORTABLE)
                loud = run(d, "-r", *args, SHEET)
                for path in list(d.rglob(SHEET)):
                    path.unlink()
                quiet = run(d, "-rq", *args, SHEET)
                self.assertEqual(quiet.status, loud.status)
                self.assertEqual(quiet.lines, [line for line in loud.lines
                                               if not line.endswith(("Done.", "'" + SHEET + "'"))])
                self.assertEqual(len(quiet.lines), sum(len(m) for a, m in PORTABLE_ALBUMS.items()
                                                       if m != ["Done."]))
                if not WRAPPER:
                    self.assertEqual(quiet.stderr, b"")

    def test_summary_counts_the_run(self):
        with scratch() as d:
            populate(d, PORTABLE)
            plain = run(d, "-r", SHEET)
            first = run(d, "-r", "--summary", SHEET)
            self.assertEqual(first.lines, plain.lines)
            folders = sum(1 for _ in d.rglob("*") if _.is_dir()) + 1
            failed = sum(1 for m in PORTABLE_ALBUMS.values() if m != ["Done."])
            albums = len(PORTABLE_ALBUMS)
            count = summary_of(first)
            self.assertIsNotNone(count, first.stderr)
            self.assertEqual(count.groups()[:5], (str(folders), None, str(albums),
                                                  "0", "written"))
            self.assertEqual(count.groups()[5:], (str(albums - failed), str(failed)))
            changed = change_library(d)
            for args, word, written in ((["-n"], "would be written", len(changed)),
                                        ([], "written", len(changed)),
                                        ([], "written", 0)):
                count = summary_of(run(d, "-rq", "--summary", *args, SHEET))
                self.assertEqual(count.group(4, 5, 7), (str(written), word, str(failed)))
            one = summary_of(run(d / RETAGGED, "--summary", SHEET))
            self.assertEqual(one.group(0)[:45], "1 folder, 1 album: 0 written, 1 unchanged, 0 ")


class DirectoryOptionTest(unittest.TestCase):
    def test_as_if_started_there(self):
        # Messages, FILE lines and {folder} as a run started inside gives.
        for args in (["-r", SHEET], ["-f", SHEET], ["-r", "-f", "--pattern", "{folder}.cue"]):
            with self.subTest(args=args), scratch() as d:
                inside, there = d / "inside", d / "there"
                populate(inside, PORTABLE)
                populate(there, PORTABLE)
                start = RETAGGED if "-r" not in args else "."
                expected = run(inside / start, *args)
                # Each -C from the one before, as make and tar take them.
                moved = run(d, "-C", "there", f"--directory={start}", *args)
                self.assertEqual((moved.status, moved.lines), (expected.status, expected.lines))
                for path in sorted(inside.rglob("*.cue")):
                    twin = there / path.relative_to(inside)
                    self.assertEqual(twin.read_bytes(), path.read_bytes().replace(
                        b"/inside/", b"/there/").replace(b"\\inside\\", b"\\there\\"))

    def test_a_folder_that_cannot_be_entered(self):
        with scratch() as d:
            populate(d, {"a.mpc": track_file(title="A", track="1"), "file": b""})
            before = snapshot(d)
            for folder in ("missing", "file"):
                with self.subTest(folder=folder):
                    result = run(d, "-C", folder, "-r", SHEET)
                    self.assertEqual(result.status, FAIL)
                    self.assertEqual(len(result.lines), 1)
                    self.assertTrue(result.lines[0].startswith(
                        f"Failed to enter the directory '{folder}': "), result.lines)
            self.assertEqual(snapshot(d), before)


if __name__ == "__main__":
    unittest.main()
