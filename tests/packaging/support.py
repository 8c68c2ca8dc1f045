"""What the package tests share: running tools, failing and skipping, and
making a package with cpack into a fresh directory."""

import pathlib
import shutil
import subprocess
import sys

SKIP = 77  # the tests' SKIP_RETURN_CODE


def fail(message):
    print(f"FAIL: {message}", flush=True)
    sys.exit(1)


def skip(message):
    print(f"SKIP: {message}", flush=True)
    sys.exit(SKIP)


def check(condition, message):
    if not condition:
        fail(message)


def run(command, *, cwd=None, env=None, text=True, checked=True):
    """Runs a command and returns the finished process (stdout and stderr
    captured); when checked, a non-zero exit fails the test."""
    printable = " ".join(str(part) for part in command)
    print(f"$ {printable}", flush=True)
    done = subprocess.run([str(part) for part in command], cwd=cwd, env=env,
                          capture_output=True, text=text)
    if checked and done.returncode != 0:
        out = done.stdout if text else done.stdout.decode(errors="replace")
        err = done.stderr if text else done.stderr.decode(errors="replace")
        fail(f"{printable} exited with {done.returncode}\n{out}{err}")
    return done


def tool(name):
    """The path of a tool on PATH, or a skip when it is missing."""
    path = shutil.which(name)
    if path is None:
        skip(f"{name} is not installed")
    return path


def make_package(cpack, config, generator, directory, suffix):
    """Runs cpack with one generator into an emptied directory and returns
    the one package file it made there."""
    directory = pathlib.Path(directory)
    shutil.rmtree(directory, ignore_errors=True)
    directory.mkdir(parents=True)
    run([cpack, "-G", generator, "--config", config, "-B", directory])
    return only_package(directory, suffix)


def only_package(directory, suffix):
    """The one file ending in suffix at the top of directory."""
    found = sorted(pathlib.Path(directory).glob(f"*{suffix}"))
    check(len(found) == 1,
          f"expected one *{suffix} in {directory}, found {[p.name for p in found]}")
    return found[0]
