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
build=$(cd "${1:-build/release}" && pwd)
for needed in "$build/talvik-db" "$build/bench/graticule_bench"; do
  [ -x "$needed" ] || { echo "check_vs_cat: $needed not built" >&2; exit 2; }
done
if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/check_vs_cat.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"
if [ ! -e LARGE.NDX ] || [ ! -e LARGE.LSF ]; then
  "$build/bench/graticule_bench" --generate large . --unsynced >/dev/null
fi
[ -e SMALL.NDX ] || "$build/bench/graticule_bench" --generate small . --unsynced >/dev/null

# The check ends with status 1 on this grid (it warns of points outside the
# ranges); only a status above 1 is a failure.
check() { echo "$build/talvik-db check $1 >/dev/null; [ \$? -le 1 ]"; }
python3 "$here/timed_runs.py" "$runs" "check=$(check LARGE)" "cat=cat LARGE.NDX LARGE.LSF" \
  "check-small=$(check SMALL)" --ratio "check/cat<=1.3"
