#!/bin/sh
# Builds the locales the tests use (tests/locales.txt) with localedef into
# one directory, whether or not the system has them installed; the tests
# reach them through LOCPATH. CTest runs it once, before the first test that
# needs them (the fixture "locales"); VELUMIR_LOCPATH tells the tests where.
#
#   build_locales.sh DIRECTORY
#
# A locale already in DIRECTORY is kept, so that the suites of one run of
# scripts/test share one directory and build each locale once. Fails,
# naming the locale, when localedef (Debian package locales) cannot build
# one.
set -eu

directory=$1
mkdir -p "$directory"
grep -v '^#' "$(dirname "$0")/locales.txt" | while read -r source charmap; do
    [ -n "$source" ] || continue
    locale=$source.$charmap
    [ -d "$directory/$locale" ] && continue
    # localedef warns (and exits non-zero) over charmaps that are not ASCII
    # compatible; whether it built the locale is what counts. A path, not a
    # bare name, which would go into the system's archive. Built under
    # another name and then moved, so that a build cut short is never kept.
    rm -rf "$directory/.$locale"
    localedef -c -i "$source" -f "$charmap" "$directory/.$locale" >/dev/null 2>&1 || true
    if [ ! -d "$directory/.$locale" ]; then
        echo "localedef (Debian package locales) could not build $locale" >&2
        exit 1
    fi
    mv "$directory/.$locale" "$directory/$locale"
done
