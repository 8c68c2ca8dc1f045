#!/bin/sh
# Runs a command in one of the locales the test run built (build_locales.sh,
# into $VELUMIR_LOCPATH), whether or not the system has that locale
# installed.
#
#   in_built_locale.sh LOCALE COMMAND...
#
# runs COMMAND with LOCPATH naming the built locales and LC_ALL the locale
# (hi_IN.UTF-8, say), and exits with its status. Wine takes its Windows
# locale, and with it the ANSI code page, from LC_ALL, and maps file names
# through the Unix locale's character set, which must therefore be
# installed.
set -eu

locale=$1
shift
: "${VELUMIR_LOCPATH:?set VELUMIR_LOCPATH to the locales that build_locales.sh built}"
if [ ! -d "$VELUMIR_LOCPATH/$locale" ]; then
    echo "$locale is not among the built locales in $VELUMIR_LOCPATH (tests/locales.txt)" >&2
    exit 1
fi
LOCPATH=$VELUMIR_LOCPATH LC_ALL=$locale exec "$@"
