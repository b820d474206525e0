#!/usr/bin/env bash
# Benchmark of the SEGDB driver's writer (not a test; it prints figures):
# ogr2ogr -f SEGDB from a large FlatGeobuf file (every segment of the largest
# grid the check accepts: 16,777,211 points, the most a data base holds)
# against ogr2ogr -f FlatGeobuf -lco SPATIAL_INDEX=NO and -f GPKG from the
# same file. FlatGeobuf reads fast, so the writers' own costs show. Goal: the
# SEGDB copy at most 0.8 times FlatGeobuf's time, and peak memory within
# 1.10 times that of the copy of a small file.
#
#   bench/segdb_write_bench.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR is a release build (default build/release) holding
# bench/graticule_bench and gdalplugins/ogr_SEGDB.so. WORK_DIR receives the
# grid (330 MB), its FlatGeobuf source (about 600 MB) and the copies (up to
# 800 MB); a given one is kept, and what it already holds is reused. Without
# it a fresh folder under TMPDIR is used and removed at the end. RUNS
# (default 5) sets the timed rounds; the three copies take turns in each.
set -euo pipefail

runs=${RUNS:-5}
bench_name=segdb_write_bench
# shellcheck source=bench/segdb_bench_setup.sh
source "$(dirname "$0")/segdb_bench_setup.sh"
bench_need_tools ogr2ogr python3
bench_setup "${1:-build/release}" "${2:-}" gdalplugins/ogr_SEGDB.so

if [ ! -e large.fgb ]; then
  bench_large_grid
  echo "copying it to FlatGeobuf (about half a minute) ..."
  ogr2ogr -f FlatGeobuf -lco SPATIAL_INDEX=NO part.fgb LARGE.NDX && mv part.fgb large.fgb
fi
if [ ! -e small.fgb ]; then
  bench_small_grid
  ogr2ogr -f FlatGeobuf -lco SPATIAL_INDEX=NO small.fgb SMALL.NDX
fi

# One copy: "FORMAT SOURCE wall user system peak-KiB" appended to runs.txt.
timed() {
  local format=$1 source=$2
  rm -f OUT.NDX OUT.LSF out.fgb out.gpkg
  case $format in
    SEGDB) set -- -f SEGDB OUT.NDX ;;
    FlatGeobuf) set -- -f FlatGeobuf -lco SPATIAL_INDEX=NO out.fgb ;;
    GPKG) set -- -f GPKG out.gpkg ;;
  esac
  /usr/bin/time -f "$format $source %e %U %S %M" -a -o runs.txt ogr2ogr "$@" "$source"
}
# The copies take turns, so that a change in the machine's load falls on
# all alike; the first round warms the page cache and is not counted.
for format in SEGDB FlatGeobuf GPKG; do timed $format large.fgb; done
rm -f runs.txt
for _ in $(seq "$runs"); do
  for format in SEGDB FlatGeobuf GPKG; do timed $format large.fgb; done
done
for _ in $(seq "$runs"); do timed SEGDB small.fgb; done
# The SEGDB copy of the grid's FlatGeobuf copy is the grid itself, byte for
# byte but for the title (the layer name).
rm -f OUT.NDX OUT.LSF && ogr2ogr -f SEGDB OUT.NDX large.fgb
same=no
cmp -s OUT.NDX LARGE.NDX && cmp -s <(tail -c +17 OUT.LSF) <(tail -c +17 LARGE.LSF) && same=yes
rm -f OUT.NDX OUT.LSF out.fgb out.gpkg

python3 - "$same" "$runs" <<'PY'
import os, statistics, sys
same, runs = sys.argv[1], sys.argv[2]
found = {}
for line in open("runs.txt"):
    form, source, *figures = line.split()
    found.setdefault((form, source), []).append([float(v) for v in figures])
def median(key, column):
    return statistics.median(run[column] for run in found[key])
points = (os.path.getsize("LARGE.LSF") // 16) - 5
print(f"source: large.fgb {os.path.getsize('large.fgb'):,} bytes, {points:,} points")
print(f"ogr2ogr from it, median of {runs} rounds taking turns (min-max):")
for form in ("SEGDB", "FlatGeobuf", "GPKG"):
    walls = [run[0] for run in found[(form, "large.fgb")]]
    print(f"  -f {form:11} {median((form, 'large.fgb'), 0):.3f} s "
          f"({min(walls):.3f}-{max(walls):.3f} s), user {median((form, 'large.fgb'), 1):.3f} s, "
          f"system {median((form, 'large.fgb'), 2):.3f} s, "
          f"peak {median((form, 'large.fgb'), 3):,.0f} KiB")
ratio = median(("SEGDB", "large.fgb"), 0) / median(("FlatGeobuf", "large.fgb"), 0)
print(f"  SEGDB / FlatGeobuf {ratio:.3f} (goal <= 0.8)")
large, small = median(("SEGDB", "large.fgb"), 3), median(("SEGDB", "small.fgb"), 3)
print(f"peak memory of -f SEGDB: {large:,.0f} KiB on the large file, {small:,.0f} KiB on a "
      f"small one (ratio {large / small:.3f}, goal <= 1.10)")
print(f"the SEGDB copy holds the grid's records, byte for byte: {same}")
PY
