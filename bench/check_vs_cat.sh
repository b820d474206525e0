#!/usr/bin/env bash
# Benchmark of talvik-db check (not a test; it prints figures): the check of
# the largest grid the check accepts (16,777,216 coordinate records) against
# cat reading both files whole into /dev/null, from the page cache. Goal: at
# most 1.3 times cat's time; peak memory that does not grow with the data
# base (against the check of a 100-record grid).
#
#   bench/check_vs_cat.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR is a release build (default build/release) holding talvik-db and
# bench/graticule_bench. WORK_DIR (default: a temporary folder, removed at
# the end) needs about 330 MB; a grid it holds is reused. RUNS (default 9)
# sets the timed rounds.
set -euo pipefail

runs=${RUNS:-9}
here=$(cd "$(dirname "$0")" && pwd)
bench_name=check_vs_cat
# shellcheck source=bench/segdb_bench_setup.sh
source "$here/segdb_bench_setup.sh"
bench_setup "${1:-build/release}" "${2:-}" talvik-db
bench_large_grid
bench_small_grid

# The check ends with status 1 on this grid (it warns of points outside the
# ranges); only a status above 1 is a failure.
check() { echo "$build/talvik-db check $1 >/dev/null; [ \$? -le 1 ]"; }
python3 "$here/timed_runs.py" "$runs" "check=$(check LARGE)" "cat=cat LARGE.NDX LARGE.LSF" \
  "check-small=$(check SMALL)" --ratio "check/cat<=1.3"
