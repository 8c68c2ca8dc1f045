"""The conditions in which the fault tests can hold: a POSIX platform, strace
able to inject faults, a trace of the tool alone, an address-space limit
that binds the tool first, and runs that dump no core.
"""
import contextlib
import functools
import os
import resource
import shutil
import subprocess
import unittest

import harness
from platforms import NAME as PLATFORM_NAME


def skip_unless_posix():
    """Skip a whole module on a platform without these faults."""
    if PLATFORM_NAME == "windows":
        raise unittest.SkipTest("windows: faults are injected through POSIX "
                                "system calls, limits and signals")


@functools.lru_cache(maxsize=None)
def sanitized():
    """Whether the binary is built with a sanitizer (AddressSanitizer,
    ThreadSanitizer), which reserves terabytes of address space and so
    cannot start under RLIMIT_AS."""
    with open(harness.BIN, "rb") as binary:
        content = binary.read()
    return b"__asan_init" in content or b"__tsan_init" in content


def require_bare_trace():
    """For tests that read a whole trace of the program: a wrapper
    (valgrind, an emulator) would fill it with calls of its own."""
    if harness.WRAPPER:
        raise unittest.SkipTest("a wrapper's own calls would fill the trace")


def require_address_limit():
    if harness.WRAPPER:
        raise unittest.SkipTest("a wrapper (valgrind, an emulator) maps its "
                                "own memory; RLIMIT_AS would bind it first")
    if sanitized():
        raise unittest.SkipTest("a sanitizer reserves its shadow memory "
                                "beyond any RLIMIT_AS worth testing")


@functools.lru_cache(maxsize=None)
def _strace_problem():
    strace = shutil.which("strace")
    if strace is None:
        return "strace (Debian package strace) is missing"
    # The shell's chdir is made to fail: exit status 7 proves injection.
    probe = subprocess.run(
        [strace, "-f", "-qq", "-o", os.devnull, "-e", "trace=chdir",
         "-e", "inject=chdir:error=EACCES", "/bin/sh", "-c", "cd / || exit 7"],
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, timeout=harness.TIMEOUT)
    if probe.returncode != 7:
        return (f"strace cannot inject faults here (ptrace not permitted?): "
                f"{probe.stderr.decode(errors='replace').strip()}")
    return None


def require_strace():
    problem = _strace_problem()
    if problem:
        raise unittest.SkipTest(problem)


@contextlib.contextmanager
def no_core_dumps():
    """Runs started meanwhile dump no core (SIGQUIT, SIGXCPU and SIGXFSZ
    would, where the limit allows it, into the directory of the run)."""
    soft, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (0, hard))
    try:
        yield
    finally:
        resource.setrlimit(resource.RLIMIT_CORE, (soft, hard))
