#!/usr/bin/env bash
# Benchmark of the SEGDB driver (not a test; it prints figures): every feature
# of the largest grid the check accepts (16,777,216 coordinate records) copied
# by ogr2ogr to FlatGeobuf, read through the driver from LARGE.NDX against the
# same features read from a GeoPackage copy of it. Goal: the driver's time at
# most 0.8 times the GeoPackage's, and peak memory that does not grow with the
# data base (the driver on the largest grid against a 100-record grid).
#
#   bench/segdb_vs_gpkg.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR is a release build (default build/release) holding
# bench/graticule_bench and gdalplugins/ogr_SEGDB.so. WORK_DIR receives the
# data base (330 MB), its GeoPackage copy (770 MB) and the FlatGeobuf output
# (590 MB); a given one is kept, and what it already holds is reused. Without
# it a fresh folder under TMPDIR is used and removed at the end. RUNS (default
# 5) sets the timed runs of each copy.
#
# FlatGeobuf is written without its spatial index (SPATIAL_INDEX=NO): the
# index holds every feature's box in memory and would hide the reader's.
set -euo pipefail

build=${1:-build/release}
runs=${RUNS:-5}
for tool in ogr2ogr hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "segdb_vs_gpkg: $tool is needed" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "segdb_vs_gpkg: /usr/bin/time is needed" >&2; exit 2; }
[ -d "$build" ] || { echo "segdb_vs_gpkg: no build folder $build" >&2; exit 2; }
build=$(cd "$build" && pwd)
generator=$build/bench/graticule_bench
plugins=$build/gdalplugins
for needed in "$generator" "$plugins/ogr_SEGDB.so"; do
  [ -e "$needed" ] || { echo "segdb_vs_gpkg: $needed not built" >&2; exit 2; }
done

if [ $# -ge 2 ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/segdb_vs_gpkg.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
export GDAL_DRIVER_PATH=$plugins
cd "$work"

if [ ! -e LARGE.NDX ] || [ ! -e LARGE.LSF ]; then
  echo "writing the largest grid (about half a minute) ..."
  "$generator" --generate large . --unsynced >/dev/null
fi
[ -e SMALL.NDX ] || "$generator" --generate small . --unsynced >/dev/null
if [ ! -e LARGE.gpkg ]; then
  echo "copying it to a GeoPackage (about a minute) ..."
  ogr2ogr -f GPKG LARGE.gpkg.part LARGE.NDX && mv LARGE.gpkg.part LARGE.gpkg
fi

copy="ogr2ogr -f FlatGeobuf -lco SPATIAL_INDEX=NO out.fgb"
hyperfine --style basic --warmup 1 --runs "$runs" --prepare 'rm -f out.fgb' \
  --export-json times.json -n driver "$copy LARGE.NDX" -n gpkg "$copy LARGE.gpkg" >/dev/null

# Peak memory (maximum resident set) of one copy each.
peak() { rm -f out.fgb; /usr/bin/time -f %M -o peak.txt $copy "$1" && cat peak.txt; }
driverLarge=$(peak LARGE.NDX)
driverSmall=$(peak SMALL.NDX)
gpkgLarge=$(peak LARGE.gpkg)
# Both copies hold the same features: the two outputs are the same bytes.
rm -f out.fgb
$copy LARGE.NDX && mv out.fgb out-driver.fgb && $copy LARGE.gpkg
same=no
cmp -s out.fgb out-driver.fgb && same=yes
rm -f out.fgb out-driver.fgb

python3 - "$driverLarge" "$driverSmall" "$gpkgLarge" "$same" "$runs" <<'EOF'
import json, os, sys
driver_large, driver_small, gpkg_large = (int(v) for v in sys.argv[1:4])
same, runs = sys.argv[4], sys.argv[5]
times = {r["command"]: r for r in json.load(open("times.json"))["results"]}
d, g = times["driver"], times["gpkg"]
ndx, lsf = os.path.getsize("LARGE.NDX"), os.path.getsize("LARGE.LSF")
print(f"largest grid: LARGE.NDX {ndx:,} bytes ({ndx // 20 - 1:,} segments), "
      f"LARGE.LSF {lsf:,} bytes ({lsf // 16:,} records)")
print(f"ogr2ogr -f FlatGeobuf, median of {runs} runs (min-max):")
for name, r in (("through the driver", d), ("from the GeoPackage", g)):
    print(f"  {name:20} {r['median']:.3f} s ({r['min']:.3f}-{r['max']:.3f} s), "
          f"user {r['user']:.3f} s, system {r['system']:.3f} s")
print(f"  ratio {d['median'] / g['median']:.3f} (goal <= 0.8)")
print(f"peak memory: driver on the largest grid {driver_large:,} KiB, on a 100-record grid "
      f"{driver_small:,} KiB (ratio {driver_large / driver_small:.3f}); "
      f"GeoPackage on the largest grid {gpkg_large:,} KiB")
print(f"the two FlatGeobuf copies are the same bytes: {same}")
EOF
