#!/usr/bin/env bash
# Builds velumir and the benchmarks, makes album directories of 100 to
# 100,000 files on the local disk, measures velumir against the I/O floor
# (floor.c) and a mutagen script (mutagen_cue.py), prints a table and writes
# docs/performance.md with a plot. One command:
#
#   bench/run.sh
#
# Needs: cmake, a C and C++ compiler, Google Benchmark, and from Debian
#   apt-get install hyperfine strace time gnuplot-nox python3-mutagen
#
# Settings (environment):
#   VELUMIR_BENCH_BUILD   build directory (default: build/bench)
#   VELUMIR_BENCH_ALBUMS  where the albums go, on a disk-backed file system
#                         (default: the build directory's albums/)
#   VELUMIR_BENCH_SIZES   album sizes (default: "100 1000 10000 100000")
#   VELUMIR_BENCH_MUTAGEN_MAX  largest album the mutagen script is timed on
#                         with the full number of runs; larger ones get 3
#                         (default: 10000)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${VELUMIR_BENCH_BUILD:-$root/build/bench}
albums=${VELUMIR_BENCH_ALBUMS:-$build/albums}
sizes=${VELUMIR_BENCH_SIZES:-"100 1000 10000 100000"}
mutagen_max=${VELUMIR_BENCH_MUTAGEN_MAX:-10000}
python=/usr/bin/python3
results=$build/results
sheet=bench.cue
# One character set for all three programs, so that their sheets compare.
export LC_ALL=C.UTF-8

die() { echo "run.sh: $*" >&2; exit 1; }

# shellcheck source=bench/results.sh
. "$here/results.sh"
require_tools "hyperfine strace time gnuplot-nox" cmake hyperfine strace gnuplot /usr/bin/time
"$python" -c 'import mutagen' 2>/dev/null || die "python3-mutagen is missing (apt-get install python3-mutagen)"

echo "== build ($build)"
logged cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELUMIR_BENCH=ON -DVELUMIR_TESTS=OFF >/dev/null
logged cmake --build "$build" --target velumir io_floor tag_bench -j"$(nproc)" >/dev/null
velumir=$build/velumir
floor=$build/bench/floor
mutagen_cue=$here/mutagen_cue.py
tag_bench=$build/bench/tag_bench

fstype=$(findmnt -no FSTYPE -T "$albums")
case $fstype in
tmpfs | ramfs | devtmpfs) die "$albums is on $fstype; set VELUMIR_BENCH_ALBUMS to a directory on a disk" ;;
esac
echo "== albums in $albums ($fstype, $(findmnt -no SOURCE -T "$albums"))"
generator=$(sha1sum "$here/make_album.py" | cut -c1-12)
make_album() {  # directory count [options]; kept while the generator is unchanged
    made_once "$1" "$generator-$2$(printf '%s' "${@:3}" | tr -c 'a-z0-9' '-')" "$python" "$here/make_album.py" "$@"
}
for n in $sizes; do make_album "$albums/album-$n" "$n"; done
make_album "$albums/cover-last" 1 --cover last
make_album "$albums/cover-first" 1 --cover first

# Which command is timed, by name: velumir, floor, mutagen.
program() {
    case $1 in
    velumir) echo "$velumir $sheet" ;;
    floor) echo "$floor" ;;
    mutagen) echo "$python $mutagen_cue mutagen.cue" ;;
    esac
}

echo "== same sheets from velumir and the mutagen script"
for n in $sizes cover-last cover-first; do
    [[ $n == cover-* ]] && dir=$albums/$n || dir=$albums/album-$n
    (cd "$dir" && $velumir $sheet >/dev/null && $python "$mutagen_cue" mutagen.cue >/dev/null &&
        cmp -s $sheet mutagen.cue) || die "the sheets in $dir differ"
done

echo "== start-up alone (an empty directory)"
mkdir -p "$albums/empty"
cd "$albums/empty"
# velumir without arguments prints its usage; the floor finds nothing; the
# script's share is starting Python and importing mutagen.
logged hyperfine -N --style basic --warmup 3 --runs 40 --export-json "$results/startup.json" \
    -n velumir "$velumir" -n floor "$floor" -n mutagen "$python -c 'import mutagen.apev2'" | grep -E '^(Benchmark|  Time)'

echo "== wall time (hyperfine, warm cache)"
# The runs of each album are split into rounds, each round timing the
# programs one after another, so that a burst of other work on the machine
# falls on all of them alike; the report pools the rounds.
rounds=5
runs_per_round() {  # count -> runs of each program in one round
    case $1 in
    100 | 1000) echo 12 ;;
    10000) echo 6 ;;
    *) echo 2 ;;
    esac
}
for n in $sizes; do
    cd "$albums/album-$n"
    find . -name '*.mpc' -print0 | xargs -0 cat >/dev/null  # into the page cache
    with_mutagen=()
    ((n <= mutagen_max)) && with_mutagen=(-n mutagen "$(program mutagen)")
    for ((round = 1; round <= rounds; round++)); do
        logged hyperfine -N --style none --warmup 1 --runs "$(runs_per_round "$n")" \
            --export-json "$results/time-$n-round$round.json" \
            -n velumir "$(program velumir)" -n floor "$(program floor)" "${with_mutagen[@]}"
    done
    if ((n > mutagen_max)); then
        logged hyperfine -N --style none --warmup 1 --runs 3 --export-json "$results/time-$n-mutagen.json" \
            -n mutagen "$(program mutagen)"
    fi
    echo "$n files: done"
done

echo "== peak RSS (/usr/bin/time -v)"
for n in $sizes; do
    cd "$albums/album-$n"
    for name in velumir floor mutagen; do
        # shellcheck disable=SC2046
        logged /usr/bin/time -v -o "$results/rss-$n-$name.txt" $(program "$name") >/dev/null
    done
done

echo "== system calls (strace -c -f, 10,000 files)"
if [[ -d $albums/album-10000 ]]; then
    cd "$albums/album-10000"
    for name in velumir floor mutagen; do
        # shellcheck disable=SC2046
        logged strace -c -f -o "$results/syscalls-$name.txt" $(program "$name") >/dev/null
    done
fi

echo "== reads of a file with a 4 MiB cover (strace -e trace=read,pread64)"
for where in last first; do
    cd "$albums/cover-$where"
    for name in velumir floor mutagen; do
        # shellcheck disable=SC2046
        logged strace -f -y -s 0 -e trace=read,pread64 -o "$results/cover-$where-$name.txt" $(program "$name") >/dev/null
    done
done

echo "== tag reader micro-benchmarks"
logged "$tag_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out_format=json --benchmark_out="$results/tag_bench.json" >/dev/null 2>"$results/tag_bench.log"

cd "$root"
echo "== report"
"$python" "$here/report.py" --results "$results" --albums "$albums" --sizes "$sizes" \
    --mutagen-max "$mutagen_max" --docs "$root/docs"
