"""Fault injection for the end-to-end tests: system calls made to fail or to
stop under strace.

A fault is aimed at one call: a first run over a twin of the test's
directory, traced, finds the ordinal of the wanted call among the calls of
its kind (for instance the first write to the hidden temporary sheet); the
run under test then has strace act on exactly that call (`when=N`), and its
trace is checked to show that the action hit the call it was aimed at.

Ordinals are counted per thread, as strace counts them (traces.py). A walk
over a library is aimed at with `--jobs=1`: the main thread, which a pool
of one is, makes the calls of every album in the walk's order, so that its
ordinals repeat from run to run.

A signal that strace sends lands on the thread making the call, and the
workers of a walk keep every stop signal blocked (the main thread handles
them for all): a stop from outside is aimed at a call by holding that call
back (`delay_enter`) and sending the signal to the process meanwhile
(`run_delayed`).
"""
import contextlib
import os
import re
import signal
import tempfile
import threading
import time

import harness
from harness import populate, scratch, snapshot
from traces import aimed, hit, ordinal, parse, traced, tracing, untraced_env

# How long to wait for a traced run to stop where it was told to.
STOP_TIMEOUT = harness.TIMEOUT

_STOPPED = re.compile(r"^(?P<pid>\d+)\s+--- stopped by SIGSTOP ---$")


def _pattern(pattern, directory):
    return pattern(directory) if callable(pattern) else pattern


def locate(layout, args, syscalls, pattern, nth=1):
    """The name and ordinal (among calls of that name in its thread) of the
    nth call of `syscalls` whose traced line matches `pattern` (a regular
    expression, or a function of the run's directory giving one), in a run
    over a twin of `layout`. The twin's run leaves the twin; the test's
    directory stays untouched."""
    with scratch() as twin:
        populate(twin, layout)
        pattern = _pattern(pattern, twin)
        _, calls = traced(twin, args, syscalls)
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
        result, injected = run_injected(test, d, args, name, ordinal, action,
                                        change)
        test.assertRegex(injected, _pattern(pattern, d),
                         "the fault missed its call")
        yield d, before, result, injected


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
            with tracing(log, "-e", f"trace={name}",
                         "-e", f"inject={name}:{action}:when={ordinal}"
                         + ("+" if onward else "")):
                result = harness.run(d, *args, env=untraced_env())
        finally:
            if watcher is not None:
                watcher.join()
        if "error" in report:
            raise report["error"]
        if change is not None:
            test.assertTrue(report.get("changed"), "the tool never stopped")
        traced_line = hit(log, name, ordinal)
    if action.startswith("error="):
        test.assertIn("(INJECTED)", traced_line)
    # Without LeakSanitizer the sanitizers still report to stderr.
    test.assertEqual(result.stderr, b"")
    return result, traced_line


# How long strace holds a call back for `run_delayed`: time enough for the
# test to see the call begin and act, and for a stop to take effect.
HOLD_SECONDS = 1


def _process_of(thread):
    """The id of the process that the thread `thread` belongs to."""
    with open(f"/proc/{thread}/status") as status:
        return int(next(line.split()[1] for line in status
                        if line.startswith("Tgid:")))


def _watch_for_call(log, aim, act, directory, ended, report):
    """Wait for the traced tool to begin the call `aim` (see traces.aimed),
    which strace holds back, and act on `directory` meanwhile."""
    deadline = time.monotonic() + STOP_TIMEOUT
    try:
        while not ended.is_set() and time.monotonic() < deadline:
            if os.path.exists(log):
                with open(log, encoding="utf-8",
                          errors="surrogateescape") as text:
                    calls = parse(text.read())
                begun = aimed(calls, *aim)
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
            with tracing(log, "-e", f"trace={name}", "-e",
                         f"inject={name}:delay_enter={int(hold * 1e6)}"
                         f":when={ordinal}"):
                result = harness.run(d, *args, env=untraced_env(),
                                     setup=setup)
        finally:
            ended.set()
            watcher.join()
        if "error" in report:
            raise report["error"]
        test.assertTrue(report.get("acted"), "the call was never made")
        traced_line = hit(log, name, ordinal, like)
    # strace may say that a stop came to a call it held back.
    test.assertEqual([line for line in result.stderr.splitlines()
                      if not line.startswith(b"strace: ")], [])
    return result, traced_line
