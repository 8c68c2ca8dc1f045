"""Fault injection for the end-to-end tests: system calls made to fail or to
stop under strace, and the conditions in which such tests can hold.

A fault is aimed at one call: a first run over a twin of the test's
directory, traced, finds the ordinal of the wanted call among the calls of
its kind (for instance the first write to the hidden temporary sheet); the
run under test then has strace act on exactly that call (`when=N`), and its
trace is checked to show that the action hit the call it was aimed at.

strace counts the calls of each thread apart (`when=N` acts on the Nth
call of every thread), so ordinals here are counted per thread too. A walk
over a library is aimed at with `--jobs=1`: one worker makes the calls of
every album in the walk's order, so that its ordinals repeat from run to
run, while the main thread only starts it and prints.

A signal that strace sends lands on the thread making the call, and the
workers of a walk keep every stop signal blocked (the main thread handles
them for all): a stop from outside is aimed at a call by holding that call
back (`delay_enter`) and sending the signal to the process meanwhile
(`run_delayed`).

Runs under strace do without LeakSanitizer, which cannot work under ptrace;
valgrind, which strace traces together with the tool, looks for leaks on
these paths when it is the wrapper.
"""
import collections
import contextlib
import functools
import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
from unittest import mock

import harness
from harness import populate, scratch, snapshot
from platforms import NAME as PLATFORM_NAME

# How long to wait for a traced run to stop where it was told to.
STOP_TIMEOUT = harness.TIMEOUT

_LINE = re.compile(r"^(?P<pid>\d+)\s+(?P<call>\w+)\((?P<args>.*)$")
_STOPPED = re.compile(r"^(?P<pid>\d+)\s+--- stopped by SIGSTOP ---$")


def skip_unless_posix():
    """Skip a whole module on a platform without these faults."""
    if PLATFORM_NAME == "windows":
        raise unittest.SkipTest("windows: faults are injected through POSIX "
                                "system calls, limits and signals")


