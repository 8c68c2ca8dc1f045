"""An MPD of the tests' own, run from a scratch directory and asked through
its protocol on a Unix socket."""
import os
import pathlib
import socket
import subprocess
import tempfile
import time

TIMEOUT = 30  # seconds; only guards against a hanging reader
# MPD drops a client idle for a minute (its default), and under valgrind on
# a loaded machine the runs between two questions have taken longer; the
# one connection of a test's reader is kept for an hour instead.

_MPD_CONFIG = """\
music_directory "{root}/music"
db_file "{root}/database"
state_file "{root}/state"
log_file "{root}/log"
bind_to_address "{root}/socket"
zeroconf_enabled "no"
connection_timeout "3600"
audio_output {{
  type "null"
  name "null"
}}
playlist_plugin {{
  name "cue"
  enabled "true"
  as_directory "yes"
}}
"""


def _quote(word):
    word = os.fsencode(word)
    return b'"' + word.replace(b"\\", b"\\\\").replace(b'"', b'\\"') + b'"'


class MpdDaemon:
    """An MPD of the tests' own, in a scratch directory: its database, state
    and log, the socket it listens on, and `music`, the music directory that
    the albums it reads must lie in. Use it as a context manager: started
    on entry, stopped on exit."""

    def __enter__(self):
        self._scratch = tempfile.TemporaryDirectory(prefix="velumir-mpd-")
        root = pathlib.Path(os.path.realpath(self._scratch.name))
        self.music = root / "music"
        self.music.mkdir()
        (root / "mpd.conf").write_text(_MPD_CONFIG.format(root=root))
        self._process = subprocess.Popen(
            ["mpd", "--no-daemon", str(root / "mpd.conf")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self._log = root / "log"
        self._socket = self._connect(root / "socket")
        self._replies = self._socket.makefile("rb")
        if not self._replies.readline().startswith(b"OK MPD "):
            raise AssertionError("MPD did not greet")
        return self

    def __exit__(self, *_):
        self._replies.close()
        self._socket.close()
        self._process.terminate()
        self._process.wait(timeout=TIMEOUT)
        self._scratch.cleanup()

    def _connect(self, path):
        deadline = time.monotonic() + TIMEOUT
        while True:
            connection = socket.socket(socket.AF_UNIX)
            try:
                connection.connect(str(path))
                return connection
            except OSError:
                connection.close()
                if (self._process.poll() is not None
                        or time.monotonic() > deadline):
                    raise AssertionError("MPD did not start: "
                                         + self._log.read_text(errors="replace"))
                time.sleep(0.05)

    def command(self, *words):
        """The (key, value) pairs MPD answers, or None for an error (ACK)."""
        self._socket.sendall(b" ".join([os.fsencode(words[0]),
                                        *map(_quote, words[1:])]) + b"\n")
        pairs = []
        for line in iter(self._replies.readline, b""):
            if line == b"OK\n":
                return pairs
            if line.startswith(b"ACK "):
                return None
            key, _, value = line.rstrip(b"\n").partition(b": ")
            pairs.append((key.decode().lower(), value))
        raise AssertionError("MPD closed the connection")

    def update(self, directory):
        """Scans `directory` into the database and waits until it is in."""
        self.command("update", directory)
        deadline = time.monotonic() + TIMEOUT
        while any(key == "updating_db" for key, _ in self.command("status")):
            if time.monotonic() > deadline:
                raise AssertionError(f"MPD did not finish scanning {directory}")
            time.sleep(0.02)
