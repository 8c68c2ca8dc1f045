#!/usr/bin/env bash
# Times a library on a network share, simulated by bench/latency_fs (FUSE: a
# set wait before every request, nothing cached by the kernel), at several
# waits: `velumir --recursive album.cue` with its default pool and with
# `--jobs=1`, against the overlapped floor (bench/overlap_floor with 64
# threads: list every directory, read the last 4 KiB of every file) and the
# serial floor (the same with one thread); reruns over unchanged sheets;
# then a large library on the local disk, warm, rerun and cold. The plain
# run is timed again with its standard error on a pseudo-terminal, where
# it draws its progress line, and a rerun also as a dry run. Every run of
# velumir is checked: its sheets are those of a serial run, no temporary
# file is left, and it said Done for every album; every rerun counts the
# sheets whose inode or mtime it changed. A velumir without --jobs has
# those rows skipped. Prints a markdown table, also left in the results
# directory (table.md). One command:
#
#   bench/share.sh
#
# Needs: cmake, a C and C++ compiler, /dev/fuse, and from Debian
#   apt-get install libfuse3-dev fuse3 libbenchmark-dev hyperfine time
# Run as root: to mount, and for cold runs through drop_caches (otherwise
# every file's pages are dropped with posix_fadvise, see library.py).
#
# Settings (environment):
#   VELUMIR_SHARE_BUILD    build directory (default: build/share)
#   VELUMIR_SHARE_ALBUMS   where the libraries go, on a disk-backed file
#                          system (default: the build directory's albums/)
#   VELUMIR_SHARE_COUNT    albums of 12 files on the share (default: 200;
#                          0: no runs on the share)
#   VELUMIR_SHARE_DELAYS   waits per request in microseconds
#                          (default: "200 1000 5000")
#   VELUMIR_SHARE_RERUN_DELAYS  the waits at which reruns are timed
#                          (default: 1000)
#   VELUMIR_SHARE_UNKNOWN_TYPES  1: the share's listings give no entry's
#                          kind (DT_UNKNOWN), so that each entry velumir
#                          needs the kind of is a look-up (default: 0)
#   VELUMIR_SHARE_LOCAL_COUNT   albums of the local library (default: 10000;
#                          0: no local runs)
#   VELUMIR_SHARE_THREADS  threads of the overlapped floor (default: 64)
#   VELUMIR_SHARE_RUNS     most runs of a command in one case (default: 3)
#   VELUMIR_SHARE_BUDGET   seconds that a command's runs in one case may take:
#                          runs after the first only while they fit (default: 30)
#   VELUMIR_SHARE_AUDIO_BYTES  mean length of a file, audio beyond the filler
#                          being a hole (default: 6000000, some 4 minutes)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${VELUMIR_SHARE_BUILD:-$root/build/share}
albums=${VELUMIR_SHARE_ALBUMS:-$build/albums}
count=${VELUMIR_SHARE_COUNT:-200}
delays=${VELUMIR_SHARE_DELAYS:-"200 1000 5000"}
rerun_delays=${VELUMIR_SHARE_RERUN_DELAYS:-1000}
unknown_types=${VELUMIR_SHARE_UNKNOWN_TYPES:-0}
local_count=${VELUMIR_SHARE_LOCAL_COUNT:-10000}
threads=${VELUMIR_SHARE_THREADS:-64}
runs=${VELUMIR_SHARE_RUNS:-3}
budget=${VELUMIR_SHARE_BUDGET:-30}
audio_bytes=${VELUMIR_SHARE_AUDIO_BYTES:-6000000}
python=/usr/bin/python3
helper=$here/share.py
library_py=$here/library.py
results=$build/results
mnt=$build/mnt
sheet=album.cue
export LC_ALL=C.UTF-8

die() { echo "share.sh: $*" >&2; exit 1; }

# hyperfine -N splits its commands at spaces.
[[ $build$albums =~ [[:space:]] ]] && die "the build and album directories must not hold spaces"
# shellcheck source=bench/results.sh
. "$here/results.sh"
require_tools "cmake fuse3 hyperfine time" cmake hyperfine fusermount3 mountpoint /usr/bin/time
[[ -e /dev/fuse ]] || die "/dev/fuse is missing: this machine cannot mount a FUSE file system"

