#!/usr/bin/env bash
# Benchmark of talvik-db on the largest grid the check accepts (16,777,216
# coordinate records); prints figures, is no test.
#
#   bench/talvik_db_bench.sh BUILD_DIR [WORK_DIR]
#
# BUILD_DIR is a release build (cmake --preset release && cmake --build
# --preset release). Prints: check against reading both files whole (cat),
# the GeoJSON export against GDAL's own GeoJSON writer on the same features
# (ogr2ogr -f GeoJSON from a FlatGeobuf copy of the export; left out without
# ogr2ogr), the CSV export and the picture, and the peak memory of each
# command on the largest data base against that on the 12-segment example,
# and on one entry naming all 2^24 records of a sparse coordinate file.
# WORK_DIR (default: a temporary folder) needs about 3 GB.
set -euo pipefail
build=$(realpath "$1")
work=${2:-$(mktemp -d)}
mkdir -p "$work/large" "$work/example"
db=$build/talvik-db
root=$(cd "$(dirname "$0")/.." && pwd)

# "seconds peak-kilobytes" of one command, its output thrown away.
# (The last line: GNU time puts a line of its own ahead for a non-zero status.)
measure() { /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true; tail -n 1 "$work/time"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
best() {  # best of three: "seconds peak-kilobytes"
  local best_line="" line
  for _ in 1 2 3; do
    line=$(measure "$@")
    if [ -z "$best_line" ] || awk -v a="${line% *}" -v b="${best_line% *}" 'BEGIN { exit !(a < b) }'; then
      best_line=$line
    fi
  done
  echo "$best_line"
}

[ -f "$work/large/LARGE.LSF" ] || "$build/bench/graticule_bench" --generate large "$work/large" >/dev/null
(cd "$work/example" && rm -f GRID1.* && "$build/talvik" <"$root/examples/grid1.txt" >/dev/null 2>&1)
cd "$work/large"
cat LARGE.NDX LARGE.LSF >/dev/null  # into the page cache

read -r cat_s _ < <(best cat LARGE.NDX LARGE.LSF)
printf '%-28s %8s %8s %10s %10s %6s\n' command seconds ratio "peak KB" "example KB" ratio
row() {  # row NAME BASELINE_SECONDS COMMAND...: one line of figures
  local name=$1 baseline=$2
  shift 2
  read -r s kb < <(best "$@" LARGE)
  read -r _ small_kb < <(cd "$work/example" && measure "$@" GRID1)
  printf '%-28s %8s %8s %10s %10s %6s\n' "$name" "$s" "$(ratio "$s" "$baseline")" "$kb" "$small_kb" \
    "$(ratio "$kb" "$small_kb")"
}
echo "cat NDX LSF > /dev/null: $cat_s s"
row "check (ratio to cat)" "$cat_s" "$db" check
row "info" 0 "$db" info

gdal_s=0
if command -v ogr2ogr >/dev/null; then
  "$db" export LARGE -o large.geojson
  [ -f large.fgb ] || ogr2ogr -f FlatGeobuf large.fgb large.geojson
  rm -f gdal.geojson
  read -r gdal_s _ < <(measure ogr2ogr -f GeoJSON gdal.geojson large.fgb)
  echo "ogr2ogr -f GeoJSON from FlatGeobuf: $gdal_s s"
fi
row "export -o (ratio to ogr2ogr)" "$gdal_s" "$db" export -o "$work/out.geojson"
row "export --format csv" 0 "$db" export --format csv -o "$work/out.csv"
row "svg" 0 "$db" svg -o "$work/out.svg"

# One index entry naming every record a data base can hold (2^24 - 5 points)
# over a sparse coordinate file of zeros: each command's peak memory against
# the example's, which a reader that sized a buffer from the entry would
# exceed by 256 MiB.
mkdir -p "$work/huge"
python3 - "$work/huge" <<'PYTHON'
import math, os, sys
def single(value):  # the MBF single of a whole number a single holds exactly
    fraction, exponent = math.frexp(value)
    bits = int(fraction * (1 << 24)) - (1 << 23)
    return bytes([bits & 255, (bits >> 8) & 255, (bits >> 16) & 127, exponent + 128])
last = 1 << 24
with open(os.path.join(sys.argv[1], "HUGE.NDX"), "wb") as index:
    index.write(single(1) + single(5) + single(last) + bytes(8) + single(6) + single(last) + bytes(12))
with open(os.path.join(sys.argv[1], "HUGE.LSF"), "wb") as coordinates:
    coordinates.write(b"HUGE".ljust(16))
    coordinates.truncate(16 * last)
PYTHON
echo "one entry of 2^24 - 5 points over a sparse file:"
for command in check "export -o /dev/null" "svg -o /dev/null"; do
  read -r s kb < <(cd "$work/huge" && measure "$db" $command HUGE)
  read -r _ small_kb < <(cd "$work/example" && measure "$db" $command GRID1)
  printf '%-28s %8s %8s %10s %10s %6s\n' "$command" "$s" "" "$kb" "$small_kb" "$(ratio "$kb" "$small_kb")"
done
