#!/usr/bin/env bash
# What ReplayGain costs an extended sheet: `velumir album.cue` against
# `velumir --extended album.cue` over an album whose tags hold ReplayGain
# (no header may be read: system calls per file unchanged) and over one
# whose tags hold none (one read more per file, at the stream's start),
# system calls from strace and times warm and cold. The figures go into the
# section "ReplayGain in extended sheets" of docs/performance.md. One
# command:
#
#   bench/replaygain.sh
#
# Needs: cmake, a C++ compiler, and from Debian
#   apt-get install hyperfine strace
#
# Settings (environment):
#   VELUMIR_REPLAYGAIN_BUILD   build directory (default: build/replaygain)
#   VELUMIR_REPLAYGAIN_ALBUMS  where the albums go, on a disk-backed file
#                              system (default: the build directory's albums/)
#   VELUMIR_REPLAYGAIN_FILES   files per album (default: 2000)
#   VELUMIR_REPLAYGAIN_RUNS    timed runs of each command (default: 15)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${VELUMIR_REPLAYGAIN_BUILD:-$root/build/replaygain}
albums=${VELUMIR_REPLAYGAIN_ALBUMS:-$build/albums}
files=${VELUMIR_REPLAYGAIN_FILES:-2000}
runs=${VELUMIR_REPLAYGAIN_RUNS:-15}
python=/usr/bin/python3
helper=$here/replaygain.py
results=$build/results-replaygain
export LC_ALL=C.UTF-8

die() { echo "replaygain.sh: $*" >&2; exit 1; }

# shellcheck source=bench/results.sh
. "$here/results.sh"
require_tools "hyperfine strace" cmake hyperfine strace

echo "== build ($build)"
logged cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
logged cmake --build "$build" --target velumir -j2 >/dev/null
velumir=$build/velumir

generator=$(cat "$here/make_album.py" "$helper" | sha1sum | cut -c1-12)
made_once "$albums/replaygain-$files" "$generator" "$python" "$helper" make "$albums/replaygain-$files" "$files"
sync

for album in items header; do
    cd "$albums/replaygain-$files/$album"
    echo "== $album: the same sheet but for the extended lines, and ReplayGain in it"
    "$velumir" album.cue >/dev/null || die "velumir failed in $album"
    "$velumir" --extended extended.cue >/dev/null || die "velumir --extended failed in $album"
    [[ $(grep -c '^    REM REPLAYGAIN_TRACK_GAIN ' extended.cue) == "$files" ]] ||
        die "$album: not every track has its gain"
    echo "== $album: system calls (strace -c -f)"
    for option in plain extended; do
        rm -f album.cue
        flags=()
        [[ $option == extended ]] && flags=(--extended)
        logged strace -c -f -o "$results/syscalls-$album-$option.txt" "$velumir" "${flags[@]}" album.cue >/dev/null
    done
    for cache in warm cold; do
        echo "== $album: $cache cache (hyperfine, $runs runs each)"
        prepare="rm -f album.cue"
        [[ $cache == cold ]] && prepare="$python $helper cold ."
        logged hyperfine -N --style none --runs "$runs" --prepare "$prepare" \
            --export-json "$results/time-$album-$cache.json" \
            -n plain "$velumir album.cue" -n extended "$velumir --extended album.cue"
    done
    rm -f album.cue extended.cue
done

cd "$root"
echo "== report"
"$python" "$helper" report "$results" "$albums" "$root/docs" "$files"
