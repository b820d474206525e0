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
# 5) sets the timed rounds; the two copies take turns in each.
#
# FlatGeobuf is written without its spatial index (SPATIAL_INDEX=NO): the
# index holds every feature's box in memory and would hide the reader's.
set -euo pipefail

runs=${RUNS:-5}
bench_name=segdb_vs_gpkg
# shellcheck source=bench/segdb_bench_setup.sh
source "$(dirname "$0")/segdb_bench_setup.sh"
bench_need_tools ogr2ogr python3
bench_setup "${1:-build/release}" "${2:-}" gdalplugins/ogr_SEGDB.so

bench_large_grid
bench_small_grid
bench_large_gpkg

copy="ogr2ogr -f FlatGeobuf -lco SPATIAL_INDEX=NO out.fgb"
# One copy: "SOURCE wall user system peak-KiB" appended to runs.txt.
timed() { rm -f out.fgb; /usr/bin/time -f "$1 %e %U %S %M" -a -o runs.txt $copy "$1"; }
# The two copies take turns, so that a change in the machine's load falls on
# both alike; the first round warms the page cache and is not counted.
timed LARGE.NDX && timed LARGE.gpkg && rm -f runs.txt
for _ in $(seq "$runs"); do timed LARGE.NDX && timed LARGE.gpkg; done
timed SMALL.NDX
# Both copies hold the same features: the two outputs are the same bytes.
$copy LARGE.NDX && mv out.fgb out-driver.fgb && $copy LARGE.gpkg
same=no
cmp -s out.fgb out-driver.fgb && same=yes
rm -f out.fgb out-driver.fgb

python3 - "$same" "$runs" <<'EOF'
import os, statistics, sys
same, runs = sys.argv[1], sys.argv[2]
found = {}
for line in open("runs.txt"):
    source, *figures = line.split()
    found.setdefault(source, []).append([float(v) for v in figures])
def median(source, column):
    return statistics.median(run[column] for run in found[source])
ndx, lsf = os.path.getsize("LARGE.NDX"), os.path.getsize("LARGE.LSF")
print(f"largest grid: LARGE.NDX {ndx:,} bytes ({ndx // 20 - 1:,} segments), "
      f"LARGE.LSF {lsf:,} bytes ({lsf // 16:,} records)")
print(f"ogr2ogr -f FlatGeobuf, median of {runs} runs taking turns (min-max):")
for name, source in (("through the driver", "LARGE.NDX"), ("from the GeoPackage", "LARGE.gpkg")):
    walls = [run[0] for run in found[source]]
    print(f"  {name:20} {median(source, 0):.3f} s ({min(walls):.3f}-{max(walls):.3f} s), "
          f"user {median(source, 1):.3f} s, system {median(source, 2):.3f} s")
print(f"  ratio {median('LARGE.NDX', 0) / median('LARGE.gpkg', 0):.3f} (goal <= 0.8)")
large, small = median("LARGE.NDX", 3), median("SMALL.NDX", 3)
print(f"peak memory: driver on the largest grid {large:,.0f} KiB, on a 100-record grid "
      f"{small:,.0f} KiB (ratio {large / small:.3f}); GeoPackage on the largest grid "
      f"{median('LARGE.gpkg', 3):,.0f} KiB")
print(f"the two FlatGeobuf copies are the same bytes: {same}")
EOF
