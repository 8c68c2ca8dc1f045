"""Standard output that cannot be written: the run does its work all the
same, says on standard error that its messages were lost, and exits with
255, as GNU tools do; a reader that went away still ends it by SIGPIPE.

A standard stream closed at start is opened on the null device before
any file is, so that no sheet or track takes its descriptor: messages
never land in a sheet. Under Wine /dev/full and a closed descriptor reach
velumir.exe as the handle of a full disk and a missing handle.
"""
import os
import signal
import subprocess
import unittest

from harness import (BIN, FAIL, TIMEOUT, WRAPPER, assert_done,
                     numbered_album, populate, run, scratch)
from platforms import require

FULL = b"velumir: write error: No space left on device"
CLOSED = b"velumir: write error: Bad file descriptor"


def run_to(cwd, stdout, *args, close_stdout=False):
    """Runs the tool with standard output on `stdout` (a file object, or a
    descriptor), or closed; the exit status and standard error."""
    proc = subprocess.run(
        WRAPPER + [BIN, *args], cwd=cwd, env=dict(os.environ, LC_ALL="C.UTF-8"),
        stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
        timeout=TIMEOUT, preexec_fn=(lambda: os.close(1)) if close_stdout else None)
    return proc.returncode, proc.stderr.strip()


def sheets_of(directory, albums):
    return {album: (directory / album / "album.cue").read_bytes()
            for album in albums}


class LostOutputTest(unittest.TestCase):
    def check_lost(self, stdout, close_stdout, error):
        """A run, and a run over a library, whose messages are lost: each
        writes the sheets that a run with its output seen writes (no
        message in any of them), then says so and fails."""
        layout, _ = numbered_album(2)
        albums = [f"a{n:02}" for n in range(40)]
        with scratch() as seen, scratch() as lost:
            for d in (seen, lost):
                for album in albums:
                    populate(d / album, layout)
            assert_done(self, run(seen / albums[0], "album.cue"))
            alone = run_to(lost / albums[0], stdout, "album.cue",
                           close_stdout=close_stdout)
            self.assertEqual(sheets_of(lost, albums[:1]),
                             sheets_of(seen, albums[:1]))
            for d in (seen, lost):
                os.unlink(d / albums[0] / "album.cue")
            self.assertEqual(run(seen, "--recursive", "--jobs=8",
                                 "album.cue").status, 0)
            library = run_to(lost, stdout, "--recursive", "--jobs=8",
                             "album.cue", close_stdout=close_stdout)
            self.assertEqual(sheets_of(lost, albums), sheets_of(seen, albums))
            self.assertEqual((alone, library), ((FAIL, error), (FAIL, error)))

    def test_a_full_disk(self):
        with open("/dev/full", "wb") as full, scratch() as d:
            self.check_lost(full, False, FULL)
            for args in (["--help"], ["--version"], []):
                with self.subTest(args=args):
                    self.assertEqual(run_to(d, full, *args), (FAIL, FULL))

    def test_a_closed_descriptor(self):
        self.check_lost(None, True, CLOSED)
        # A run that has nothing to say loses nothing.
        with scratch() as d:
            self.assertEqual(run_to(d, None, "-f", close_stdout=True), (0, b""))

    def test_a_reader_that_went_away(self):
        require("sigpipe")
        layout, _ = numbered_album(2)
        with scratch() as d:
            populate(d, layout)
            read, write = os.pipe()
            os.close(read)
            try:
                status, error = run_to(d, write, "album.cue")
            finally:
                os.close(write)
            self.assertEqual((status, error), (-signal.SIGPIPE, b""))


if __name__ == "__main__":
    unittest.main()
