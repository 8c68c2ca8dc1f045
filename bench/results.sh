# shellcheck shell=bash disable=SC2154  # $results and $albums: the caller's
# Sourced by the benchmark scripts once $results and $albums are set: a
# fresh results directory, `logged`, which runs a command after noting it,
# with the directory it ran in, for the report, `require_tools` and
# `made_once`.
rm -rf "$results"
mkdir -p "$results" "$albums"
cp /proc/loadavg "$results/loadavg-start.txt"
commands=$results/commands.txt
logged() {
    local arg line="(cd $PWD &&"
    for arg; do
        [[ $arg =~ ^[A-Za-z0-9_./=:,+-]+$ ]] && line+=" $arg" || line+=" '$arg'"
    done
    echo "$line)" >>"$commands"
    "$@"
}
# Makes benchmark data once: runs the command that makes `directory` unless
# an earlier run left the stamp of the same `key` (the generator's checksum
# and settings) in it.
made_once() {  # directory key command...
    local stamp="$1/.made-$2"
    if [[ -e $stamp ]]; then
        echo "(cd $PWD && ${*:3})  # made by an earlier run, kept" >>"$commands"
        return
    fi
    rm -rf "$1"
    logged "${@:3}"
    touch "$stamp"
}

# Stops the script (through its `die`) when a tool is missing.
require_tools() {  # "packages that bring them" tool...
    local tool
    for tool in "${@:2}"; do
        command -v "$tool" >/dev/null || die "$tool is missing (apt-get install $1)"
    done
}