@functools.lru_cache(maxsize=None)
def sanitized():
    """Whether the binary is built with AddressSanitizer, which reserves
    terabytes of address space and so cannot start under RLIMIT_AS."""
    with open(harness.BIN, "rb") as binary:
        return b"__asan_init" in binary.read()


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
        raise unittest.SkipTest("AddressSanitizer reserves its shadow memory "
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


def _untraced_env():
    options = os.environ.get("ASAN_OPTIONS", "")
    return {"ASAN_OPTIONS": f"{options}:detect_leaks=0".lstrip(":")}


@contextlib.contextmanager
def _traced(log, *options):
    """harness.run runs the tool under strace while this lasts."""
    command = ["strace", "-f", "-qq", "-y", "-o", str(log), *options, "--"]
    with mock.patch.object(harness, "WRAPPER", command + harness.WRAPPER):
        yield


_UNFINISHED = " <unfinished ...>"
_RESUMED = re.compile(r"^(?P<pid>\d+)\s+<\.\.\. (?P<call>\w+) resumed>")


def _parse(text):
    """(pid, name, whole line, finished) of every call in strace output, in
    the order the calls began. A call whose line strace broke off for
    another thread's ("<unfinished ...>") is joined again with its end; one
    still being made (its line cut short, or unfinished) is not finished."""
    found, open_calls = [], {}
    for line in text.split("\n"):
        resumed = _RESUMED.match(line)
        if resumed and resumed["pid"] in open_calls:
            index = open_calls.pop(resumed["pid"])
            pid, name, start, _ = found[index]
            found[index] = (pid, name, start[:-len(_UNFINISHED)]
                            + line[resumed.end():], True)
            continue
        match = _LINE.match(line)
        if match:
            unfinished = line.endswith(_UNFINISHED)
            if unfinished:
                open_calls[match["pid"]] = len(found)
            found.append((match["pid"], match["call"], line,
                          not unfinished and re.search(r"\) += ", line)
                          is not None))
    return found


def _calls(log):
    """(pid, name, whole line) of every call in a strace log, in order."""
    with open(log, encoding="utf-8", errors="surrogateescape") as lines:
        return [call[:3] for call in _parse(lines.read())]


def _numbered(calls, name):
    """Each call of `name` among `calls` with its ordinal in its thread, as
    strace's `when=` counts them: (ordinal, call)."""
    seen = collections.Counter()
    for call in calls:
        if call[1] == name:
            seen[call[0]] += 1
            yield seen[call[0]], call


def _pattern(pattern, directory):
    return pattern(directory) if callable(pattern) else pattern


def locate(layout, args, syscalls, pattern, nth=1):
    """The name and ordinal (among calls of that name in its thread) of the
    nth call of `syscalls` whose traced line matches `pattern` (a regular
    expression, or a function of the run's directory giving one), in a run
    over a twin of `layout`. The twin's run leaves the twin; the test's
    directory stays untouched."""
    with scratch() as twin, tempfile.TemporaryDirectory() as logs:
        populate(twin, layout)
        pattern = _pattern(pattern, twin)
        log = os.path.join(logs, "trace")
        with _traced(log, "-e", f"trace={syscalls}"):
            harness.run(twin, *args, env=_untraced_env())
        calls = _calls(log)
        matches = 0
        for index, (_, _, line) in enumerate(calls):
            if re.search(pattern, line):
                matches += 1
                if matches == nth:
                    return ordinal(calls, index)
    raise AssertionError(f"no call {nth} of {syscalls} matches {pattern!r}")


def _watch_for_stop(log, change, directory, report):
    """Wait for the traced tool to stop, change `directory`, resume it."""
    deadline = time.monotonic() + STOP_TIMEOUT
    pid = None
    try:
        while pid is None and time.monotonic() < deadline:
            if os.path.exists(log):
                with open(log, errors="replace") as lines:
                    for line in lines:
                        match = _STOPPED.match(line.rstrip("\n"))
                        if match:
                            pid = int(match["pid"])
            if pid is None:
                time.sleep(0.01)
        if pid is not None:
            change(directory)
            report["changed"] = True
    except BaseException as error:  # reported by the test thread
        report["error"] = error
    finally:
        if pid is not None:
            os.kill(pid, signal.SIGCONT)


@contextlib.contextmanager
def faulted(test, layout, args, syscalls, pattern, action, nth=1,
            change=None):
    """Run the tool with `args` in a fresh directory of `layout`, strace
    applying `action` ("error=ENOSPC", "signal=SIGSTOP", ...) to the call
    that `locate` finds. With `change`, the action must stop the tool:
    `change(directory)` runs while it is stopped, then it goes on.

    Yields (directory, snapshot before the run, result, injected line).
    """
    name, ordinal = locate(layout, args, syscalls, pattern, nth)
    with scratch() as d:
        populate(d, layout)
        before = snapshot(d)
        result, hit = run_injected(test, d, args, name, ordinal, action,
                                   change)
        test.assertRegex(hit, _pattern(pattern, d), "the fault missed its call")
        yield d, before, result, hit


def run_injected(test, d, args, name, ordinal, action, change=None,
                 onward=False):
    """Run the tool in `d` with `action` applied to its call number
    `ordinal` of the system call `name` (with `onward`, to that call and
    every later one of its thread: a folder that turns unreadable); see
    `faulted`.

    Returns the result and the traced line of that call.
    """
    with tempfile.TemporaryDirectory() as logs:
        log = os.path.join(logs, "trace")
        report = {}
        watcher = None
        if change is not None:
            watcher = threading.Thread(target=_watch_for_stop,
                                       args=(log, change, d, report))
            watcher.start()
        try:
            with _traced(log, "-e", f"trace={name}",
                         "-e", f"inject={name}:{action}:when={ordinal}"
                         + ("+" if onward else "")):
                result = harness.run(d, *args, env=_untraced_env())
        finally:
            if watcher is not None:
                watcher.join()
        if "error" in report:
            raise report["error"]
        if change is not None:
            test.assertTrue(report.get("changed"), "the tool never stopped")
        hit = _hit(log, name, ordinal)
    if action.startswith("error="):
        test.assertIn("(INJECTED)", hit)
    # Without LeakSanitizer the sanitizers still report to stderr.
    test.assertEqual(result.stderr, b"")
    return result, hit


# How long strace holds a call back for `run_delayed`: time enough for the
# test to see the call begin and act, and for a stop to take effect.
HOLD_SECONDS = 1


def _process_of(thread):
    """The id of the process that the thread `thread` belongs to."""
    with open(f"/proc/{thread}/status") as status:
        return int(next(line.split()[1] for line in status
                        if line.startswith("Tgid:")))


def _watch_for_call(log, aim, act, directory, ended, report):
    """Wait for the traced tool to begin the call `aim` (see _aimed), which
    strace holds back, and act on `directory` meanwhile."""
    deadline = time.monotonic() + STOP_TIMEOUT
    try:
        while not ended.is_set() and time.monotonic() < deadline:
            if os.path.exists(log):
                with open(log, encoding="utf-8",
                          errors="surrogateescape") as text:
                    calls = _parse(text.read())
                begun = _aimed(calls, *aim)
                if begun is not None:
                    if begun[3]:
                        raise AssertionError(f"{begun[2]!r} ended before the "
                                             "test could act")
                    act(directory, _process_of(begun[0]))
                    report["acted"] = True
                    return
            time.sleep(0.01)
    except BaseException as error:  # reported by the test thread
        report["error"] = error


def run_delayed(test, d, args, name, ordinal, act, like="",
                hold=HOLD_SECONDS, setup=None):
    """Run the tool in `d` with its call number `ordinal` (in its thread) of
    the system call `name` held back by strace for `hold` seconds before it
    is made; `act(d, pid)` runs meanwhile, `pid` being the tool's process.
    Where another thread makes as many calls of `name`, its call is held
    back too: `like` (a regular expression) tells the one to act on.
    `setup` acts in the child before strace starts (a limit binds both).

    Returns the result and the traced line of that call.
    """
    with tempfile.TemporaryDirectory() as logs:
        log = os.path.join(logs, "trace")
        report, ended = {}, threading.Event()
        watcher = threading.Thread(target=_watch_for_call, args=(
            log, (name, ordinal, like), act, d, ended, report))
        watcher.start()
        try:
            with _traced(log, "-e", f"trace={name}", "-e",
                         f"inject={name}:delay_enter={int(hold * 1e6)}"
                         f":when={ordinal}"):
                result = harness.run(d, *args, env=_untraced_env(),
                                     setup=setup)
        finally:
            ended.set()
            watcher.join()
        if "error" in report:
            raise report["error"]
        test.assertTrue(report.get("acted"), "the call was never made")
        hit = _hit(log, name, ordinal, like)
    # strace may say that a stop came to a call it held back.
    test.assertEqual([line for line in result.stderr.splitlines()
                      if not line.startswith(b"strace: ")], [])
    return result, hit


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


def _aimed(calls, name, ordinal, like=""):
    """The first of `calls` that is call `ordinal` of `name` in its thread
    and matches `like`, or None."""
    return next((call for number, call in _numbered(calls, name)
                 if number == ordinal and re.search(like, call[2])), None)


def _hit(log, name, ordinal, like=""):
    """The traced line of the call that the fault was aimed at (see
    _aimed)."""
    hit = _aimed(_calls(log), name, ordinal, like)
    if hit is None:
        raise AssertionError(f"no thread made {ordinal} {name} calls")
    return hit[2]


def traced(d, args, syscalls, setup=None):
    """Run the tool in `d` under strace, tracing `syscalls`; `setup` as
    for run_delayed.

    Returns the result and (pid, call, whole line) of every traced call.
    """
    with tempfile.TemporaryDirectory() as logs:
        log = os.path.join(logs, "trace")
        with _traced(log, "-e", f"trace={syscalls}"):
            result = harness.run(d, *args, env=_untraced_env(), setup=setup)
        return result, _calls(log)


# --- the commit of a sheet ---------------------------------------------------

COMMIT_CALLS = ("?open,openat,write,fsync,fdatasync,close,?link,linkat,"
                "?rename,?renameat,renameat2")


def commit_steps(calls, directory):
    """The steps of writing and committing the sheet album.cue in
    `directory`, in the order of the traced `calls` (COMMIT_CALLS): the
    creation of the sheet in the making (a refused attempt is none), the writes to it (one step however
    many), its sync, link and close, the rename onto album.cue, the
    directory's sync and "Done.". Each step is (kind, index of its first
    call in `calls`)."""
    place = re.escape(str(directory))
    sheet = rf"\(\d+<{place}/(?:#\d+>\(deleted\)|\.velumir-\w{{6}}>)"
    kinds = [
        ("create", r"(?:O_TMPFILE|\.velumir-\w{6}\", O_(?:RDWR|WRONLY)\|O_CREAT).* = \d"),
        ("write", rf"^write{sheet}"),
        ("sync sheet", rf"^f(?:data)?sync{sheet}"),
        ("link", r"^linkat?\(.*\.velumir-\w{6}\"?, "),
        ("close", rf"^close{sheet}"),
        ("rename", r"^rename(?:at2?)?\(.*\.velumir-\w{6}\", .*album\.cue\""),
        ("sync directory", rf"^f(?:data)?sync\(\d+<{place}>\)"),
        ("Done.", r'^write\(1<.*"Done\.\\n"'),
    ]
    found = []
    for index, (_, _, line) in enumerate(calls):
        line = re.sub(r"^\d+\s+", "", line)
        kind = next((kind for kind, pattern in kinds
                     if re.search(pattern, line)), None)
        if kind and not (kind == "write" and found
                         and found[-1][0] == "write"):
            found.append((kind, index))
    return found


def ordinal(calls, index):
    """The name of call `index` of `calls` and its ordinal among the calls of
    that name in its thread, as strace's `when=` counts them."""
    pid, name, _ = calls[index]
    return name, sum(call[:2] == (pid, name) for call in calls[:index + 1])
