#!/usr/bin/python3
"""Turns the measurements of bench/run.sh into a table on standard output and
docs/performance.md (from the template performance.md.in beside this file)
with a plot (docs/performance.png, via gnuplot).

Every figure comes from the files that run.sh left in --results."""
import argparse
import datetime
import glob
import json
import os
import platform
import re
import statistics
import string
import subprocess

from page import put_sections, read_page, split_sections, write_page

BUDGET_BASE_KIB = 8 * 1024
BUDGET_PER_FILE_KIB = 2
COVER_LIMIT = 16 * 1024
READ_CALL = re.compile(r"^(?:\d+\s+)?(read|pread64)\((\d+)(?:<([^>]*)>)?,.*\)\s+=\s+(-?\d+)")


def load_json(path):
    with open(path) as f:
        return json.load(f)


def timings(results, n):
    """name -> {median wall, mean CPU, runs} for one album size, pooling the
    hyperfine rounds."""
    pooled = {}
    for path in sorted(glob.glob(os.path.join(results, f"time-{n}-*.json"))):
        for r in load_json(path)["results"]:
            p = pooled.setdefault(r["command"], {"times": [], "cpu": 0.0})
            p["times"] += r["times"]
            p["cpu"] += (r["user"] + r["system"]) * len(r["times"])
    return {name: {"median": statistics.median(p["times"]), "cpu": p["cpu"] / len(p["times"]),
                   "runs": len(p["times"])} for name, p in pooled.items()}


def peak_rss_kib(results, n, name):
    with open(os.path.join(results, f"rss-{n}-{name}.txt")) as f:
        return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read()).group(1))


def syscalls(path):
    """(total calls, {syscall: calls}) from strace -c output."""
    rows = {}
    total = 0
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and re.fullmatch(r"[\d.]+", fields[0]) and fields[3].isdigit():
                if fields[-1] == "total":
                    total = int(fields[3])
                else:
                    rows[fields[-1]] = int(fields[3])
    return total, rows


def cover_reads(path):
    """Bytes returned by read calls on the music file, their count, the
    largest, and the bytes returned by all read calls of the process."""
    file_bytes = calls = largest = all_bytes = 0
    with open(path) as f:
        for line in f:
            m = READ_CALL.match(line)
            if not m or int(m.group(4)) < 0:
                continue
            got = int(m.group(4))
            all_bytes += got
            if (m.group(3) or "").endswith(".mpc"):
                file_bytes += got
                calls += 1
                largest = max(largest, got)
    return file_bytes, calls, largest, all_bytes


def micro(results):
    rows = []
    for b in load_json(os.path.join(results, "tag_bench.json"))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        if "items_per_second" in b:
            rows.append((b["run_name"], f"{b['items_per_second'] / 1e6:.2f} M files/s",
                         f"{b['real_time']:.0f} {b['time_unit']}/file"))
        elif "bytes_per_second" in b:
            rows.append((b["run_name"], f"{b['bytes_per_second'] / 1e6:.0f} MB/s", ""))
    return rows


def run(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, check=False).stdout.strip()
    except OSError:
        return "?"


def machine(albums, results):
    model = re.search(r"Model name:\s*(.*)", run(["lscpu"]))
    with open("/proc/meminfo") as f:
        mem_kib = int(re.search(r"MemTotal:\s+(\d+)", f.read()).group(1))
    with open(os.path.join(results, "loadavg-start.txt")) as f:
        load_start = " ".join(f.read().split()[:3])
    with open("/proc/loadavg") as f:
        load_end = " ".join(f.read().split()[:3])
    return [
        ("CPU", model.group(1) if model else "?"),
        ("Cores", run(["nproc"])),
        ("RAM", f"{mem_kib / 1024 / 1024:.1f} GiB"),
        ("File system of the albums", run(["findmnt", "-no", "FSTYPE,SOURCE,OPTIONS", "-T", albums])),
        ("Kernel", platform.release()),
        ("Compiler", run(["c++", "--version"]).splitlines()[0]),
        ("hyperfine", run(["hyperfine", "--version"])),
        ("Python, mutagen", platform.python_version() + ", " + run(["/usr/bin/python3", "-c", "import mutagen; print(mutagen.version_string)"])),
        ("Load average (1, 5, 15 min) at start / end", f"{load_start} / {load_end}"),
    ]


def ms(seconds):
    return f"{seconds * 1000:.1f}"


