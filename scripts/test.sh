#!/usr/bin/env bash
# Installs, builds and runs every test: the normal build, then the tests under ASan and UBSan,
# then a packager's Release build with its install and package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
"$root/scripts/check-format.sh"

"$root/scripts/build.sh" "$root/build" -DTARNEL_WERROR=ON
(cd "$root/build" && ctest --output-on-failure --timeout 600)

# The sanitizer build runs the fast tests again with memory and undefined-behaviour checks.
"$root/scripts/build.sh" "$root/build-asan" -DTARNEL_WERROR=ON -DTARNEL_SANITIZE=ON -DTARNEL_BENCH=OFF
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --timeout 600 -L fast)

# A packager's build: Release, no benchmarks; it must compile without warnings, install and
# package. Built only (the tests ran above), with two jobs.
"$root/scripts/check-install.sh" "$root/build-release" -DTARNEL_WERROR=ON
