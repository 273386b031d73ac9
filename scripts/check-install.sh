#!/usr/bin/env bash
# Builds a Release tree into $1 (default build-release) as a packager would, installs it into
# a temporary prefix, checks that the installed programs run and find their assets, and builds
# the Debian package. Extra CMake arguments follow the directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-release}
shift || true
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" -j2

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$dir" --prefix "$prefix" >/dev/null
"$prefix/bin/tarnel-cli" hex-info "$prefix/share/tarnel/samples/oribel-demo.hex" >/dev/null
"$prefix/bin/tarnel-sim" --help >/dev/null
[ -f "$prefix/share/tarnel/Tarnel.ini" ] || { echo "check-install: Tarnel.ini not installed"; exit 1; }

(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/tarnel_*.deb
