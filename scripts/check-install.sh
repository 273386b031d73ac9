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
sim=""
trap '[ -z "$sim" ] || kill "$sim" 2>/dev/null || true; rm -rf "$prefix"' EXIT
cmake --install "$dir" --prefix "$prefix" >/dev/null
"$prefix/bin/tarnel-cli" hex-info "$prefix/share/tarnel/samples/oribel-demo.hex" >/dev/null
"$prefix/bin/tarnel-sim" --help >/dev/null

# The installed programs find their assets: the command line takes the entry code from the
# shipped Tarnel.ini, copied into the user's configuration directory, and flashes the sample.
export XDG_CONFIG_HOME="$prefix/config"
"$prefix/bin/tarnel-sim" --family oribel --link "$prefix/validator" >/dev/null &
sim=$!
for _ in $(seq 50); do [ -e "$prefix/validator" ] && break; sleep 0.1; done
timeout 120 "$prefix/bin/tarnel-cli" flash "$prefix/share/tarnel/samples/oribel-demo.hex" \
  --port "$prefix/validator"
[ -f "$XDG_CONFIG_HOME/Tarnel/Tarnel.ini" ] || { echo "check-install: settings not seeded"; exit 1; }

(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/tarnel_*.deb
