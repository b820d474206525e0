#!/usr/bin/env bash
# Benchmark of the SEGDB driver's spatial index (not a test; it prints
# figures): 0.2-degree window queries on the largest grid (3,052,579
# segments, 16,777,216 coordinate records) through the driver against the
# same features in a GeoPackage and in a FlatGeobuf file with its spatial
# index. Goals: a repeated query within twice the GeoPackage's time, the
# first (which builds the index) within 0.5 s, the index under 1% of the
# files.
#
#   bench/segdb_spatial_query.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR is a release build (default build/release) holding
# bench/graticule_bench, bench/segdb_index_bench and gdalplugins/ogr_SEGDB.so.
# WORK_DIR receives the data base (330 MB), its copies (770 MB GPKG,
# 720 MB FlatGeobuf) and the scattered data base (330 MB); a given one is
# kept and what it holds is reused (the folder of bench/segdb_vs_gpkg.sh
# serves). Without it a fresh folder under TMPDIR is used and removed at the
# end. RUNS (default 5) sets the rounds of
# the process timings, QUERIES (default 200) the repeated queries.
#
# Printed:
#  - ogrinfo -so -spat in a fresh process (open, first query, feature count),
#    median wall time of RUNS rounds, the three files taking turns;
#  - inside one process (Python's osgeo): the first query and the median of
#    QUERIES more at random places, the same windows for every file, and
#    whether all three gave the same features;
#  - the same on SCATTER, the grid's segments in a random order (where every
#    run of segments spans the whole grid: a query reads nearly every point);
#  - a full read (every feature with its geometry) against an attribute-only
#    read (geometry ignored: the coordinate file is not read), as GDAL's own
#    count of the features an attribute filter passes;
#  - the index: its memory, and the run length chosen (segdb_index_bench:
#    segments read per query for each run length, in the files' order and
#    for the same segments scattered in a random order);
#  - QGIS's render of the windows (bench/segdb_qgis_render.py, RENDERS
#    renders, default 100), where /usr/bin/python3 has PyQGIS.
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-5}
queries=${QUERIES:-200}
bench_name=segdb_spatial_query
# shellcheck source=bench/segdb_bench_setup.sh
source "$bench/segdb_bench_setup.sh"
bench_need_tools ogr2ogr ogrinfo
python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import osgeo.ogr' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || bench_refuse "Python with osgeo (python3-gdal) is needed"
bench_setup "${1:-build/release}" "${2:-}" gdalplugins/ogr_SEGDB.so bench/segdb_index_bench
index_bench=$build/bench/segdb_index_bench

bench_large_grid
bench_large_gpkg
if [ ! -e SCATTER.NDX ] || [ ! -e SCATTER.LSF ]; then
  # The same segments in a random order, through the driver's write support
  # (which warns that the grid's latitudes pass 90 degrees).
  echo "writing them in a random order as SCATTER (a few seconds) ..."
  rm -f SCATTER.NDX SCATTER.LSF
  ogr2ogr -f SEGDB SCATTER.NDX LARGE.gpkg -nln SCATTER \
    -sql "SELECT * FROM LARGE ORDER BY random()" 2>/dev/null
  [ -e SCATTER.LSF ] || { echo "segdb_spatial_query: SCATTER.NDX not written" >&2; exit 1; }
fi
if [ ! -e LARGE.fgb ]; then
  echo "copying it to FlatGeobuf with its spatial index (about a minute) ..."
  rm -f part.fgb && ogr2ogr -f FlatGeobuf part.fgb LARGE.NDX && mv part.fgb LARGE.fgb
fi

window="-104.1 40.0 -103.9 40.2"
rm -f spat.txt
for _ in $(seq "$runs"); do
  for file in LARGE.NDX LARGE.gpkg LARGE.fgb; do
    # shellcheck disable=SC2086
    /usr/bin/time -f "$file %e %M" -a -o spat.txt ogrinfo -ro -al -so -spat $window "$file" \
      | grep "Feature Count" >>counts.txt
  done
done

"$python" - "$queries" "$runs" <<'EOF'
import os, random, statistics, sys, time
from osgeo import ogr
ogr.UseExceptions()
queries, runs = int(sys.argv[1]), int(sys.argv[2])

found = {}
for line in open("spat.txt"):
    name, wall, peak = line.split()
    found.setdefault(name, []).append((float(wall), int(peak)))
