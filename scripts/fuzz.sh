#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) into build-fuzz/ and runs each one on its
# committed corpus (fuzz/corpus/<target>) for a bounded time. Fails on any finding; the input
# that broke a target is kept in build-fuzz/findings/<target>/.
#
#   scripts/fuzz.sh                         every target, 30 s each (what CI runs)
#   FUZZ_SECONDS=600 scripts/fuzz.sh        every target, 10 min each
#   FUZZ_SECONDS=600 scripts/fuzz.sh fuzz_hex_image
#   FUZZ_KEEP=1 scripts/fuzz.sh ...         keep what the runs found in build-fuzz/corpus/<target>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNEL_FUZZ=ON -DTARNEL_WERROR=ON "${launcher[@]}" >/dev/null
# The build's output only when it fails (a warning is an error here).
if ! cmake --build "$dir" -j"$(nproc)" >"$dir/build.log" 2>&1; then
  tail -60 "$dir/build.log"
  exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd "$dir/bin" && ls fuzz_* | sort)
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for t in "${targets[@]}"; do
  work="$scratch/$t"
  [ -n "${FUZZ_KEEP:-}" ] && work="$dir/corpus/$t"
  findings="$dir/findings/$t"
  mkdir -p "$work" "$findings"
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  log="$scratch/$t.log"
  start=$(date +%s)
  if "$dir/bin/$t" "$work" "$root/fuzz/corpus/$t" "${dict[@]}" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
      >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$t: no finding, ${runs:-?} executions in $(($(date +%s) - start)) s"
  else
    echo "$t: FINDING (input kept in $findings)"
    grep -E "property broken|  \(|ERROR: |SUMMARY|/(src|fuzz)/" "$log" | head -30
    failed=1
  fi
done
exit $failed