echo "== build ($build)"
logged cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELUMIR_BENCH=ON -DVELUMIR_TESTS=OFF >/dev/null
grep -q '^FUSE3_FOUND:INTERNAL=1' "$build/CMakeCache.txt" || die "libfuse3 is missing (apt-get install libfuse3-dev)"
logged cmake --build "$build" --target velumir latency_fs overlap_floor on_terminal -j"$(nproc)" >/dev/null
velumir=$build/velumir
latency_fs=$build/bench/latency_fs
floor=$build/bench/overlap_floor

# The commands by name, as hyperfine -N takes them, and as the table shows them.
declare -A command
command[recursive]="$velumir --recursive $sheet"
command[jobs1]="$velumir --recursive --jobs=1 $sheet"
command[terminal]="$build/bench/on_terminal $velumir --recursive $sheet"
command[dry]="$velumir --recursive --dry-run $sheet"
command[floor-many]="$floor $threads"
command[floor-serial]="$floor 1"
# shellcheck disable=SC2016  # the backquotes are markdown
printf '%s\t%s\n' recursive '`velumir --recursive`' jobs1 '`velumir --recursive --jobs=1`' \
    terminal '`velumir --recursive`, progress on a terminal' dry '`velumir --recursive --dry-run`' \
    floor-many "overlapped floor, $threads threads" floor-serial "serial floor" >"$results/commands.tsv"
# An older velumir takes `--jobs=1` for a sheet's name: ask its help, in a
# directory where it could write nothing that matters.
mkdir -p "$build/scratch"
if [[ $(cd "$build/scratch" && "$velumir" --help) == *--dry-run* ]]; then
    velumirs=(recursive jobs1 terminal)
    reruns=(recursive jobs1 terminal dry)
    serial=jobs1
elif [[ $(cd "$build/scratch" && "$velumir" --help) == *--jobs* ]]; then
    echo "(this velumir has no progress line or --dry-run: those rows are skipped)"
    velumirs=(recursive jobs1)
    reruns=(recursive jobs1)
    serial=jobs1
else
    echo "(this velumir has no --jobs: the --jobs=1 rows are skipped)"
    velumirs=(recursive)
    reruns=(recursive)
    serial=recursive
fi

generator=$(cat "$here/make_album.py" "$library_py" | sha1sum | cut -c1-12)
make_library() {  # directory albums
    made_once "$1" "$generator-$audio_bytes" "$python" "$library_py" make "$1" "$2" --audio-bytes "$audio_bytes"
}

# A run that every timed run is checked against: the serial walk, on the
# local disk (which also brings the library into the page cache).
make_reference() {  # directory albums
    logged "$python" "$library_py" reset "$1"
    # shellcheck disable=SC2086  # split as hyperfine -N splits it
    (cd "$1" && logged ${command[$serial]} >/dev/null)
    "$python" "$helper" reference "$1" "$results/reference-$(basename "$1").json" --albums "$2"
}

lfs_options=()
kinds=
if [[ $unknown_types == 1 ]]; then
    lfs_options=(--unknown-types)
    kinds=", kinds unknown"
fi
lfs_pid=
unmount() {
    cd "$root"
    if [[ -n $lfs_pid ]]; then
        logged fusermount3 -u "$mnt" || true
        wait "$lfs_pid" || true
        lfs_pid=
    fi
}
trap unmount EXIT
mount_share() {  # source delay_us
    mkdir -p "$mnt"
    mountpoint -q "$mnt" && die "$mnt is mounted already"
    echo "(cd $PWD && $latency_fs ${lfs_options[*]} --delay-us=$2 $1 $mnt -f) &  # serves until fusermount3 -u" \
        >>"$commands"
    "$latency_fs" "${lfs_options[@]}" --delay-us="$2" "$1" "$mnt" -f 2>"$results/latency_fs-$2.log" &
    lfs_pid=$!
    until mountpoint -q "$mnt"; do
        kill -0 "$lfs_pid" 2>/dev/null || die "latency_fs did not mount (see $results/latency_fs-$2.log)"
        sleep 0.1
    done
}

# The CPU time latency_fs has used, in clock ticks: the simulated server
# runs on the same processors as the client.
server_ticks() {
    awk '{ print $14 + $15 }' "/proc/$lfs_pid/stat"
}

