#!/usr/bin/env bash
# The soak run (not part of scripts/test.sh): 200 updates against tarnel-sim, ORIBEL and SALDON
# in turn, each with a device fault chosen at random, by one tool that stays up throughout.
# Prints every update's outcome, the totals, whether any update hung, and the tool's memory at
# the start, after the first update and at the end. Fails when an update hung, a device was not
# found, or an update without a fault failed.
#
#   scripts/soak.sh [--rounds N] [--seed S]      (builds into build/ first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${SOAK_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target tarnel_soak tarnel-sim >/dev/null
QT_QPA_PLATFORM=offscreen "$dir/bin/tarnel_soak" "$@"
