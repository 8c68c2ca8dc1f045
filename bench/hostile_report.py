#!/usr/bin/python3
"""Writes the section "Hostile inputs" at the end of docs/performance.md from
the /usr/bin/time -v files that bench/hostile.sh left in --results, and
prints its tables."""
import argparse
import datetime
import glob
import os
import re
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report import machine  # noqa: E402

TITLE = "## Hostile inputs"
KINDS = {
    "empty-runs": ("Runs of empty items", "after `Track=1`, units of two empty items (18 zero bytes) and one tiny "
                   "item, 29 bytes each"),
    "ordinary": ("Ordinary tag", "after `Track=1`, tiny items alone (11 bytes each): the same size as the "
                 "empty runs, for comparison"),
    "many-values": ("Many values over 16 KiB", "APE 1.0 items `Note`, a key no sheet reads, of 8,200 bytes of "
                    "Latin-1 each, which would become 16,400 bytes of UTF-8"),
    "repeated-title": ("Repeated title", "APE 1.0 `Title` items of 8,200 bytes of Latin-1 each, of which only "
                       "the last counts"),
    "zero-value": ("Huge zero value", "a `Title` item whose value is all zero bytes, a hole in a sparse file "
                   "of a few KiB on disk: only its text before the first NUL (none) is kept"),
    "latin1-value": ("Large Latin-1 value", "an APE 1.0 `Title` of Latin-1 `é`, which becomes twice its size "
                     "in UTF-8"),
}


def size_label(kind, size):
    if kind in ("empty-runs", "ordinary"):
        return f"{size} MiB tag"
    if kind in ("many-values", "repeated-title"):
        return f"{size:,} values"
    if kind == "latin1-value":
        return f"{size} MiB"
    gib = size / (1 << 30)
    return f"{gib:.0f} GiB" if gib.is_integer() else f"{round(gib)} GiB less {(1 << 30) * round(gib) - size} byte"


def measured(results, program, kind, size):
    """Medians over the runs of (wall seconds, CPU seconds, peak RSS in KiB),
    or None."""
    runs = []
    for path in glob.glob(os.path.join(results, f"time-{program}-{kind}-{size}-*.txt")):
        with open(path) as f:
            text = f.read()
        field = lambda name: re.search(re.escape(name) + r": (\S+)", text).group(1)  # noqa: E731
        wall = 0.0
        for part in field("Elapsed (wall clock) time (h:mm:ss or m:ss)").split(":"):
            wall = wall * 60 + float(part)
        cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
        runs.append((wall, cpu, int(field("Maximum resident set size (kbytes)"))))
    return tuple(statistics.median(r[i] for r in runs) for i in range(3)) if runs else None


def seconds(value):
    return f"{value:.2f} s" if value < 10 else f"{value:.1f} s"


def mib(kib):
    return f"{kib / 1024:,.1f} MiB"


def ratio(a, b):
    return f"×{b / a:.2f}" if a > 0 else "–"