# One timed run: hyperfine for the time, and on the first round
# /usr/bin/time -v around the command for its peak RSS.
timed_run() {  # case name round prepare
    local case=$1 name=$2 round=$3 prepare=$4 cmd=${command[$2]} ticks
    local args=(-N --style none --runs 1 --output "$results/out-$case-$name.txt"
        --export-json "$results/time-$case-round$round-$name.json")
    [[ -z $prepare ]] || args+=(--prepare "$prepare")
    ((round > 1)) || cmd="/usr/bin/time -v -o $results/rss-$case-$name.txt $cmd"
    [[ -z $lfs_pid ]] || ticks=$(server_ticks)
    logged hyperfine "${args[@]}" -n "$name" "$cmd"
    [[ -z $lfs_pid ]] || echo $(($(server_ticks) - ticks)) >>"$results/server-$case-$name.txt"
}

# Runs the commands of a case in rounds of one run each, so that a burst of
# other work on the shared machine falls on all of them alike; a command
# gets the runs that fit in the budget after its first. Velumir's first
# runs start from a library without sheets (the prepare command); its
# reruns start from the sheets of the run before.
run_case() {  # case where kind(first|rerun) run-in library albums prepare names...
    local case=$1 where=$2 kind=$3 dir=$4 library=$5 n=$6 prepare=$7
    shift 7
    printf '%s\t%s\t%s\t%s\n' "$case" "$where" "${kind/first/first run}" "$n" >>"$results/cases.tsv"
    local -A wanted=()
    local round name
    cd "$dir"
    for ((round = 1; round <= runs; round++)); do
        for name; do
            ((round <= ${wanted[$name]:-1})) || continue
            if [[ $name == floor-* ]]; then
                timed_run "$case" "$name" "$round" ""
                "$python" "$helper" floor-check "$results/out-$case-$name.txt" --files $((12 * n))
            elif [[ $kind == rerun ]]; then
                "$python" "$helper" snapshot "$library" "$results/snapshot.json"
                timed_run "$case" "$name" "$round" ""
                "$python" "$helper" changed "$library" "$results/snapshot.json" \
                    --append "$results/changed-$case-$name.txt" >/dev/null
            else
                timed_run "$case" "$name" "$round" "$prepare"
            fi
            if [[ $name != floor-* ]]; then
                "$python" "$helper" check "$library" --expect "$results/reference-$(basename "$library").json" \
                    --albums "$n" --output "$results/out-$case-$name.txt"
            fi
            if ((round == 1)); then
                wanted[$name]=$("$python" "$helper" rounds "$results/time-$case-round1-$name.json" \
                    --runs "$runs" --budget "$budget")
            fi
        done
        echo "$case: round $round of $runs"
    done
    cd "$root"
}

if ((count > 0)); then
    share=$albums/share-$count
    echo "== the share's library ($count albums, in $share)"
    make_library "$share" "$count"
    make_reference "$share" "$count"
    reset_share="$python $library_py reset $share"
    for delay in $delays; do
        where="share, $(awk "BEGIN { print $delay / 1000 }") ms$kinds"
        echo "== $where"
        mount_share "$share" "$delay"
        run_case "share-$delay" "$where" first "$mnt" "$share" "$count" "$reset_share" \
            "${velumirs[@]}" floor-many floor-serial
        if [[ " $rerun_delays " == *" $delay "* ]]; then
            run_case "share-$delay-rerun" "$where" rerun "$mnt" "$share" "$count" "" "${reruns[@]}"
        fi
        unmount
    done
fi

if ((local_count > 0)); then
    library=$albums/library-$local_count
    fstype=$(findmnt -no FSTYPE -T "$albums")
    case $fstype in
    tmpfs | ramfs | devtmpfs) die "$albums is on $fstype; set VELUMIR_SHARE_ALBUMS to a directory on a disk" ;;
    esac
    echo "== the local library ($local_count albums, in $library: $fstype)"
    make_library "$library" "$local_count"
    make_reference "$library" "$local_count"
    reset_local="$python $library_py reset $library"
    run_case local-warm "local disk, warm" first "$library" "$library" "$local_count" "$reset_local" "${velumirs[@]}"
    run_case local-rerun "local disk, warm" rerun "$library" "$library" "$local_count" "" "${reruns[@]}"
    method=$("$python" "$library_py" cold-method "$library")
    run_case local-cold "local disk, cold ($method)" first "$library" "$library" "$local_count" \
        "$reset_local --cold $method" "${velumirs[@]}"
fi

echo "== report ($results)"
"$python" "$helper" report --results "$results" --albums "$albums"
