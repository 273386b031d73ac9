#!/usr/bin/env bash
# Refresh click to filled configuration panel, against the wire-time bound of the exchange.
#   bench/panel_refresh.sh [BIN_DIR] [SAMPLES]
# BIN_DIR holds tarnel-sim and panel_refresh (default: build/bin of this repository).
# Ratio = time from the cmdRefresh click (window offscreen) to the filled panel, divided by
# (6 + 99 bytes) x 10 / 9600 s + the 0.5 s reopening pause. Target: median at most 1.10.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
exec "$bin/panel_refresh" "$bin" "${2:-10}"
