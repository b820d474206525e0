#!/usr/bin/env bash
# Benchmark of the SEGDB driver's read path (not a test; it prints figures):
# a GIS program's read loop over GDAL's C++ API (bench/segdb_read_loop.cc:
# every feature and every point of its line, nothing written) on the largest
# grid the check accepts (16,777,216 coordinate records), through the driver
# against the same features read by GDAL's FlatGeobuf reader from a
# FlatGeobuf copy and by its GeoPackage reader from a GeoPackage copy.
# Goals: the driver's time at most 0.6 times FlatGeobuf's and at most 0.35
# times GeoPackage's; peak memory that does not grow with the data base (the
# driver on the largest grid against a 100-record grid).
#
#   bench/segdb_read_bench.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR is a release build (default build/release). The times compared
# are those the loop prints (open to close, without the start of the
# process). WORK_DIR as in segdb_vs_gpkg.sh (the copies are reused); RUNS
# (default 5) sets the timed rounds, in which the three readers take turns.
set -euo pipefail

runs=${RUNS:-5}
bench_name=segdb_read_bench
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/segdb_bench_setup.sh
source "$here/segdb_bench_setup.sh"
bench_need_tools ogr2ogr python3
bench_setup "${1:-build/release}" "${2:-}" gdalplugins/ogr_SEGDB.so bench/segdb_read_loop

bench_large_grid
bench_small_grid
bench_large_gpkg
bench_large_fgb

loop=$build/bench/segdb_read_loop
# The three give the same features and points.
counts() { "$loop" "$1" | cut -d' ' -f1-4; }
same=yes
[ "$(counts LARGE.NDX)" = "$(counts LARGE.fgb)" ] && [ "$(counts LARGE.NDX)" = "$(counts LARGE.gpkg)" ] ||
  same=NO
echo "largest grid: $(counts LARGE.NDX); the same through every reader: $same"
python3 "$here/timed_runs.py" --reported "$runs" \
  driver="$loop LARGE.NDX" flatgeobuf="$loop LARGE.fgb" geopackage="$loop LARGE.gpkg" \
  --ratio "driver/flatgeobuf<=0.6" --ratio "driver/geopackage<=0.35"
echo "peak memory of the driver's loop on a 100-record grid:"
python3 "$here/timed_runs.py" --reported 1 small="$loop SMALL.NDX" | tail -n 1
