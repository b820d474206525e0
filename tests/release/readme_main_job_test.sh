#!/usr/bin/env bash
# The README's main job, as written there after its build step, run in an
# empty folder with the program under test: once on a fresh folder, once more
# over its own output, and once over a longer older data base GRID1. Every
# run ends with status 0 and leaves the same two files.
set -euo pipefail
source_dir=$(realpath "$1") program=$(realpath "$2")
. "$(dirname "$0")/expect.sh"

line=$(grep -m1 -E '^    cmake --workflow --preset dev && .*talvik < examples/grid1\.txt' \
       "$source_dir/README.md") || fail "README has no main job line"
job=${line#*--preset dev && }
job=${job//.\/build\/dev\/talvik/\"\$TALVIK\"}
echo "main job: $job"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/examples"
cp "$source_dir/examples/grid1.txt" "$work/examples/"
cd "$work"

run_job() {  # run_job N: runs the job, keeps its files in folder N
  local status=0
  TALVIK=$program bash -c "$job" >"run.$1.txt" 2>&1 </dev/null || status=$?
  [ "$status" = 0 ] || { cat "run.$1.txt"; fail "run $1 ended with status $status"; }
  expect_example_grid .
  mkdir "$1" && cp GRID1.NDX GRID1.LSF "$1/"
}

run_job 1
run_job 2
same_grid 1 2
head -c 4000 /dev/urandom >GRID1.NDX
head -c 8000 /dev/urandom >GRID1.LSF
run_job 3
same_grid 1 3
echo "PASSED: three runs, status 0 and the same files each time"
