#!/usr/bin/env bash
# Times `velumir --recursive` on a chain of folders named with 255 letters
# (bench/make_deep_tree.py), 2,000 and 4,000 deep, one album at the bottom:
# time and peak RSS must grow with the length of the path, not its square.
# Prints one line per depth. One command:
#
#   bench/deep_tree.sh
#
# Needs: cmake, a C++ compiler and /usr/bin/time (apt-get install time).
# Settings (environment): VELUMIR_DEEP_BUILD, the build directory (default:
# build/deep); VELUMIR_DEEP_DEPTHS (default: "2000 4000").
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${VELUMIR_DEEP_BUILD:-$root/build/deep}
depths=${VELUMIR_DEEP_DEPTHS:-"2000 4000"}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELUMIR_TESTS=OFF >/dev/null
cmake --build "$build" --target velumir -j"$(nproc)" >/dev/null
for depth in $depths; do
    tree=$build/tree-$depth
    /usr/bin/python3 "$here/make_deep_tree.py" "$depth" "$tree"
    (cd "$tree" && /usr/bin/time -f "depth $depth: %e s wall, %U s user, %S s system, peak RSS %M KiB" \
        "$build/velumir" --recursive album.cue >/dev/null)
    rm -rf "$tree"
done
