#!/usr/bin/python3
"""Helper of bench/share.sh: checks the sheets after each run, counts the
sheets that a rerun replaced, decides how many runs a command gets, and
prints the table of the measurements share.sh left.

    share.py reference DIR OUT --albums N
    share.py check DIR --expect FILE --albums N [--output FILE]
    share.py floor-check OUTPUT --files N
    share.py snapshot DIR OUT
    share.py changed DIR SNAPSHOT --append FILE
    share.py rounds JSON --runs N --budget SECONDS
    share.py report --results DIR --albums DIR

reference: the checksum of every album.cue under DIR, after a plain run
(it must have made one sheet per album). check: the sheets under DIR are
those, no temporary sheet (".velumir-*") is left, and the run's output said
"Done." once per album. snapshot and changed: each sheet's inode and mtime
before a run, and how many of them the run changed (appended to FILE).
rounds: how many runs in all a command gets whose first run took what JSON
(hyperfine) says: as many as fit in SECONDS, at least 1, at most N.
report: the table, with the CPU time of latency_fs during each run (server
CPU; it shares the processors with the client).
"""
import argparse
import hashlib
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from library import SHEET, peak_rss_kib, pooled, text_of, walk_files  # noqa: E402
from report import load_json, machine  # noqa: E402

TEMP_PREFIX = ".velumir-"


def sheets(root):
    """relative path -> sha1 of every sheet, and the temporary sheets left."""
    sums, temps = {}, []
    for path in walk_files(root):
        name = os.path.basename(path)
        if name == SHEET:
            with open(path, "rb") as f:
                sums[os.path.relpath(path, root)] = hashlib.sha1(f.read()).hexdigest()
        elif name.startswith(TEMP_PREFIX):
            temps.append(path)
    return sums, temps


def fail(message):
    sys.exit(f"share.py: {message}")


def reference(root, out, albums):
    sums, temps = sheets(root)
    if len(sums) != albums or temps:
        fail(f"the plain run left {len(sums)} sheets for {albums} albums and {len(temps)} temporary files")
    with open(out, "w") as f:
        json.dump(sums, f, indent=0, sort_keys=True)


def check(root, expect, albums, output):
    sums, temps = sheets(root)
    with open(expect) as f:
        wanted = json.load(f)
    if temps:
        fail(f"temporary files left: {', '.join(temps[:3])}")
    wrong = sorted(p for p in set(sums) | set(wanted) if sums.get(p) != wanted.get(p))
    if wrong:
        fail(f"{len(wrong)} sheets differ from the plain run's, the first {wrong[0]}")
    if output is not None:
        # A dry run of an unchanged library says each sheet is up to date.
        done = sum(1 for line in open(output, encoding="utf-8", errors="replace")
                   if line.endswith((": Done.\n", f": Up to date: '{SHEET}'\n")))
        if done != albums:
            fail(f"{output} says Done for {done} of {albums} albums")


def floor_check(output, files):
    words = text_of(os.path.dirname(output), os.path.basename(output)).split()
    found = int(words[words.index("files,") - 1])
    if found != files:
        fail(f"the floor read {found} of {files} files")


def identities(root):
    ids = {}
    for path in walk_files(root):
        if os.path.basename(path) == SHEET:
            st = os.stat(path)
            ids[os.path.relpath(path, root)] = [st.st_ino, st.st_mtime_ns]
    return ids


def changed(root, snapshot, append):
    with open(snapshot) as f:
        before = json.load(f)
    now = identities(root)
    count = sum(1 for p in set(before) | set(now) if before.get(p) != now.get(p))
    with open(append, "a") as f:
        f.write(f"{count}\n")
    print(f"{count} of {len(before)} sheets changed")


