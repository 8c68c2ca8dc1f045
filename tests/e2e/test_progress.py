"""A library run on a terminal: while it goes, one line on standard error
rewritten in place, erased before any line of standard output reaches the
terminal, at the end and on Ctrl-C; at the end one summary line. Read
through a pseudo-terminal, as a person at a terminal would see it."""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

from fault_conditions import skip_unless_posix
from harness import BIN, populate, scratch, signals_at_default, track_file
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
    data, end, ended = b"", time.monotonic() + seconds, False
    while time.monotonic() < end and (wanted is None or wanted not in data):
        ready, _, _ = select.select([fd], [], [], 0 if ended else 0.1)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:  # the terminal's last writer is gone
                break
            if not chunk:
                break
            data += chunk
        elif ended:
            break
        elif process.poll() is not None and wanted is None:
            # What it wrote between the wait and its end is still to read.
            ended = True
    return data


def start(d, args, stdout, columns=80, ignored=()):
    """The run on a new terminal of `columns`, its standard output there
    ("terminal"), in a file ("file") or a pipe ("pipe"). It takes signals
    as a job in front on a terminal does, but those `ignored`, as a job
    that a script put in the background does."""
    def child():
        signals_at_default()
        for number in ignored:
            signal.signal(number, signal.SIG_IGN)

    main, other = pty.openpty()
    fcntl.ioctl(main, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    out = {"terminal": other, "file": tempfile.TemporaryFile(), "pipe": subprocess.PIPE}[stdout]
    process = subprocess.Popen(
        [BIN, *args], cwd=d, stdin=subprocess.DEVNULL, stderr=other, stdout=out,
        env={**os.environ, "LC_ALL": "C.UTF-8"}, process_group=0, preexec_fn=child)
    os.close(other)
    return main, process, out


def output_of(process, out):
    """What the run wrote to a file or a pipe."""
    if out is subprocess.PIPE:
        return process.stdout.read()
    if hasattr(out, "seek"):
        out.seek(0)
        return out.read()
    return b""


class ProgressTest(unittest.TestCase):
    def test_progress_and_summary_on_a_terminal(self):
        for stdout in ("file", "terminal", "pipe"):
            for args in (["-r", SHEET], ["-rn", SHEET], ["-rq", SHEET]):
                with self.subTest(args=args, stdout=stdout), scratch() as d:
                    populate(d, PORTABLE)
                    plain = subprocess.run([BIN, *args], cwd=d, capture_output=True)
                    main, process, out = start(d, args, stdout)
                    data = read_until(main, process)
                    written = output_of(process, out)
                    process.wait()
                    os.close(main)
                    self.assertEqual(process.returncode, plain.returncode)
                    shown = screen(data)
                    if "-rq" in args:
                        # Quiet: the failures alone, no progress, no summary.
                        self.assertNotIn(PROGRESS.encode(), data)
                        continue
                    # A line drawn in place, but where standard output is
                    # a pipe, whose reader may write to the same terminal.
                    # (The terminal itself ends each line with CR LF.)
                    self.assertEqual(re.search(rb"\r(?!\n)", data) is not None, stdout != "pipe")
                    self.assertRegex(shown[-2] + "\n", SUMMARY)
                    self.assertEqual(shown[-1], "")
                    # No drawn line wider than the terminal less three
                    # columns (room for an echoed ^C).
                    self.assertTrue(all(len(line) <= 77 for line in shown), shown)
                    # Standard output as off a terminal, byte for byte; on
                    # the terminal, each of its lines whole, none mixed
                    # with a progress line.
                    lines = shown[:-2] if stdout == "terminal" else written.decode().splitlines()
                    self.assertEqual(lines, plain.stdout.decode().splitlines())

    def stopped_run(self, columns, stop, ignored=()):
        """A long run on a terminal of `columns`, started with the signals
        `ignored`, stopped by `stop` once its progress line shows; what the
        terminal got, and the run."""
        with scratch() as d:
            populate(d, {f"{n:04}/1.mpc": track_file(title="T", track="1")
                         for n in range(3000)})
            main, process, _ = start(d, ["-r", "-j1", SHEET], "file", columns, ignored)
            data = read_until(main, process, PROGRESS.encode())
            if process.poll() is not None:
                self.skipTest("the run ended before it could be stopped")
            data = stop(main, process, data)
            os.close(main)
            return data, process

    def test_a_stop_leaves_no_half_line(self):
        # Only progress lines reach the terminal, and the stop erases the
        # last of them: Ctrl-C, also with the terminal narrowed meanwhile,
        # and Ctrl-Z, after which the run goes on and ends as ever. A run
        # started ignoring Ctrl-C (a script's job in the background) keeps
        # ignoring it, and ends as ever too.
        def to_end(main, process, data, status):
            data += read_until(main, process)
            process.wait()
            self.assertEqual(process.returncode, status)
            return data

        def interrupt(main, process, data):
            os.killpg(process.pid, signal.SIGINT)
            return to_end(main, process, data, -signal.SIGINT)

        def narrow_then_interrupt(main, process, data):
            fcntl.ioctl(main, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 20, 0, 0))
            time.sleep(0.6)
            later = read_until(main, process, b"\r", seconds=2)
            later = later[later.find(b"\r"):]  # from the first line drawn at the new width
            self.assertTrue(all(len(part) <= 20 for part in later.split(b"\r")[1:-1]), later)
            return interrupt(main, process, data + later)

        def suspend(main, process, data):
            os.killpg(process.pid, signal.SIGTSTP)
            time.sleep(0.5)
            data += read_until(main, process, seconds=1)
            # Stopped: the line is erased.
            self.assertEqual([line for line in screen(data) if line.strip()], [])
            os.killpg(process.pid, signal.SIGCONT)
            return to_end(main, process, data, 0)

        def ignored_interrupt(main, process, data):
            os.killpg(process.pid, signal.SIGINT)
            return to_end(main, process, data, 0)

        for columns, stop, ignored in ((80, interrupt, ()), (30, interrupt, ()), (80, narrow_then_interrupt, ()),
                                       (80, suspend, ()), (80, ignored_interrupt, (signal.SIGINT,))):
            with self.subTest(columns=columns, stop=stop.__name__):
                data, _ = self.stopped_run(columns, stop, ignored)
                self.assertIn(PROGRESS.encode(), data)
                lines = [line for line in screen(data) if line.strip()]
                if stop in (suspend, ignored_interrupt):  # gone on to its end and its summary
                    self.assertEqual(len(lines), 1, lines)
                    self.assertRegex(lines[0] + "\n", SUMMARY)
                elif stop is interrupt:
                    # (A terminal made narrower keeps what stood beyond its
                    # new width, or wraps it: no program can erase that.)
                    self.assertEqual(lines, [])


if __name__ == "__main__":
    unittest.main()
