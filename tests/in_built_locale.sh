#!/bin/sh
# Runs a command in a locale that localedef builds for it, whether or not
# the system has that locale installed.
#
#   in_built_locale.sh SOURCE CHARMAP COMMAND...
#
# builds SOURCE.CHARMAP (hi_IN UTF-8, say) into a scratch directory, runs
# COMMAND with LOCPATH naming that directory and LC_ALL the locale, and
# exits with its status. Wine takes its Windows locale, and with it the
# ANSI code page, from LC_ALL, and maps file names through the Unix
# locale's character set, which must therefore be installed.
set -eu

source=$1
charmap=$2
shift 2
built=$(mktemp -d)
trap 'rm -rf "$built"' EXIT
locale=$source.$charmap
# localedef warns (and exits non-zero) over charmaps that are not ASCII
# compatible; whether it built the locale is what counts.
localedef -c -i "$source" -f "$charmap" "$built/$locale" >/dev/null 2>&1 || true
if [ ! -d "$built/$locale" ]; then
    echo "localedef (Debian package locales) could not build $locale" >&2
    exit 1
fi
status=0
LOCPATH=$built LC_ALL=$locale "$@" || status=$?
exit $status