def rounds(path, runs, budget):
    seconds = statistics.mean(load_json(path)["results"][0]["times"])
    print(max(1, min(runs, int(budget // seconds) if seconds > 0 else runs)))


def read_table(results, name):
    """Rows of a tab-separated file that share.sh wrote."""
    return [line.rstrip("\n").split("\t") for line in open(os.path.join(results, name), encoding="utf-8")]


def numbers(results, name):
    """The numbers share.sh wrote to a file, one a run; none without it."""
    path = os.path.join(results, name)
    return [int(word) for word in open(path).read().split()] if os.path.exists(path) else []


def report(results, albums):
    commands = dict(read_table(results, "commands.tsv"))
    rows = ["| Where | Run | Command | runs | median wall (s) | fastest, slowest (s) | CPU (s) | server CPU (s) "
            "| peak RSS (MiB) | sheets changed, each run |", "|---|---|---|---:|---:|---:|---:|---:|---:|---|"]
    medians = {}
    ratios = []
    for case, where, run, count in read_table(results, "cases.tsv"):
        runs = pooled(results, case)
        for name in (n for n in commands if n in runs):
            times, cpu = runs[name]
            medians[name] = statistics.median(times)
            rss = peak_rss_kib(results, case, name) / 1024
            changes = numbers(results, f"changed-{case}-{name}.txt")
            changes = ", ".join(map(str, changes)) + f" of {count}" if changes else ""
            ticks = numbers(results, f"server-{case}-{name}.txt")
            server = f"{statistics.mean(ticks) / os.sysconf('SC_CLK_TCK'):.2f}" if ticks else ""
            rows.append(f"| {where} | {run} | {commands[name]} | {len(times)} | {medians[name]:.2f} "
                        f"| {min(times):.2f}, {max(times):.2f} | {cpu:.2f} | {server} | {rss:.1f} | {changes} |")
        ratios += case_ratios(f"{where}, {run}", commands, medians)
        medians.clear()
    machine_rows = ["| | |", "|---|---|"] + [f"| {k} | {v} |" for k, v in machine(albums, results)
                                             if not k.startswith("Python")]
    text = "\n".join(rows + [""] + ratios + [""] + machine_rows) + "\n"
    with open(os.path.join(results, "table.md"), "w", encoding="utf-8") as f:
        f.write(text)
    print(text, end="")


def case_ratios(case, commands, medians):
    """The bullets that set one case's medians side by side."""
    lines = []
    for name in ("recursive", "jobs1", "floor-serial"):
        if name in medians and "floor-many" in medians:
            lines.append(f"- {case}: {commands[name]} took "
                         f"{medians[name] / medians['floor-many']:.2f} × the overlapped floor.")
    for name in ("jobs1", "terminal", "dry"):
        if name in medians and "recursive" in medians:
            lines.append(f"- {case}: {commands[name]} took "
                         f"{medians[name] / medians['recursive']:.2f} × {commands['recursive']}.")
    if "terminal" in medians and "floor-many" in medians:
        lines.append(f"- {case}: {commands['terminal']} took "
                     f"{medians['terminal'] / medians['floor-many']:.2f} × the overlapped floor.")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("reference")
    p.add_argument("directory")
    p.add_argument("out")
    p.add_argument("--albums", type=int, required=True)
    p = sub.add_parser("check")
    p.add_argument("directory")
    p.add_argument("--expect", required=True)
    p.add_argument("--albums", type=int, required=True)
    p.add_argument("--output")
    p = sub.add_parser("floor-check")
    p.add_argument("output")
    p.add_argument("--files", type=int, required=True)
    p = sub.add_parser("snapshot")
    p.add_argument("directory")
    p.add_argument("out")
    p = sub.add_parser("changed")
    p.add_argument("directory")
    p.add_argument("snapshot")
    p.add_argument("--append", required=True)
    p = sub.add_parser("rounds")
    p.add_argument("json")
    p.add_argument("--runs", type=int, required=True)
    p.add_argument("--budget", type=float, required=True)
    p = sub.add_parser("report")
    p.add_argument("--results", required=True)
    p.add_argument("--albums", required=True)
    a = parser.parse_args()
    if a.command == "reference":
        reference(a.directory, a.out, a.albums)
    elif a.command == "check":
        check(a.directory, a.expect, a.albums, a.output)
    elif a.command == "floor-check":
        floor_check(a.output, a.files)
    elif a.command == "snapshot":
        with open(a.out, "w") as f:
            json.dump(identities(a.directory), f)
    elif a.command == "changed":
        changed(a.directory, a.snapshot, a.append)
    elif a.command == "rounds":
        rounds(a.json, a.runs, a.budget)
    else:
        report(a.results, a.albums)


if __name__ == "__main__":
    main()
