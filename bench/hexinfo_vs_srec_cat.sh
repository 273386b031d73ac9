#!/usr/bin/env bash
# Times the whole process `tarnel-cli hex-info FILE --json` against `srec_cat FILE -intel -o
# /dev/null -binary` on the two largest images (a full 128 KiB ORIBEL file and the 16,388-line
# SALDON combined build) and prints the median and mean of each and their ratio.
#
#   bench/hexinfo_vs_srec_cat.sh [TARNEL_CLI] [RUNS]
#     TARNEL_CLI  path to tarnel-cli (default build/bin/tarnel-cli)
#     RUNS        runs of each command per file (default 50)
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
python3 "$root/scripts/make-samples.py" oribel --size full --seed 1 -o "$work/oribel-full.hex" >/dev/null
python3 "$root/scripts/make-samples.py" saldon --size full --seed 1 -o "$work/saldon-full.hex" >/dev/null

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

printf "%-18s %12s %12s %12s %12s %9s %9s\n" file "tarnel med" "tarnel mean" "srec med" "srec mean" \
    "ratio med" "ratio mean"
for file in "$work/oribel-full.hex" "$work/saldon-full.hex"; do
    "$cli" hex-info "$file" --json >/dev/null  # warm the caches, and fail early on a bad load
    read -r t_med t_mean < <(time_runs "$cli" hex-info "$file" --json | stats)
    read -r s_med s_mean < <(time_runs srec_cat "$file" -intel -o /dev/null -binary | stats)
    awk -v f="$(basename "$file")" -v tm="$t_med" -v ta="$t_mean" -v sm="$s_med" -v sa="$s_mean" \
        'BEGIN { printf "%-18s %10.3fms %10.3fms %10.3fms %10.3fms %9.2f %9.2f\n",
                 f, tm, ta, sm, sa, tm / sm, ta / sa }'
done
echo "ratio = tarnel-cli time / srec_cat time over $runs runs (below 1: tarnel-cli is faster)"