def plot(results, docs, sizes, times):
    data = os.path.join(results, "plot.dat")
    with open(data, "w") as f:
        for n in sizes:
            row = [times[n].get(name, {}).get("median") for name in ("velumir", "floor", "mutagen")]
            f.write(f"{n} " + " ".join("NaN" if v is None else f"{v * 1000:.4f}" for v in row) + "\n")
    image = os.path.join(docs, "performance.png")
    script = f"""
set terminal pngcairo size 1000,420 font ",10"
set output "{image}"
set multiplot layout 1,2
set logscale xy
set grid
set key top left
set xlabel "files in the album"
set ylabel "median wall time (ms)"
set title "Whole-process time, warm cache"
plot "{data}" using 1:2 with linespoints lw 2 title "velumir", \\
     "" using 1:3 with linespoints lw 2 title "floor (open, read 4 KiB, close)", \\
     "" using 1:4 with linespoints lw 2 title "mutagen script"
set ylabel "microseconds per file"
set title "Time per file (flat = linear cost)"
set key top right
plot "{data}" using 1:($2*1000/$1) with linespoints lw 2 title "velumir", \\
     "" using 1:($3*1000/$1) with linespoints lw 2 title "floor", \\
     "" using 1:($4*1000/$1) with linespoints lw 2 title "mutagen script"
unset multiplot
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True)
    parser.add_argument("--albums", required=True)
    parser.add_argument("--sizes", required=True)
    parser.add_argument("--mutagen-max", type=int, required=True)
    parser.add_argument("--docs", required=True)
    a = parser.parse_args()
    sizes = [int(s) for s in a.sizes.split()]
    times = {n: timings(a.results, n) for n in sizes}
    rss = {n: {p: peak_rss_kib(a.results, n, p) for p in ("velumir", "floor", "mutagen")} for n in sizes}

    out = ["| Files | velumir (ms) | floor (ms) | mutagen script (ms) | velumir / floor | mutagen / velumir "
           "| velumir CPU (ms) | floor CPU (ms) | velumir peak RSS | budget 8 MiB + 2 KiB/file | mutagen peak RSS |",
           "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for n in sizes:
        t = times[n]
        v, f, m = t["velumir"], t["floor"], t.get("mutagen")
        budget = BUDGET_BASE_KIB + BUDGET_PER_FILE_KIB * n
        out.append(f"| {n:,} | {ms(v['median'])} | {ms(f['median'])} | "
                   + (f"{ms(m['median'])} ({m['runs']} runs)" if m else "-") + f" | {v['median'] / f['median']:.2f} | "
                   + (f"{m['median'] / v['median']:.1f}" if m else "-")
                   + f" | {ms(v['cpu'])} | {ms(f['cpu'])} | {rss[n]['velumir'] / 1024:.1f} MiB | {budget / 1024:.1f} MiB"
                   + f" | {rss[n]['mutagen'] / 1024:.1f} MiB |")
    table = "\n".join(out)

    targets = []
    def target(text, value, ok):
        targets.append(f"| {text} | {value} | {'met' if ok else '**missed**'} |")

    if 10000 in times:
        r = times[10000]["velumir"]["median"] / times[10000]["floor"]["median"]
        rc = times[10000]["velumir"]["cpu"] / times[10000]["floor"]["cpu"]
        target("velumir ≤ 1.5 × floor, 10,000 files", f"{r:.2f} × (CPU time: {rc:.2f} ×)", r <= 1.5)
    notes = []
    if 1000 in times and "mutagen" in times[1000]:
        r = times[1000]["mutagen"]["median"] / times[1000]["velumir"]["median"]
        rf = times[1000]["mutagen"]["median"] / times[1000]["floor"]["median"]
        if rf < 25:
            notes.append(f"On this machine even the floor is only {rf:.1f} × faster than the mutagen script at "
                         "1,000 files, so no program that opens and reads every file can be 25 × faster here.")
        target("velumir ≥ 25 × faster than the mutagen script, 1,000 files", f"{r:.1f} × (floor: {rf:.1f} ×)", r >= 25)
    if 10000 in times and 100000 in times:
        r = times[100000]["velumir"]["median"] / times[10000]["velumir"]["median"]
        rf = times[100000]["floor"]["median"] / times[10000]["floor"]["median"]
        rc = times[100000]["velumir"]["cpu"] / times[10000]["velumir"]["cpu"]
        target("time(100,000) / time(10,000) ≤ 12", f"{r:.2f} (CPU time: {rc:.2f}; floor: {rf:.2f})", r <= 12)
    worst = max(rss[n]["velumir"] - BUDGET_PER_FILE_KIB * n for n in sizes)
    target("peak RSS ≤ 8 MiB + 2 KiB per file, every size",
           "; ".join(f"{n:,}: {rss[n]['velumir'] / 1024:.1f} of {(BUDGET_BASE_KIB + 2 * n) / 1024:.1f} MiB" for n in sizes),
           worst <= BUDGET_BASE_KIB)

    calls = {}
    syscall_rows = []
    if os.path.exists(os.path.join(a.results, "syscalls-velumir.txt")):
        for name in ("velumir", "floor", "mutagen"):
            calls[name] = syscalls(os.path.join(a.results, f"syscalls-{name}.txt"))
        per_file = calls["velumir"][0] / 10000
        target("≤ 4.5 system calls per file, 10,000 files", f"{per_file:.3f} (floor: {calls['floor'][0] / 10000:.3f})",
               per_file <= 4.5)
        syscall_rows = ["| Program | calls | per file | largest rows (calls) |", "|---|---:|---:|---|"]
        for name, (total, rows) in calls.items():
            top = ", ".join(f"{k} {v:,}" for k, v in sorted(rows.items(), key=lambda kv: -kv[1])[:6])
            syscall_rows.append(f"| {name} | {total:,} | {total / 10000:.3f} | {top} |")

    cover_rows = ["| Cover item | Program | bytes read from the file | read calls on it | largest read "
                  "| bytes read by the process, all files |", "|---|---|---:|---:|---:|---:|"]
    worst_cover = 0
    for where in ("last", "first"):
        for name in ("velumir", "floor", "mutagen"):
            got, n_calls, largest, total = cover_reads(os.path.join(a.results, f"cover-{where}-{name}.txt"))
            if name == "velumir":
                worst_cover = max(worst_cover, got)
            cover_rows.append(f"| {where} | {name} | {got:,} | {n_calls} | {largest:,} | {total:,} |")
    target("a file with a 4 MiB cover costs ≤ 16 KiB of reads", f"{worst_cover:,} bytes", worst_cover <= COVER_LIMIT)

    startup = load_json(os.path.join(a.results, "startup.json"))["results"]
    startup_rows = ["| Program | median wall (ms) | CPU (ms) |", "|---|---:|---:|"]
    startup_rows += [f"| {r['command']} | {ms(r['median'])} | {ms(r['user'] + r['system'])} |" for r in startup]

    micro_rows = ["| Benchmark (median of 5) | rate | time |", "|---|---:|---:|"]
    micro_rows += [f"| {name} | {rate} | {per} |" for name, rate, per in micro(a.results)]

    plot(a.results, a.docs, sizes, times)
    with open(os.path.join(a.results, "commands.txt")) as f:
        commands = f.read().strip()
    big = ", ".join(f"{n:,}" for n in sizes if n > a.mutagen_max)
    lines = "\n".join
    fields = {
        "date": datetime.date.today().isoformat(),
        "runs": f"{times[sizes[0]]['velumir']['runs']} runs at {sizes[0]:,} files down to "
                f"{times[sizes[-1]]['velumir']['runs']} at {sizes[-1]:,}",
        "mutagen_runs": f"The mutagen script was timed with 3 runs on the {big}-file album." if big else "",
        "table": table, "startup": lines(startup_rows), "targets": lines(targets), "notes": lines(notes),
        "syscalls": lines(syscall_rows), "cover": lines(cover_rows), "micro": lines(micro_rows),
        "machine": lines(f"| {k} | {v} |" for k, v in machine(a.albums, a.results)), "commands": commands,
    }
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "performance.md.in")) as f:
        doc = string.Template(f.read()).substitute(fields).splitlines()
    # The sections that other scripts write (library.sh: "A whole library")
    # or that are written by hand ("A library on a share") stay.
    path = os.path.join(a.docs, "performance.md")
    if os.path.exists(path):
        ours = {part[0] for part in split_sections(doc)[1]}
        doc = put_sections(doc, [part for part in split_sections(read_page(path))[1] if part[0] not in ours])
    write_page(path, doc)
    print(table)
    print()
    print("\n".join(targets))


if __name__ == "__main__":
    main()
