#!/usr/bin/env bash
# Installs, builds, starts a virtual validator (ORIBEL, or the family given: oribel|saldon) and
# opens Tarnel on it, with that family's sample firmware as the last loaded file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
family=${1:-oribel}
case "$family" in
  oribel|saldon) ;;
  *) echo "usage: $0 [oribel|saldon]" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
bin="$root/build/bin"

# The demo's settings directory: port 1 is the virtual validator's line.
home="$root/build/demo-home"
mkdir -p "$home"
cp -f "$bin"/*.jpg "$bin"/Tarnel.ini "$home"/ 2>/dev/null || true
cp -rf "$root/assets/samples" "$home"/
printf 'COM1=%s\n' "$home/validator" > "$home/ports.ini"
printf 'ComSetting=1\r\n%s\r\n\r\n\r\n' "$home/samples/$family-demo.hex" > "$home/FLASH.ini"

# No --image: the simulator holds the factory boot code that the samples are built for.
"$bin/tarnel-sim" --family "$family" --link "$home/validator" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$home/validator" ] && break; sleep 0.1; done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under Xvfb (set DISPLAY to see the window)."
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/tarnel" --home "$home"
  exit
fi
"$bin/tarnel" --home "$home"
