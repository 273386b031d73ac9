#!/usr/bin/env bash
# Installs, builds and runs every test: the normal build, then the tests under ASan and UBSan,
# then the fuzz targets, then a packager's Release build with its install and package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
"$root/scripts/check-format.sh"

"$root/scripts/build.sh" "$root/build" -DTARNEL_WERROR=ON
(cd "$root/build" && ctest --output-on-failure --timeout 600)

# The sanitizer build runs every test again (core, link, sim, window, end to end, the fault
# matrix) with memory, leak and undefined-behaviour checks.
"$root/scripts/build.sh" "$root/build-asan" -DTARNEL_WERROR=ON -DTARNEL_SANITIZE=ON -DTARNEL_BENCH=OFF
(cd "$root/build-asan" && "$root/scripts/sanitized-ctest.sh" --output-on-failure --timeout 900)

# Every fuzz target for 30 s on its committed corpus (clang, ASan, UBSan).
"$root/scripts/fuzz.sh"

# A packager's build: Release, no benchmarks and no tests (they ran above); it must compile
# without warnings, install and package.
"$root/scripts/check-install.sh" "$root/build-release" -DTARNEL_WERROR=ON -DBUILD_TESTING=OFF
