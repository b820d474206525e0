#!/usr/bin/env bash
# Benchmark of the SEGDB driver's Arrow stream (not a test; it prints
# figures): a whole read of the largest grid the check accepts (16,777,216
# coordinate records) through GDAL's Arrow stream from Python
# (bench/segdb_arrow_read.py), through the driver against the same features
# read by GDAL's GeoPackage and FlatGeobuf drivers from copies of it, each
# filling the stream natively: osgeo's GetArrowStreamAsNumPy and its raw
# GetArrowStream (the producer alone). Where pyogrio is installed, also
# pyogrio.read_dataframe(use_arrow=True) of the three, and an ogr2ogr -f GPKG
# copy from the driver against the copy from the FlatGeobuf.
# Goals: the driver's Arrow read at most 1.0 times GeoPackage's and at most
# 0.35 times FlatGeobuf's; pyogrio's read no slower than GeoPackage's; peak
# memory that does not grow with the data base (the driver on the largest
# grid against a 100-record grid, within 10%; and against BATCH.NDX, every
# 46th segment of the grid copied by the driver: one whole batch).
#
#   bench/segdb_arrow_bench.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR is a release build (default build/release). The times compared
# are those the reader prints (open to the last batch, without the start of
# the interpreter). WORK_DIR as in segdb_vs_gpkg.sh (the copies are reused);
# RUNS (default 5) sets the timed rounds, in which the readers take turns;
# PYTHON (default python3) the interpreter with GDAL's bindings.
set -euo pipefail

runs=${RUNS:-5}
python=${PYTHON:-python3}
bench_name=segdb_arrow_bench
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/segdb_bench_setup.sh
source "$here/segdb_bench_setup.sh"
bench_need_tools ogr2ogr "$python"
"$python" -c "from osgeo import ogr" 2>/dev/null || bench_refuse "$python has no GDAL bindings (osgeo)"
bench_setup "${1:-build/release}" "${2:-}" gdalplugins/ogr_SEGDB.so

bench_large_grid
bench_small_grid
bench_large_gpkg
bench_large_fgb

read="$python $here/segdb_arrow_read.py"
rows() { $read "$1" "$2" | cut -d' ' -f1; }
for how in numpy raw; do
  same=yes
  [ "$(rows $how LARGE.NDX)" = "$(rows $how LARGE.gpkg)" ] &&
    [ "$(rows $how LARGE.NDX)" = "$(rows $how LARGE.fgb)" ] || same=NO
  echo "Arrow read ($how): $(rows $how LARGE.NDX) rows; the same from every copy: $same"
  python3 "$here/timed_runs.py" --reported "$runs" \
    segdb="$read $how LARGE.NDX" geopackage="$read $how LARGE.gpkg" \
    flatgeobuf="$read $how LARGE.fgb" \
    --ratio "segdb/geopackage<=1.0" --ratio "segdb/flatgeobuf<=0.35"
done
# Every 46th segment: a batch and a little more, of meridian and parallel
# pieces alike.
[ -e BATCH.NDX ] || ogr2ogr -q -f SEGDB -where "segment % 46 = 1" BATCH.NDX LARGE.NDX 2>/dev/null
echo "peak memory of the driver's raw Arrow read on a 100-record grid and on one batch:"
python3 "$here/timed_runs.py" --reported 3 small="$read raw SMALL.NDX" batch="$read raw BATCH.NDX" |
  tail -n 2

if ! "$python" -c "import pyogrio" 2>/dev/null; then
  echo "pyogrio is not installed for $python: its read and the ogr2ogr copies are left out"
  exit 0
fi
echo "pyogrio.read_dataframe(use_arrow=True):"
python3 "$here/timed_runs.py" --reported "$runs" \
  segdb="$read pyogrio LARGE.NDX" geopackage="$read pyogrio LARGE.gpkg" \
  flatgeobuf="$read pyogrio LARGE.fgb" --ratio "segdb/geopackage<=1.0"
echo "ogr2ogr -f GPKG (through the Arrow stream from GDAL 3.8 on):"
python3 "$here/timed_runs.py" --before "rm -f out.gpkg" "$runs" \
  segdb="ogr2ogr -f GPKG out.gpkg LARGE.NDX" flatgeobuf="ogr2ogr -f GPKG out.gpkg LARGE.fgb" \
  --ratio "segdb/flatgeobuf<=1.0"
rm -f out.gpkg
