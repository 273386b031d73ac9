#!/usr/bin/env bash
# Times the whole process `tarnel-cli combine saldon DIR` (read and check the four parts, write
# Gall.hex) against srec_cat assembling the same four full SALDON parts (64 KiB each) with fill
# in one run, and prints the median and mean of each and their ratio.
#
#   bench/combine_vs_srec_cat.sh [TARNEL_CLI] [RUNS]
#     TARNEL_CLI  path to tarnel-cli (default build/bin/tarnel-cli)
#     RUNS        runs of each command (default 50)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-build/bin/tarnel-cli}"
runs="${2:-50}"

if [[ ! -x "$cli" ]]; then
    echo "tarnel-cli not found or not executable: $cli" >&2
    exit 2
fi
if ! command -v srec_cat >/dev/null; then
    echo "srec_cat not found (package srecord)" >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$root/scripts/make-samples.py" parts saldon --size full --seed 1 -o "$work" >/dev/null

srec=(srec_cat '(' "$work/GMAIN.HEX" -intel "$work/GDATA01.HEX" -intel -offset 0x10000
      "$work/GDATA02.HEX" -intel -offset 0x20000 "$work/GDATA03.HEX" -intel -offset 0x30000 ')'
      -fill 0xFF 0 0x40000 -o "$work/srec.hex" -intel -address-length=3 -obs=16 -crlf)

# Prints the elapsed time of each run in microseconds, one per line.
time_runs() {
    local i start end
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done
}

# median and mean of the numbers on standard input, in milliseconds
stats() {
    sort -n | awk '{ v[NR] = $1; s += $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.3f %.3f\n", m / 1000, s / NR / 1000 }'
}

"$cli" combine saldon "$work" >/dev/null  # warm the caches, and fail early on a refusal
"${srec[@]}"
read -r t_med t_mean < <(time_runs "$cli" combine saldon "$work" | stats)
read -r s_med s_mean < <(time_runs "${srec[@]}" | stats)
printf "%-22s %12s %12s\n" "four full SALDON parts" median mean
printf "%-22s %10.3fms %10.3fms\n" "tarnel-cli combine" "$t_med" "$t_mean"
printf "%-22s %10.3fms %10.3fms\n" "srec_cat, one run" "$s_med" "$s_mean"
awk -v tm="$t_med" -v ta="$t_mean" -v sm="$s_med" -v sa="$s_mean" \
    'BEGIN { printf "%-22s %12.2f %12.2f\n", "ratio", tm / sm, ta / sa }'
echo "ratio = tarnel-cli time / srec_cat time over $runs runs (below 1: tarnel-cli is faster)"