counts = sorted(set(open("counts.txt").read().split("\n")) - {""})
ndx, lsf = os.path.getsize("LARGE.NDX"), os.path.getsize("LARGE.LSF")
print(f"largest grid: LARGE.NDX {ndx:,} bytes ({ndx // 20 - 1:,} segments), "
      f"LARGE.LSF {lsf:,} bytes ({lsf // 16:,} records)")
print(f"ogrinfo -ro -al -so -spat -104.1 40.0 -103.9 40.2, a fresh process each, "
      f"median of {runs} (min-max), peak memory:")
for name in ("LARGE.NDX", "LARGE.gpkg", "LARGE.fgb"):
    walls = [w for w, _ in found[name]]
    print(f"  {name:11} {statistics.median(walls):.3f} s ({min(walls):.3f}-{max(walls):.3f}), "
          f"{statistics.median(p for _, p in found[name]):,.0f} KiB")
print(f"  the three give the same count: {len(counts) == 1} ({counts[0] if counts else '?'})")

random.seed(16)
windows = []
for _ in range(queries + 1):
    x, y = random.uniform(-106, -102.3), random.uniform(-950, 950)
    windows.append((x, y, x + 0.2, y + 0.2))
answers = {}
print(f"inside one process (osgeo): open, first query (the driver builds its index), "
      f"then {queries} more at random places:")
medians = {}
scattered = min(queries, 10)
for name in ("LARGE.NDX", "LARGE.gpkg", "LARGE.fgb", "SCATTER.NDX"):
    if name == "SCATTER.NDX":
        print(f"the same segments in a random order, {scattered} more queries:")
    asked = windows if name != "SCATTER.NDX" else windows[:scattered + 1]
    start = time.perf_counter()
    dataset = ogr.Open(name)
    layer = dataset.GetLayer(0)
    opened = time.perf_counter() - start
    times, fids = [], []
    for window in asked:
        start = time.perf_counter()
        layer.SetSpatialFilterRect(*window)
        got = []
        feature = layer.GetNextFeature()
        while feature is not None:
            got.append(feature.GetFieldAsInteger("segment"))
            feature = layer.GetNextFeature()
        times.append(time.perf_counter() - start)
        fids.append(sorted(got))
    answers[name] = fids
    medians[name] = statistics.median(times[1:])
    print(f"  {name:11} open {opened * 1e3:6.2f} ms, first {times[0] * 1e3:7.2f} ms, "
          f"repeated median {medians[name] * 1e3:6.3f} ms "
          f"({min(times[1:]) * 1e3:.3f}-{max(times[1:]) * 1e3:.3f}), "
          f"{sum(map(len, fids)) / len(fids):.1f} features a query")
    dataset = None
print(f"repeated, driver / GeoPackage: {medians['LARGE.NDX'] / medians['LARGE.gpkg']:.2f} "
      f"(goal <= 2); all give the same features: "
      f"{answers['LARGE.NDX'] == answers['LARGE.gpkg'] == answers['LARGE.fgb']}"
      f"; the scattered copy as many in each window (its segments are numbered anew): "
      f"{list(map(len, answers['SCATTER.NDX'])) == list(map(len, answers['LARGE.NDX']))[:scattered + 1]}")

print("every feature counted by GDAL under the attribute filter code > 0 (inside one process):")
for ignored in ([], ["OGR_GEOMETRY"]):
    dataset = ogr.Open("LARGE.NDX")
    layer = dataset.GetLayer(0)
    layer.SetIgnoredFields(ignored)
    layer.SetAttributeFilter("code > 0")
    start = time.perf_counter()
    count = layer.GetFeatureCount()
    took = time.perf_counter() - start
    what = "attribute-only (geometry ignored)" if ignored else "full read (with geometry)"
    print(f"  {what:34} {took:.3f} s, {count:,} features")
    dataset = None
EOF
rm -f spat.txt counts.txt
"$index_bench" LARGE "$queries"
if QT_QPA_PLATFORM=offscreen /usr/bin/python3 -c 'import qgis.core' 2>/dev/null; then
  QT_QPA_PLATFORM=offscreen /usr/bin/python3 "$bench/segdb_qgis_render.py" \
    . "${RENDERS:-100}" 2>/dev/null
else
  echo "no PyQGIS for /usr/bin/python3 (Debian's python3-qgis): QGIS's render not timed"
fi
