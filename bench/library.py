#!/usr/bin/python3
"""Helper of bench/library.sh: makes a synthetic music library, clears its
sheets (and the page cache, for cold runs), and writes the section "A whole
library" of docs/performance.md from the measurements library.sh left.

    library.py make DIR ALBUMS [--files N] [--audio-bytes N]
    library.py reset DIR [--cold drop_caches|fadvise]
    library.py cold-method DIR
    library.py report --results DIR --library DIR --docs DIR --sizes "1000 10000"

make: DIR/"Artist NNNN"/"Album NN" folders, twenty albums to an artist,
each an album of N files (default 12) from make_album.py, each album with a
seed of its own; with --audio-bytes, files of about that length (sparse).
reset: deletes every album.cue under DIR and syncs. With --cold it then
empties the page cache: drop_caches writes 3 to /proc/sys/vm/drop_caches
(root only; also drops the cached directories and inodes); fadvise tells
the kernel to drop the pages of every file and directory under DIR
(posix_fadvise DONTNEED; cached directory entries and inodes stay).
cold-method: prints drop_caches when that works here, else fadvise.
"""
import argparse
import datetime
import glob
import os
import re
import statistics
import sys
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_album import write_album  # noqa: E402
from page import put_sections, read_page, write_page  # noqa: E402
from report import load_json, machine, syscalls  # noqa: E402

SHEET = "album.cue"
ALBUMS_PER_ARTIST = 20


def album_directories(root, albums):
    for index in range(albums):
        yield index, os.path.join(root, f"Artist {index // ALBUMS_PER_ARTIST + 1:04d}",
                                  f"Album {index % ALBUMS_PER_ARTIST + 1:02d}")


def make(root, albums, files, audio_bytes):
    for index, directory in album_directories(root, albums):
        write_album(directory, files, seed=index + 1, cover=None, audio_bytes=audio_bytes)


def walk_files(root):
    """Every directory and file under root (root included), no links followed."""
    stack = [root]
    while stack:
        directory = stack.pop()
        yield directory
        with os.scandir(directory) as entries:
            for entry in entries:
                if entry.is_dir(follow_symlinks=False):
                    stack.append(entry.path)
                elif entry.is_file(follow_symlinks=False):
                    yield entry.path


def remove_sheets(root):
    removed = 0
    for path in walk_files(root):
        if os.path.basename(path) == SHEET:
            os.unlink(path)
            removed += 1
    return removed


def drop_caches():
    os.sync()
    try:
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def fadvise_out(root):
    os.sync()
    for path in walk_files(root):
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)


def reset(root, cold):
    remove_sheets(root)
    os.sync()  # the deletions written back before the timed run, not during it
    if cold == "drop_caches":
        if not drop_caches():
            sys.exit("library.py: cannot write /proc/sys/vm/drop_caches")
    elif cold == "fadvise":
        fadvise_out(root)


CASES = [("warm", "warm cache, new sheets"), ("rewrite", "warm cache, sheets rewritten"),
         ("cold", "cold cache, new sheets")]
COMMANDS = [("recursive", "`velumir --recursive album.cue`"), ("parallel", "the manual's find/xargs command")]


FORKS = ("clone", "clone3", "fork", "vfork")


def pooled(results, label):
    """command -> (wall times, mean user + system time) over the rounds."""
    runs = {}
    for path in sorted(glob.glob(os.path.join(results, f"time-{label}-round*.json"))):
        for r in load_json(path)["results"]:
            times, cpu = runs.setdefault(r["command"], ([], []))
            times += r["times"]
            cpu += [r["user"] + r["system"]] * len(r["times"])
    return {name: (times, statistics.mean(cpu)) for name, (times, cpu) in runs.items()}


def text_of(results, name):
    with open(os.path.join(results, name)) as f:
        return f.read()


def peak_rss_kib(results, n, name):
    text = text_of(results, f"rss-{n}-{name}.txt")
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))


def fsync_seconds(path):
    for line in open(path):
        fields = line.split()
        if fields and fields[-1] == "fsync":
            return float(fields[1])
    return 0.0


