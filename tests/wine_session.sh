#!/bin/sh
# The Wine session that the tests of the Windows build run in.
#
#   wine_session.sh WINE start   makes the prefix $WINEPREFIX on first use
#                                (some seconds, more than a test should
#                                wait for) and starts a wineserver with the
#                                session's services that stays for the whole
#                                run, so that each start of a program takes
#                                a fraction of a second
#   wine_session.sh WINE stop    ends that wineserver and what runs under it
#
# WINE is the emulator that runs the programs (wine64 or wine); the
# wineserver beside it is used when there is one.
set -eu

wine=$1
action=$2
: "${WINEPREFIX:?set WINEPREFIX to the prefix of the test run}"
export WINEDEBUG=-all

server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=wineserver

case $action in
start)
    mkdir -p "$WINEPREFIX"
    # Fails when a server for this prefix already runs; that one serves.
    "$server" -p </dev/null >/dev/null 2>&1 || true
    [ -f "$WINEPREFIX/.update-timestamp" ] || echo "Making the Wine prefix $WINEPREFIX"
    # Also starts the session's services. They outlive this script, so
    # they must not hold on to its output, which ctest waits on. No Mono or
    # Gecko: nothing here needs them, and their installers would ask.
    log=$WINEPREFIX/wineboot.log
    if ! WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i </dev/null >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
    ;;
stop)
    "$server" -k </dev/null >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: $0 WINE start|stop" >&2
    exit 2
    ;;
esac
