#!/usr/bin/env bash
# Times a whole library: `velumir --recursive album.cue` against the
# find/xargs command of docs/manual.md ("A whole library", run exactly as
# printed there, with the velumir built here first on PATH), on libraries
# of 1,000 and 10,000 albums of 12 files each on the local disk. Warm cache
# (new sheets, and sheets rewritten), cold cache, peak RSS and system calls;
# the figures go into the section "A whole library" of docs/performance.md
# (the rest of the page is left as it is). One command:
#
#   bench/library.sh
#
# Needs: cmake, a C++ compiler, and from Debian
#   apt-get install hyperfine strace time
# Run as root for a cold cache through /proc/sys/vm/drop_caches; otherwise
# every file's pages are dropped with posix_fadvise (see library.py).
#
# Settings (environment):
#   VELUMIR_LIBRARY_BUILD   build directory (default: build/libbench)
#   VELUMIR_LIBRARY_ALBUMS  where the libraries go, on a disk-backed file
#                           system (default: the build directory's albums/)
#   VELUMIR_LIBRARY_SIZES   albums per library (default: "1000 10000"); the
#                           last one is timed, all of them show the memory
#   VELUMIR_LIBRARY_RUNS    runs of each command, warm and cold (default: 3)
#   VELUMIR_LIBRARY_REWRITE_RUNS  warm runs over existing sheets (default: 2)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${VELUMIR_LIBRARY_BUILD:-$root/build/libbench}
albums=${VELUMIR_LIBRARY_ALBUMS:-$build/albums}
sizes=${VELUMIR_LIBRARY_SIZES:-"1000 10000"}
runs=${VELUMIR_LIBRARY_RUNS:-3}
rewrite_runs=${VELUMIR_LIBRARY_REWRITE_RUNS:-2}
python=/usr/bin/python3
helper=$here/library.py
results=$build/results
sheet=album.cue
export LC_ALL=C.UTF-8

die() { echo "library.sh: $*" >&2; exit 1; }

# hyperfine -N splits its commands at spaces.
[[ $build$albums =~ [[:space:]] ]] && die "the build and album directories must not hold spaces"
# shellcheck source=bench/results.sh
. "$here/results.sh"
require_tools "hyperfine strace time" cmake hyperfine strace /usr/bin/time

echo "== build ($build)"
logged cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELUMIR_TESTS=OFF >/dev/null
logged cmake --build "$build" --target velumir -j"$(nproc)" >/dev/null
velumir=$build/velumir
# The manual's command finds velumir on PATH: this directory holds it alone.
mkdir -p "$build/path"
ln -sf "$velumir" "$build/path/velumir"
# A plain PATH: each directory before the one holding sh costs the
# manual's command a failed execve per album.
export PATH=$build/path:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# The manual's command, byte for byte: the first sh block of its section.
library_command=$results/library-command.sh
awk '/^## A whole library$/ { section = 1; next }
     section && /^```sh$/ { block = 1; next }
     block && /^```$/ { exit }
     block { print }' "$root/docs/manual.md" >"$library_command"
[[ -s $library_command ]] || die "docs/manual.md's 'A whole library' shows no sh block"
recursive=("$velumir" --recursive "$sheet")
parallel=(sh "$library_command")

fstype=$(findmnt -no FSTYPE -T "$albums")
case $fstype in
tmpfs | ramfs | devtmpfs) die "$albums is on $fstype; set VELUMIR_LIBRARY_ALBUMS to a directory on a disk" ;;
esac
echo "== libraries in $albums ($fstype, $(findmnt -no SOURCE -T "$albums"))"
generator=$(cat "$here/make_album.py" "$helper" | sha1sum | cut -c1-12)
for n in $sizes; do
    made_once "$albums/library-$n" "$generator" "$python" "$helper" make "$albums/library-$n" "$n"
done
# Written-back now, so that no run pays for the making.
sync

read -ra sizes_array <<<"$sizes"
big=${sizes_array[-1]}
library=$albums/library-$big
reset=("$python" "$helper" reset "$library")

echo "== same sheets from both commands ($big albums)"
cd "$library"
sheet_sums() { find . -name "$sheet" -type f -print0 | LC_ALL=C sort -z | xargs -0 sha1sum; }
"${reset[@]}"
logged "${recursive[@]}" >"$results/recursive-output.txt" || die "velumir --recursive failed (see $results/recursive-output.txt)"
sheet_sums >"$results/sheets-recursive.txt"
"${reset[@]}"
logged "${parallel[@]}" >"$results/parallel-output.txt" 2>&1 || die "the manual's command failed (see $results/parallel-output.txt)"
sheet_sums >"$results/sheets-parallel.txt"
cmp -s "$results/sheets-recursive.txt" "$results/sheets-parallel.txt" || die "the two commands wrote different sheets"
found=$(wc -l <"$results/sheets-recursive.txt")
((found == big)) || die "$found sheets for $big albums"
[[ $(grep -c ': Done\.$' "$results/recursive-output.txt") == "$big" ]] || die "velumir --recursive did not say Done for every album"

# hyperfine runs every run of one command before the next: one run of each
# per round, alternating, so that a burst of other work on the shared
# machine falls on both alike.
timed() {  # label runs prepare-command
    local label=$1 count=$2 prepare=$3 round
    for ((round = 1; round <= count; round++)); do
        logged hyperfine -N --style none --runs 1 --prepare "$prepare" \
            --export-json "$results/time-$label-round$round.json" \
            -n recursive "${recursive[*]}" -n parallel "${parallel[*]}"
        echo "$label: round $round of $count"
    done
}

echo "== warm cache, new sheets (hyperfine)"
find . -type f -print0 | xargs -0 cat >/dev/null  # into the page cache
timed warm "$runs" "${reset[*]}"

echo "== warm cache, rewriting the sheets (hyperfine)"
# Each run replaces the sheets the run before it left.
timed rewrite "$rewrite_runs" sync

echo "== cold cache (hyperfine)"
method=$("$python" "$helper" cold-method "$library")
echo "$method" >"$results/cold-method.txt"
if command -v vmtouch >/dev/null; then
    # How much of the library is still in the page cache after the drop.
    "${reset[@]}" --cold "$method"
    vmtouch "$library" >"$results/cold-check.txt"
fi
timed cold "$runs" "${reset[*]} --cold $method"

echo "== peak RSS (/usr/bin/time -v)"
for n in $sizes; do
    cd "$albums/library-$n"
    "$python" "$helper" reset .
    logged /usr/bin/time -v -o "$results/rss-$n-recursive.txt" "${recursive[@]}" >/dev/null
    "$python" "$helper" reset .
    logged /usr/bin/time -v -o "$results/rss-$n-parallel.txt" "${parallel[@]}"
done

small=${sizes_array[0]}
echo "== system calls (strace -c -w -f, $small albums)"
cd "$albums/library-$small"
"$python" "$helper" reset .
logged strace -c -w -f -o "$results/syscalls-recursive.txt" "${recursive[@]}" >/dev/null
"$python" "$helper" reset .
logged strace -c -w -f -o "$results/syscalls-parallel.txt" "${parallel[@]}"

cd "$root"
echo "== report"
"$python" "$helper" report --results "$results" --library "$library" --docs "$root/docs" --sizes "$sizes"
