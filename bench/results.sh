# shellcheck shell=bash disable=SC2154  # $results and $albums: the caller's
# Sourced by the benchmark scripts once $results and $albums are set: a
# fresh results directory, and `logged`, which runs a command after noting
# it, with the directory it ran in, for the report.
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
