"""A Wine prefix of a test's own, made afresh, with its own wineserver: the
programs it runs, the registry keys read back through `reg query`, and what
an installation may touch, taken as a whole to compare before and after."""

import os
import pathlib
import shutil
import subprocess
import time

from support import check, fail

TIMEOUT = 300  # seconds; only guards against a hanging run
QUERY_TRIES = 3

# The registry keys an installation for the current user (HKCU) or for all
# users (HKLM) writes to, each read with everything below it.
WATCHED_KEYS = [
    r"HKCU\Environment",
    r"HKCU\Software\Classes",
    r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall",
    r"HKLM\Software\Classes\Directory",
    r"HKLM\Software\Classes\Drive",
    r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall",
    r"HKLM\System\CurrentControlSet\Control\Session Manager\Environment",
]


class Prefix:
    def __init__(self, wine, directory):
        self.wine = wine
        self.directory = pathlib.Path(directory).resolve()
        server = pathlib.Path(wine).with_name("wineserver")
        self.server = str(server) if server.exists() else "wineserver"
        self.env = dict(os.environ, WINEPREFIX=str(self.directory), WINEDEBUG="-all",
                        LC_ALL="C.UTF-8", WINEDLLOVERRIDES="mscoree,mshtml=")

    def make(self):
        """A new prefix; no Mono or Gecko, whose installers would ask."""
        self.stop()
        shutil.rmtree(self.directory, ignore_errors=True)
        self.directory.mkdir(parents=True)
        # One server for the whole test, which makes each start quick. It
        # and the session's services outlive the commands that start them,
        # so they get no pipe that would be waited on.
        subprocess.run([self.server, "-p"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log = self.directory / "wineboot.log"
        with open(log, "wb") as out:
            done = subprocess.run([self.wine, "wineboot", "-i"], env=self.env, timeout=TIMEOUT,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=out)
        check(done.returncode == 0, f"wineboot failed:\n{log.read_text(errors='replace')}")

    def stop(self):
        if self.directory.exists():
            subprocess.run([self.server, "-k"], env=self.env, capture_output=True)

    def wait_until(self, done, what):
        """Waits for `done()` to hold, as for an uninstaller that goes on
        in a copy of itself after the one started has ended."""
        for _ in range(TIMEOUT * 10):
            if done():
                return
            time.sleep(0.1)
        fail(f"waited in vain for {what}")

    def command_lines(self):
        """The command lines of the programs running in the prefix: Wine
        shows each program's Windows command line as its Linux one."""
        lines = []
        for process in pathlib.Path("/proc").iterdir():
            try:
                environment = (process / "environ").read_bytes().split(b"\0")
                if f"WINEPREFIX={self.directory}".encode() in environment:
                    lines.append((process / "cmdline").read_bytes().replace(b"\0", b" ").decode(
                        errors="replace"))
            except OSError:  # not a process, or one that has ended
                continue
        return lines

    def run(self, *args, env=None, stdin=b"", cwd=None, checked=True):
        """Runs a program in the prefix; returns (status, stdout bytes)."""
        done = subprocess.run([self.wine, *args], env={**self.env, **(env or {})}, input=stdin,
                              cwd=cwd,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
        if checked and done.returncode != 0:
            fail(f"wine {' '.join(args)} exited with {done.returncode}\n"
                 f"{done.stdout.decode(errors='replace')}{done.stderr.decode(errors='replace')}")
        return done.returncode, done.stdout

    def start(self, *args, env=None):
        """Starts a program in the prefix with its input open."""
        return subprocess.Popen([self.wine, *args], env={**self.env, **(env or {})},
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def variable(self, name):
        """An environment variable as a new console has it."""
        return self.run("cmd", "/c", f"echo %{name}%")[1].decode().strip()

    def unix_path(self, windows_path):
        return pathlib.Path(self.run("winepath", "-u", windows_path)[1].decode().strip())

    def reg_query(self, key, *args):
        """`reg query` of a key as lines of text, or None where reg says
        that the key or value is not there. A Wine program that could not
        start (where address randomization is on; see scripts/test) ends
        with status 1 and no output, which says nothing of the registry:
        such a run is tried again."""
        for _ in range(QUERY_TRIES):
            status, out = self.run("reg", "query", key, *args, checked=False)
            text = out.decode("utf-8", "replace")
            if status == 0:
                return [line.rstrip() for line in text.splitlines() if line.strip()]
            if "Unable to find the specified registry" in text:
                return None
            time.sleep(1)
        fail(f"reg query {key} {' '.join(args)} failed {QUERY_TRIES} times; last:\n{text}")

    def value(self, key, name=None):
        """(type, data) of a registry value (the key's default without a
        name), or None where it is not."""
        lines = self.reg_query(key, *(("/ve",) if name is None else ("/v", name)))
        if lines is None:
            return None
        shown = "(Default)" if name is None else name
        for line in lines[1:]:
            parts = line.strip().split("    ", 2)
            if parts[0] == shown:
                return parts[1], parts[2] if len(parts) > 2 else ""
        fail(f"reg query {key} for {shown} printed {lines}")

    def registry(self):
        return {key: self.reg_query(key, "/s") for key in WATCHED_KEYS}

    def files(self):
        """Every file and folder of drive C: but Wine's own (windows), with
        the bytes of each file."""
        drive = self.directory / "drive_c"
        found = {}
        for path in sorted(drive.rglob("*")):
            relative = path.relative_to(drive).as_posix()
            if relative.split("/")[0] == "windows":
                continue
            found[relative] = path.read_bytes() if path.is_file() else None
        return found

    def state(self):
        return self.registry(), self.files()


def assert_same_state(before, after, what):
    for key in WATCHED_KEYS:
        check(before[0][key] == after[0][key],
              f"{what}: {key} was\n{before[0][key]}\nand is\n{after[0][key]}")
    gone = sorted(set(before[1]) - set(after[1]))
    new = sorted(set(after[1]) - set(before[1]))
    changed = sorted(k for k in set(before[1]) & set(after[1]) if before[1][k] != after[1][k])
    check(not gone and not new and not changed,
          f"{what}: files gone {gone}, new {new}, changed {changed}")
