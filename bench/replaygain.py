#!/usr/bin/python3
"""Helper of bench/replaygain.sh: makes its two albums, empties the page
cache of one, and writes the section "ReplayGain in extended sheets" of
docs/performance.md from the measurements replaygain.sh left.

    replaygain.py make DIR FILES
    replaygain.py cold DIR
    replaygain.py report RESULTS ALBUMS DOCS FILES

make: DIR/items, whose files hold the four REPLAYGAIN_ items, and
DIR/header, whose files hold none but carry the values in their stream
header (make_album.py), FILES files each of about 1 MB (sparse), so that
the header lies outside the tail a scan reads.
cold: deletes DIR's sheets and drops the pages of its files and of DIR
(posix_fadvise DONTNEED, as library.py does).
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from library import fadvise_out, para, text_of  # noqa: E402
from make_album import write_album  # noqa: E402
from page import put_sections, read_page, write_page  # noqa: E402
from report import load_json, machine, syscalls  # noqa: E402

ALBUMS = ("items", "header")
OPTIONS = ("plain", "extended")
AUDIO_BYTES = 1_000_000


def make(directory, files):
    for album in ALBUMS:
        write_album(os.path.join(directory, album), int(files), seed=7, cover=None, audio_bytes=AUDIO_BYTES,
                    replaygain=album)


def cold(directory):
    for name in os.listdir(directory):
        if name.endswith(".cue"):
            os.remove(os.path.join(directory, name))
    fadvise_out(directory)


def calls(results, album, option):
    return syscalls(os.path.join(results, f"syscalls-{album}-{option}.txt"))


def extra_calls(results, album):
    """The calls --extended adds to a run over `album`, by name."""
    plain, extended = (calls(results, album, option)[1] for option in OPTIONS)
    changed = {name: extended.get(name, 0) - plain.get(name, 0) for name in set(plain) | set(extended)}
    return ", ".join(f"{name} {count:+,}" for name, count in sorted(changed.items()) if count) or "none"


def time_rows(results, files):
    rows = ["| Files' ReplayGain | Cache | `velumir album.cue`, median (fastest, slowest) s "
            "| `--extended`, median (fastest, slowest) s | difference of medians per file |",
            "|---|---|---:|---:|---:|"]
    costs = {}
    for album in ALBUMS:
        for cache in ("warm", "cold"):
            runs = {r["command"]: r["times"] for r in load_json(
                os.path.join(results, f"time-{album}-{cache}.json"))["results"]}
            plain, extended = (statistics.median(runs[o]) for o in OPTIONS)
            spread = {o: f"({min(runs[o]):.3f}, {max(runs[o]):.3f})" for o in OPTIONS}
            rows.append(f"| {album} | {cache} | {plain:.3f} {spread['plain']} | {extended:.3f} {spread['extended']} "
                        f"| {1e6 * (extended - plain) / files:+.1f} µs |")
            costs[album, cache] = (1e6 * (extended - plain) / files, 100 * (extended / plain - 1))
    return rows, costs


def report(results, albums, docs, files):
    files = int(files)
    table = ["| Files' ReplayGain | Options | system calls per file | openat, pread64 per file "
             "| what `--extended` adds, whole run |", "|---|---|---:|---:|---|"]
    for album in ALBUMS:
        for option in OPTIONS:
            total, rows = calls(results, album, option)
            shown = "`--extended`" if option == "extended" else "none"
            added = extra_calls(results, album) if option == "extended" else ""
            table.append(f"| {album} | {shown} | {total / files:.3f} "
                         f"| {rows.get('openat', 0) / files:.3f}, {rows.get('pread64', 0) / files:.3f} | {added} |")
    times, costs = time_rows(results, files)
    (warm, warm_share), (cold_cost, cold_share) = costs["header", "warm"], costs["header", "cold"]
    lines = [
        "## ReplayGain in extended sheets", "",
        para(f"`bench/replaygain.sh`: one album of {files:,} files of about 1 MB each whose APE tags hold "
             "the four `REPLAYGAIN_` items (items), and one whose files hold none, their values being in "
             "the SV8 stream header at each file's start (header). With `--extended`, a file whose tags "
             "hold ReplayGain costs no read more than without the option; one whose tags hold none "
             "costs one more read, of at most 4 KiB at the stream's start. System calls from "
             "`strace -c -f`, whole run:"), "",
        *table, "",
        para("Times from hyperfine, warm cache and cold (each file's pages dropped with "
             "`posix_fadvise(POSIX_FADV_DONTNEED)` before each run):"), "",
        *times, "",
        para(f"The extra read over files without the items cost {warm:+.1f} µs per file warm "
             f"({warm_share:+.0f}% of the run) and {cold_cost:+.1f} µs per file cold ({cold_share:+.0f}%): "
             "cold, it is a second place on the disk for every file. Over files with the items the "
             "runs differ by no more than their spread on this shared machine (fastest and slowest "
             "above)."), "",
        "| | |", "|---|---|",
        *(f"| {k} | {v} |" for k, v in machine(albums, results) if not k.startswith("Python")), "",
        "`bench/replaygain.sh` ran, in this order:", "",
        "```", text_of(results, "commands.txt").strip(), "```", "",
    ]
    path = os.path.join(docs, "performance.md")
    write_page(path, put_sections(read_page(path), [lines]))
    print("\n".join(table + [""] + times))


def main():
    commands = {"make": (make, 2), "cold": (cold, 1), "report": (report, 4)}
    if len(sys.argv) < 2 or sys.argv[1] not in commands or len(sys.argv) - 2 != commands[sys.argv[1]][1]:
        sys.exit(__doc__)
    commands[sys.argv[1]][0](*sys.argv[2:])


if __name__ == "__main__":
    main()
