"""A scratch directory on a file system that refuses files without a name
(O_TMPFILE), where the sheet takes its fallback: a FUSE mirror (bindfs) of a
fresh directory, refusing them with EOPNOTSUPP as vfat and the FUSE-based
network file systems do. It needs root, /dev/fuse and bindfs; the tests that
use it skip where one is missing."""
import contextlib
import errno
import os
import shutil
import subprocess
import time
import unittest

from harness import scratch

MOUNT_TIMEOUT = 10  # seconds


def _fuse_problem():
    if os.geteuid() != 0:
        return "mounting a FUSE file system needs root"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    if shutil.which("bindfs") is None:
        return "bindfs (Debian package bindfs) is missing"
    return None


def _wait_for_mount(mount, server):
    deadline = time.monotonic() + MOUNT_TIMEOUT
    while not os.path.ismount(mount):
        if server.poll() is not None or time.monotonic() > deadline:
            raise AssertionError(f"bindfs did not mount {mount}: "
                                 f"{server.communicate()[1]!r}")
        time.sleep(0.01)


@contextlib.contextmanager
def without_unnamed_files():
    """A scratch directory on a file system that refuses files without a
    name (O_TMPFILE) with EOPNOTSUPP, as vfat and network file systems do:
    a FUSE mirror (bindfs) of a fresh directory. Skips the running test where
    no FUSE file system can be mounted."""
    problem = _fuse_problem()
    if problem:
        raise unittest.SkipTest(problem)
    with scratch() as source, scratch() as mount:
        server = subprocess.Popen(["bindfs", "-f", str(source), str(mount)],
                                  stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
        try:
            _wait_for_mount(mount, server)
            try:
                os.close(os.open(mount, os.O_TMPFILE | os.O_WRONLY, 0o600))
            except OSError as error:
                if error.errno != errno.EOPNOTSUPP:
                    raise
            else:
                raise AssertionError("bindfs took a file without a name")
            yield mount
        finally:
            if os.path.ismount(mount):
                subprocess.run(["umount", str(mount)], check=True,
                               timeout=MOUNT_TIMEOUT)
            try:
                server.wait(timeout=MOUNT_TIMEOUT)
            except subprocess.TimeoutExpired:
                server.terminate()
                server.wait()
            server.stderr.close()