def report(results, albums, docs, inputs):
    programs = ["before", "after"] if glob.glob(os.path.join(results, "time-before-*")) else ["after"]
    pairs = {}
    for kind, size in inputs:
        pairs.setdefault(kind, []).append(size)
    figures = {(k, s): {p: measured(results, p, k, s) for p in programs} for k, s in inputs}
    whats = ("Time", "CPU", "Peak RSS")
    shows = (seconds, seconds, mib)
    heads = [f"{what} {p}" if len(programs) > 1 else what for what in whats for p in programs]
    rows = ["| Input | Size | " + " | ".join(heads) + " |", "|---|---|" + "---:|" * len(heads)]
    for kind, size in inputs:
        f = figures[(kind, size)]
        rows.append(f"| {KINDS[kind][0]} | {size_label(kind, size)} | " + " | ".join(
            show(f[p][i]) if f.get(p) else "–" for i, show in enumerate(shows) for p in programs) + " |")
    growth = ["| Input | " + " | ".join(heads) + " |", "|---|" + "---:|" * len(heads)]
    for kind, (small, large) in pairs.items():
        a, b = figures[(kind, small)], figures[(kind, large)]
        both = [p for p in programs if a.get(p) and b.get(p)]
        growth.append(f"| {KINDS[kind][0]} | " + " | ".join(
            ratio(a[p][i], b[p][i]) if p in both else "–" for i in range(len(whats)) for p in programs) + " |")
    versus = []
    for size in pairs.get("empty-runs", []):
        empty, plain = figures.get(("empty-runs", size)), figures.get(("ordinary", size))
        if plain:
            versus.append(f"- {size} MiB: " + "; ".join(
                f"{p} {empty[p][0] / plain[p][0]:.1f} times as long ({seconds(empty[p][0])} against "
                f"{seconds(plain[p][0])}; CPU {seconds(empty[p][1])} against {seconds(plain[p][1])})"
                for p in programs if empty.get(p) and plain.get(p)))
    baseline = ""
    if len(programs) > 1:
        with open(os.path.join(results, "baseline.txt")) as f:
            baseline = (f"\"Before\" is commit {f.read().strip()[:12]}, built from its own sources by the "
                        "same script (`VELUMIR_HOSTILE_BASELINE`); its sheets were checked to equal "
                        "\"after\"'s byte for byte. ")
    with open(os.path.join(results, "commands.txt")) as f:
        commands = f.read().strip()
    runs = len(glob.glob(os.path.join(results, f"time-after-{inputs[0][0]}-{inputs[0][1]}-*.txt")))
    lines = [
        TITLE, "",
        "Tags made to be slow or hungry to read, each in a one-track album, each at two sizes the second "
        "twice the first (`bench/make_hostile.py`). A file downloaded from anywhere should cost no more time "
        "or memory than its size: every figure should at most double with the input. Measured by "
        f"`bench/hostile.sh` on {datetime.date.today().isoformat()} with `/usr/bin/time -v`, the median of "
        f"{runs} runs each, with the input in the page cache. Time is wall time; CPU is user + system "
        f"time, which a machine shared with other work disturbs much less. {baseline}".rstrip(), "",
        *(f"- {name}: {what}." for name, what in KINDS.values()), "",
        *rows, "",
        "Growth from the first size to the second (twice the input):", "",
        *growth, "",
        "Runs of empty items against an ordinary tag of the same size:", "",
        *versus, "",
        "What keeps each in bounds: a run of empty items is looked for in the bytes already held before "
        "more is fetched; the arena's list of chunks grows by doubling (the chunks, one for each value over "
        "16 KiB, hold the kept text itself, so what time remains is mostly the kernel's for those pages); "
        "a value is read only where the sheet can use it (the items of a key no sheet reads, such as `Note`, and "
        "every item of a key but its last are passed over unread), and only up to its first NUL, in steps of 1 MiB. A large value's peak is its text "
        "before that NUL, that text converted to UTF-8 (taken over by the arena, not copied), and the "
        "sheet's line that holds it.", "",
        "| | |", "|---|---|",
        *(f"| {k} | {v} |" for k, v in machine(albums, results) if not k.startswith(("hyperfine", "Python"))),
        "",
        "`bench/hostile.sh` ran, in this order:", "",
        "```", commands, "```",
    ]
    put_last(os.path.join(docs, "performance.md"), lines)
    print("\n".join(rows + [""] + growth + [""] + versus))


def put_last(path, lines):
    """Drops an earlier copy of the section and ends the page with this one."""
    with open(path, encoding="utf-8") as f:
        page = f.read().splitlines()
    kept, inside = [], False
    for line in page:
        if line.startswith("## "):
            inside = line == TITLE
        if not inside:
            kept.append(line)
    while kept and kept[-1] == "":
        kept.pop()
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(kept + [""] + lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--results", required=True)
    parser.add_argument("--albums", required=True)
    parser.add_argument("--docs", required=True)
    parser.add_argument("--inputs", nargs="+", required=True, help='"KIND SIZE" pairs, smaller size first')
    a = parser.parse_args()
    inputs = [(i.split()[0], int(i.split()[1])) for i in a.inputs]
    report(a.results, a.albums, a.docs, inputs)


if __name__ == "__main__":
    main()