def time_rows(results):
    rows = ["| Cache, sheets | Command | runs | median wall (s) | fastest, slowest (s) | CPU, user + system (s) |",
            "|---|---|---:|---:|---:|---:|"]
    ratios = []
    for label, case in CASES:
        runs = pooled(results, label)
        if not runs:
            continue
        for name, shown in COMMANDS:
            times, cpu = runs[name]
            rows.append(f"| {case} | {shown} | {len(times)} | {statistics.median(times):.2f} "
                        f"| {min(times):.2f}, {max(times):.2f} | {cpu:.2f} |")
        wall = statistics.median(runs["parallel"][0]) / statistics.median(runs["recursive"][0])
        cpu = runs["parallel"][1] / runs["recursive"][1]
        ratios.append(bullet(f"{case}: the manual's command took {wall:.1f} × the wall time of "
                      f"`velumir --recursive` and {cpu:.1f} × its CPU time."))
    return rows, ratios


def para(text):
    return textwrap.fill(text, 76, break_on_hyphens=False)


def bullet(text):
    return textwrap.fill(text, 76, initial_indent="- ", subsequent_indent="  ", break_on_hyphens=False)


def report(results, library, docs, sizes):
    rows, ratios = time_rows(results)
    rss = ["| Albums | files | `velumir --recursive` peak RSS | the manual's command, its largest process |",
           "|---:|---:|---:|---:|"]
    for n in sizes:
        rss.append(f"| {n:,} | {12 * n:,} | {peak_rss_kib(results, n, 'recursive') / 1024:.1f} MiB "
                   f"| {peak_rss_kib(results, n, 'parallel') / 1024:.1f} MiB |")
    calls = ["| Command | system calls | per album | processes | fsync | seconds in fsync "
             "| seconds in all calls | largest rows (calls) |", "|---|---:|---:|---:|---:|---:|---:|---|"]
    all_seconds = {}
    for name, shown in COMMANDS:
        path = os.path.join(results, f"syscalls-{name}.txt")
        total, counts = syscalls(path)
        seconds = all_seconds[name] = next(
            (float(l.split()[1]) for l in open(path) if l.split()[-1:] == ["total"]), 0.0)
        top = ", ".join(f"{k} {v:,}" for k, v in sorted(counts.items(), key=lambda kv: -kv[1])[:6])
        calls.append(f"| {shown} | {total:,} | {total / sizes[0]:.1f} | {1 + sum(counts.get(c, 0) for c in FORKS):,} "
                     f"| {counts.get('fsync', 0):,} | {fsync_seconds(path):.2f} | {seconds:.2f} | {top} |")
    method = text_of(results, "cold-method.txt").strip()
    resident = ""
    if os.path.exists(os.path.join(results, "cold-check.txt")):
        m = re.search(r"Resident Pages:\s*(\S+)\s+(\S+)\s+(\S+)", text_of(results, "cold-check.txt"))
        if m:
            resident = (f" After the drop, `vmtouch` counted {m.group(1)} of the library's file pages "
                        f"({m.group(2)}, {m.group(3)}) in the page cache.")
    how = {"drop_caches": "`sync; echo 3 > /proc/sys/vm/drop_caches` (as root: file pages, directory "
                          "entries and inodes all dropped)",
           "fadvise": "`posix_fadvise(POSIX_FADV_DONTNEED)` on every file and directory of the library "
                      "(writing /proc/sys/vm/drop_caches was refused; cached directory entries and inodes stay)"}
    big = sizes[-1]
    warm = pooled(results, "warm")
    v_wall, v_cpu = statistics.median(warm["recursive"][0]), warm["recursive"][1]
    p_cpu = warm["parallel"][1]
    fsync = {name: (fsync_seconds(os.path.join(results, f"syscalls-{name}.txt")),
                    all_seconds[name]) for name, _ in COMMANDS}
    lines = [
        "## A whole library", "",
        para("`velumir --recursive album.cue` against the find/xargs command of docs/manual.md (\"A whole "
             "library\", run as printed there by `sh`, the same velumir first on a plain `PATH`), which "
             "starts one velumir per album, as many at once as there are processors. Measured by "
             f"`bench/library.sh` on {datetime.date.today().isoformat()}; run it again to refresh this "
             "section."), "",
        para(f"The library: {big:,} albums of 12 files (`Artist NNNN/Album NN`, twenty albums to an "
             "artist), each made by `bench/make_album.py` as above, on the local disk. Before timing, "
             f"library.sh checks that both commands write the same {big:,} sheets, byte for byte, and "
             "that velumir says `Done.` for each."), "",
        "### Time", "",
        para("Wall time from hyperfine (`-N`, one run of each command per round, the rounds "
             "alternating the commands); CPU is user + system time of the command and of every process "
             "it started. Before each run with new sheets every `album.cue` is deleted, so both write "
             "all sheets afresh; runs that rewrite replace the sheets of the run before. Cold cache: "
             f"before each run, {how[method]}.{resident}"), "",
        *rows, "", *ratios, "",
        para(f"Where the time goes: warm, `velumir --recursive` spent {1000 * v_cpu / big:.2f} ms of CPU "
             f"per album and {1000 * (v_wall - v_cpu) / big:.2f} ms off it, mostly waiting for the disk, "
             "one album after another: each sheet is synced, then its directory (two fsync calls per album). "
             f"Under strace (below) its fsync calls took {1000 * fsync['recursive'][0] / sizes[0]:.2f} ms "
             f"per album, all its system calls {1000 * fsync['recursive'][1] / sizes[0]:.2f} ms. The "
             "manual's command has as many syncs going at once as it runs velumirs, but starts two "
             "processes for every album, a shell and a subshell that becomes velumir: "
             f"{1000 * p_cpu / big:.2f} ms of CPU per album, "
             "which on this machine's "
             f"{os.cpu_count()} processors bounds it to at least {1000 * p_cpu / big / os.cpu_count():.2f} "
             "ms per album."), "",
        para("The machine is a virtual one whose disk the host may still cache, so cold reads here can "
             "be faster than from a real disk; it was also shared with other work (load average "
             "below), which falls on wall times more than on CPU times."), "",
        "### Memory", "",
        para("Peak RSS from `/usr/bin/time -v`; for the manual's command, that of the largest single "
             "process of the pipeline (find, sort, xargs, sh or one velumir)."), "",
        *rss, "",
        "### System calls", "",
        para(f"Over the {sizes[0]:,}-album library, from `strace -c -w -f`: every process, the seconds "
             "are wall time spent in the calls, summed over processes; processes counts the first one "
             "and every one it or its children started."), "",
        *calls, "",
        "### Machine and commands", "",
        "| | |", "|---|---|",
        *(f"| {k} | {v} |" for k, v in machine(library, results) if not k.startswith("Python")), "",
        "`bench/library.sh` ran, in this order:", "",
        "```", text_of(results, "commands.txt").strip(), "```", "",
    ]
    path = os.path.join(docs, "performance.md")
    write_page(path, put_sections(read_page(path), [lines]))
    print("\n".join(rows + [""] + ratios + [""] + rss + [""] + calls))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("make")
    p.add_argument("directory")
    p.add_argument("albums", type=int)
    p.add_argument("--files", type=int, default=12)
    p.add_argument("--audio-bytes", type=int)
    p = sub.add_parser("reset")
    p.add_argument("directory")
    p.add_argument("--cold", choices=["drop_caches", "fadvise"])
    p = sub.add_parser("cold-method")
    p.add_argument("directory")
    p = sub.add_parser("report")
    p.add_argument("--results", required=True)
    p.add_argument("--library", required=True)
    p.add_argument("--docs", required=True)
    p.add_argument("--sizes", required=True)
    a = parser.parse_args()
    if a.command == "make":
        make(a.directory, a.albums, a.files, a.audio_bytes)
    elif a.command == "reset":
        reset(a.directory, a.cold)
    elif a.command == "cold-method":
        print("drop_caches" if drop_caches() else "fadvise")
    else:
        report(a.results, a.library, a.docs, [int(s) for s in a.sizes.split()])


if __name__ == "__main__":
    main()
