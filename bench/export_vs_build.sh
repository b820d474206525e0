#!/usr/bin/env bash
# Benchmark of talvik-db's exports against another build of it (not a
# test; it prints figures): the GeoJSON and the CSV export of the largest
# grid the check accepts (16,777,216 coordinate records), each into a file
# and into /dev/null (the formatting alone), by the build at hand and by the
# build to compare with, and the ratio of their times. Goal: at most 0.6
# times the time of commit 77f84e1 built the same way (release).
#
#   bench/export_vs_build.sh BUILD_DIR OTHER_BUILD_DIR [WORK_DIR]
#
# Each build folder holds talvik-db at its top or in inspect/ (older
# builds); BUILD_DIR also bench/graticule_bench, which writes the grid.
# Another commit's build, e.g.:
#   git worktree add ../base 77f84e1 && (cd ../base && cmake --preset release &&
#     cmake --build --preset release --target talvik-db)
# WORK_DIR (default: a temporary folder, removed at the end) needs about
# 2.5 GB; a grid it holds is reused. RUNS (default 5) sets the timed rounds.
set -euo pipefail

runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
bench_name=export_vs_build
# shellcheck source=bench/segdb_bench_setup.sh
source "$here/segdb_bench_setup.sh"
program() {
  local dir=$1
  for candidate in "$dir/talvik-db" "$dir/inspect/talvik-db"; do
    [ -x "$candidate" ] && { (cd "$(dirname "$candidate")" && echo "$PWD/talvik-db"); return; }
  done
  bench_refuse "no talvik-db in $dir"
}
[ $# -ge 2 ] || bench_refuse "usage: export_vs_build.sh BUILD_DIR OTHER_BUILD_DIR [WORK_DIR]"
new=$(program "$1")
old=$(program "$2")
bench_setup "$1" "${3:-}"
bench_large_grid

echo "this build: $new"
echo "the other:  $old"
for format in geojson csv; do
  same=yes
  [ "$("$new" export --format $format LARGE | md5sum)" = "$("$old" export --format $format LARGE | md5sum)" ] ||
    same=NO
  echo
  echo "$format export of the largest grid ($("$new" export --format $format LARGE | wc -c) bytes;" \
    "the same bytes from both builds: $same)"
  # Each run writes a new file: the truncation of the one before is not
  # timed.
  python3 "$here/timed_runs.py" --before "rm -f out.$format" "$runs" \
    "file=$new export --format $format LARGE -o out.$format" \
    "other-file=$old export --format $format LARGE -o out.$format" \
    "null=$new export --format $format LARGE -o /dev/null" \
    "other-null=$old export --format $format LARGE -o /dev/null" \
    --ratio "file/other-file<=0.6" --ratio "null/other-null<=0.6"
  rm -f "out.$format"
done
