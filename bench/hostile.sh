#!/usr/bin/env bash
# Times velumir on tags made to be slow or hungry to read (bench/make_hostile.py:
# runs of empty items, an ordinary tag of the same size, many values over
# 16 KiB of a key no sheet reads, a title repeated in many items, a huge value of zero bytes in a sparse file, a large Latin-1 value),
# each at two sizes, with /usr/bin/time -v for wall time and peak RSS. The
# figures, with the growth from one size to the next, go into the section
# "Hostile inputs" at the end of docs/performance.md (the rest of the page is
# left as it is). One command:
#
#   bench/hostile.sh
#
# Needs: cmake, a C++ compiler, git, and from Debian `apt-get install time`.
# The inputs take about 4 GB on disk (the zero value is a hole).
#
# Settings (environment):
#   VELUMIR_HOSTILE_BUILD     build directory (default: build/hostile)
#   VELUMIR_HOSTILE_INPUTS    where the inputs go, on a disk-backed file
#                             system (default: the build directory's inputs/)
#   VELUMIR_HOSTILE_RUNS      runs of each program on each input; the median
#                             is reported (default: 3)
#   VELUMIR_HOSTILE_BASELINE  a git revision (a commit before a change) to
#                             build and time as well, as "before"; its sheets
#                             must equal this tree's (default: none)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${VELUMIR_HOSTILE_BUILD:-$root/build/hostile}
albums=${VELUMIR_HOSTILE_INPUTS:-$build/inputs}
runs=${VELUMIR_HOSTILE_RUNS:-3}
baseline=${VELUMIR_HOSTILE_BASELINE:-}
python=/usr/bin/python3
results=$build/results
sheet=hostile.cue
export LC_ALL=C.UTF-8

# Each input at two sizes, the second twice the first.
inputs=(
    "empty-runs 16" "empty-runs 32"
    "ordinary 16" "ordinary 32"
    "many-values 131072" "many-values 262144"
    "repeated-title 16000" "repeated-title 32000"
    "zero-value 1073741824" "zero-value 2147483647"
    "latin1-value 128" "latin1-value 256"
)

die() { echo "hostile.sh: $*" >&2; exit 1; }

for tool in cmake git /usr/bin/time; do
    command -v "$tool" >/dev/null || die "$tool is missing (apt-get install cmake git time)"
done

# shellcheck source=bench/results.sh
. "$here/results.sh"

configure_and_build() {  # source-dir build-dir
    logged cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DVELUMIR_TESTS=OFF >/dev/null
    logged cmake --build "$2" --target velumir -j2 >/dev/null
}

echo "== build ($build)"
configure_and_build "$root" "$build"
programs=(after)
declare -A velumir=([after]=$build/velumir)
if [[ -n $baseline ]]; then
    echo "== build of $baseline"
    rm -rf "$build/baseline-src"
    mkdir -p "$build/baseline-src"
    git -C "$root" archive "$baseline" | tar -x -C "$build/baseline-src"
    git -C "$root" rev-parse "$baseline" >"$results/baseline.txt"
    configure_and_build "$build/baseline-src" "$build/baseline"
    programs=(before after)
    velumir[before]=$build/baseline/velumir
fi

fstype=$(findmnt -no FSTYPE -T "$albums")
case $fstype in
tmpfs | ramfs | devtmpfs) die "$albums is on $fstype; set VELUMIR_HOSTILE_INPUTS to a directory on a disk" ;;
esac
echo "== inputs in $albums ($fstype)"
generator=$(sha1sum "$here/make_hostile.py" | cut -c1-12)
for input in "${inputs[@]}"; do
    read -r kind size <<<"$input"
    dir=$albums/$kind-$size
    if [[ -e $dir/.made-$generator ]]; then
        echo "(cd $PWD && $python $here/make_hostile.py $kind $dir $size)  # made by an earlier run, kept" >>"$commands"
        continue
    fi
    rm -rf "$dir"
    logged "$python" "$here/make_hostile.py" "$kind" "$dir" "$size"
    touch "$dir/.made-$generator"
done

echo "== wall time and peak RSS (/usr/bin/time -v, $runs runs each)"
for input in "${inputs[@]}"; do
    read -r kind size <<<"$input"
    cd "$albums/$kind-$size"
    cat ./*.mpc >/dev/null  # into the page cache
    for program in "${programs[@]}"; do
        for ((run = 1; run <= runs; run++)); do
            rm -f "$sheet"
            logged /usr/bin/time -v -o "$results/time-$program-$kind-$size-$run.txt" \
                "${velumir[$program]}" "$sheet" >/dev/null || die "velumir failed on $kind $size"
        done
        mv "$sheet" "$results/sheet-$program-$kind-$size.cue"
    done
    if [[ -n $baseline ]]; then
        cmp -s "$results/sheet-before-$kind-$size.cue" "$results/sheet-after-$kind-$size.cue" ||
            die "the sheets of $kind $size differ before and after"
    fi
    echo "$kind $size: done"
done

cd "$root"
echo "== report"
"$python" "$here/hostile_report.py" --results "$results" --albums "$albums" --docs "$root/docs" \
    --inputs "${inputs[@]}"
