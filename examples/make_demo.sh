#!/usr/bin/env bash
# Makes the demo album in examples/demo: three short tones encoded by mpcenc
# with their APE 2.0 tags. The file names do not follow the track order;
# the sheet does. The outputs are committed; run this again only to change
# them.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/fixtures/musepack.sh"
demo=$here/demo
rm -rf "$demo"
mkdir -p "$demo"

album=(--artist "The Test Tones" --album "Three Tones")
encode "$demo/Opening.mpc" 440 "${album[@]}" --title "Opening A" --track 1
encode "$demo/Theme.mpc" 554 "${album[@]}" --title "Theme in C sharp" --track 2
encode "$demo/Coda.mpc" 659 "${album[@]}" --title "Coda on E" --track 3
ls -l "$demo"
