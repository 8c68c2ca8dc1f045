"""Runs of the tool under strace, and what their logs show: the calls in the
order they began, each call's ordinal among those of its kind in its
thread, the steps of a sheet's commit.

strace counts the calls of each thread apart (`when=N` acts on the Nth
call of every thread), so ordinals here are counted per thread too.

Runs under strace do without LeakSanitizer, which cannot work under ptrace;
valgrind, which strace traces together with the tool, looks for leaks on
these paths when it is the wrapper.
"""
import collections
import contextlib
import os
import re
import tempfile
from unittest import mock

import harness


def untraced_env():
    """The environment of a run under strace: LeakSanitizer off."""
    options = os.environ.get("ASAN_OPTIONS", "")
    return {"ASAN_OPTIONS": f"{options}:detect_leaks=0".lstrip(":")}


@contextlib.contextmanager
def tracing(log, *options):
    """harness.run runs the tool under strace while this lasts."""
    command = ["strace", "-f", "-qq", "-y", "-o", str(log), *options, "--"]
    with mock.patch.object(harness, "WRAPPER", command + harness.WRAPPER):
        yield


_LINE = re.compile(r"^(?P<pid>\d+)\s+(?P<call>\w+)\((?P<args>.*)$")
_UNFINISHED = " <unfinished ...>"
_RESUMED = re.compile(r"^(?P<pid>\d+)\s+<\.\.\. (?P<call>\w+) resumed>")


def parse(text):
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
        return [call[:3] for call in parse(lines.read())]


def _numbered(calls, name):
    """Each call of `name` among `calls` with its ordinal in its thread, as
    strace's `when=` counts them: (ordinal, call)."""
    seen = collections.Counter()
    for call in calls:
        if call[1] == name:
            seen[call[0]] += 1
            yield seen[call[0]], call


def aimed(calls, name, ordinal, like=""):
    """The first of `calls` that is call `ordinal` of `name` in its thread
    and matches `like`, or None."""
    return next((call for number, call in _numbered(calls, name)
                 if number == ordinal and re.search(like, call[2])), None)


def hit(log, name, ordinal, like=""):
    """The traced line of the call that the fault was aimed at (see
    aimed)."""
    call = aimed(_calls(log), name, ordinal, like)
    if call is None:
        raise AssertionError(f"no thread made {ordinal} {name} calls")
    return call[2]


def traced(d, args, syscalls, setup=None):
    """Run the tool in `d` under strace, tracing `syscalls`; `setup` as
    for fault_injection.run_delayed.

    Returns the result and (pid, call, whole line) of every traced call.
    """
    with tempfile.TemporaryDirectory() as logs:
        log = os.path.join(logs, "trace")
        with tracing(log, "-e", f"trace={syscalls}"):
            result = harness.run(d, *args, env=untraced_env(), setup=setup)
        return result, _calls(log)


# --- the commit of a sheet ---------------------------------------------------

COMMIT_CALLS = ("?open,openat,write,fsync,fdatasync,close,?link,linkat,"
                "?rename,?renameat,renameat2")


def commit_steps(calls, directory):
    """The steps of writing and committing the sheet album.cue in
    `directory`, in the order of the traced `calls` (COMMIT_CALLS): the
    creation of the sheet in the making (a refused attempt is none), the
    writes to it (one step however many), its sync, link and close, the
    rename onto album.cue, the directory's sync and "Done.". Each step is
    (kind, index of its first call in `calls`)."""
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
