#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each (default 30), one
# after the other, from the seeds in fuzz/corpus/<area>:
#   fuzz/run_all.sh [SECONDS] [BUILD_DIR]      (BUILD_DIR default build/fuzz)
# New inputs go to BUILD_DIR/corpus/<area>, crash reproducers to
# BUILD_DIR/<area>-*, so the seeds stay as they are. Exits 1 when a target
# found a fault (the end of its log is shown) or none was built.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${2:-build/fuzz}

shopt -s nullglob
targets=("$build"/fuzz/*_fuzz)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }

faults=0
for target in "${targets[@]}"; do
  area=$(basename "$target" _fuzz)
  log=$build/$area.log
  mkdir -p "$build/corpus/$area"
  seeds=()
  [ -d "fuzz/corpus/$area" ] && seeds=("fuzz/corpus/$area")
  if "$target" -max_total_time="$seconds" -artifact_prefix="$build/$area-" \
       "$build/corpus/$area" "${seeds[@]}" >"$log" 2>&1; then
    echo "$area: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -n 1)"
  else
    echo "$area: FAULT (log $log)"
    tail -n 40 "$log"
    faults=$((faults + 1))
  fi
done
echo "fuzzing: $((${#targets[@]} - faults)) targets clean, $faults with a fault"
[ "$faults" = 0 ]
