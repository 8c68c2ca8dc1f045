#!/bin/sh
# Runs the end-to-end suite with every run of the tool under valgrind
# memcheck: any memory error or definitely or indirectly lost block makes
# that run exit with 99, which fails its test. No vgdb: its FIFOs in /tmp
# would outlive the runs that the crash tests kill, and writing its shared
# memory file fails under the file size limit of the write-failure tests.
# The tests of stopped runs stay out (test_stops.py and test_commit_stops.py,
# and for --recursive test_recursive_stops.py and
# test_recursive_commit_stops.py): they stop hundreds of runs, each of which
# takes seconds under valgrind, and a stopped run ends before valgrind's
# leak check could say anything.
#   usage: tests/e2e/run_under_valgrind.sh path/to/velumir
set -eu
if [ $# -ne 1 ]; then
    echo "usage: $0 <velumir binary>" >&2
    exit 2
fi
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
command -v valgrind >/dev/null || { echo "valgrind is missing" >&2; exit 2; }
# The TagLib tagger of the player tests, where the build tree has one.
tagger=$(dirname "$binary")/tests/taglib_tag
if [ -x "$tagger" ]; then
    export VELUMIR_TAGLIB_TAGGER="$tagger"
fi
# The libcue reader of the extended-sheet tests, likewise.
fields=$(dirname "$binary")/tests/libcue_fields
if [ -x "$fields" ]; then
    export VELUMIR_LIBCUE_FIELDS="$fields"
fi
cd "$(dirname "$0")"
# The locales the tests use, built once for the whole run: where
# VELUMIR_LOCPATH names them (scripts/test: the other suites' own), or else
# into a scratch directory.
scratch_locales=
if [ -z "${VELUMIR_LOCPATH:-}" ]; then
    VELUMIR_LOCPATH=$(mktemp -d)
    scratch_locales=$VELUMIR_LOCPATH
fi
sh ../build_locales.sh "$VELUMIR_LOCPATH"
export VELUMIR_LOCPATH
export VELUMIR_BIN="$binary" VELUMIR_PLATFORM=linux
# Inline frames are not read from the system's debug symbols (the tool's
# own build has none): they only add lines to a report, and reading them
# took a sixth of each run's time.
export VELUMIR_WRAPPER="valgrind -q --vgdb=no --read-inline-info=no --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect"
# One test module per process, as many at once as there are cores (as ctest
# runs them in the other suites): a run under valgrind is bound by one core.
# Each module's output is kept whole and printed after it ends. The modules
# that start the tool most often go first (seconds of CPU under valgrind:
# test_pattern 130, test_extended 124, test_faults 108, test_cli 82,
# test_charsets 75), so that none of them runs alone at the end.
logs=$(mktemp -d)
trap 'rm -rf "$logs" ${scratch_locales:+"$scratch_locales"}' EXIT
first="test_pattern test_extended test_faults test_cli test_charsets"
{ echo "$first" | tr ' ' '\n'; ls test_*.py | sed 's/\.py$//'; } | awk '!seen[$0]++' |
    grep -vxE 'test_(recursive_)?(commit_)?stops' |
    xargs -P "$(nproc 2>/dev/null || echo 2)" -I{} sh -c \
        '/usr/bin/python3 -m unittest -v "$1" >"$2/$1.log" 2>&1 && : >"$2/$1.passed"; cat "$2/$1.log"' sh {} "$logs"
failed=0
for log in "$logs"/*.log; do
    module=$(basename "$log" .log)
    [ -e "$logs/$module.passed" ] || { echo "FAILED: $module" >&2; failed=1; }
done
exit $failed
