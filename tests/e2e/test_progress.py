"""A library run on a terminal: while it goes, one line on standard error
rewritten in place, erased before any line of standard output reaches the
terminal, at the end and on Ctrl-C; at the end one summary line. Read
through a pseudo-terminal, as a person at a terminal would see it."""
import os
import pty
import select
import signal
import subprocess
import time
import unittest

from fault_conditions import skip_unless_posix
from harness import BIN, populate, scratch, track_file
from test_recursive import PORTABLE, SHEET
from test_run_options import SUMMARY

PROGRESS = "folders"  # in every progress line, and in no album's


def setUpModule():
    skip_unless_posix()


def screen(data):
    """The lines a terminal shows for `data`: a carriage return goes back
    to the line's start, and what follows overwrites what stood there."""
    lines, line, column = [], [], 0
    for char in data.decode(errors="replace"):
        if char == "\n":
            lines.append("".join(line).rstrip())
            line, column = [], 0
        elif char == "\r":
            column = 0
        else:
            line[column:column + 1] = [char]
            column += 1
    return lines + ["".join(line).rstrip()]


def read_until(fd, process, wanted=None, seconds=60):
    """What the terminal got until `wanted` appears in it, or until the
    process ended and nothing more comes."""
    data, end = b"", time.monotonic() + seconds
    while time.monotonic() < end and (wanted is None or wanted not in data):
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:  # the terminal's last writer is gone
                break
            if not chunk:
                break
            data += chunk
        elif process.poll() is not None and wanted is None:
            break
    return data


def start(d, args, stdout_on_terminal):
    main, other = pty.openpty()
    process = subprocess.Popen(
        [BIN, *args], cwd=d, stdin=subprocess.DEVNULL, stderr=other,
        stdout=other if stdout_on_terminal else subprocess.PIPE,
        env={**os.environ, "LC_ALL": "C.UTF-8"})
    os.close(other)
    return main, process


class ProgressTest(unittest.TestCase):
    def test_progress_and_summary_on_a_terminal(self):
        for stdout_on_terminal in (False, True):
            for args in (["-r", SHEET], ["-rn", SHEET], ["-rq", SHEET]):
                with self.subTest(args=args, stdout_on_terminal=stdout_on_terminal), scratch() as d:
                    populate(d, PORTABLE)
                    plain = subprocess.run([BIN, *args], cwd=d, capture_output=True)
                    main, process = start(d, args, stdout_on_terminal)
                    data = read_until(main, process)
                    out = b"" if stdout_on_terminal else process.stdout.read()
                    process.wait()
                    os.close(main)
                    self.assertEqual(process.returncode, plain.returncode)
                    shown = screen(data)
                    if "-rq" in args:
                        # Quiet: the failures alone, no progress, no summary.
                        self.assertNotIn(PROGRESS.encode(), data)
                        continue
                    self.assertIn(b"\r", data)  # a line drawn in place
                    self.assertRegex(shown[-2] + "\n", SUMMARY)
                    self.assertEqual(shown[-1], "")
                    # Standard output as off a terminal, byte for byte; on
                    # the terminal, each of its lines whole, none mixed
                    # with a progress line.
                    lines = shown[:-2] if stdout_on_terminal else out.decode().splitlines()
                    self.assertEqual(lines, plain.stdout.decode().splitlines())

    def test_ctrl_c_leaves_no_half_line(self):
        with scratch() as d:
            populate(d, {f"{n:04}/1.mpc": track_file(title="T", track="1")
                         for n in range(3000)})
            main, process = start(d, ["-r", "-j1", SHEET], False)
            data = read_until(main, process, PROGRESS.encode())
            process.send_signal(signal.SIGINT)
            data += read_until(main, process)
            process.wait()
            os.close(main)
            if process.returncode == 0:
                self.skipTest("the run ended before it could be stopped")
            self.assertEqual(process.returncode, -signal.SIGINT)
            # Only progress lines reached the terminal, and the stop
            # erased the last of them.
            self.assertIn(PROGRESS.encode(), data)
            self.assertEqual([line for line in screen(data) if line], [])


if __name__ == "__main__":
    unittest.main()
