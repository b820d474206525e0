#!/usr/bin/env bash
# The README's main job, as written there after its build step, run in an
# empty folder with the programs under test: once on a fresh folder, once
# more over its own output, and once over a longer older data base GRID1.
# Every run ends with status 0, leaves the same two files, and ends with
# what the README shows of talvik-db's report on them. Without talvik-db
# (not built) the job ends before it.
#   readme_main_job_test.sh SOURCE_DIR TALVIK [TALVIK_DB]
set -euo pipefail
source_dir=$(realpath "$1") program=$(realpath "$2") talvik_db=${3:+$(realpath "$3")}
. "$(dirname "$0")/expect.sh"

readme=$source_dir/README.md
line=$(grep -m1 -E '^    cmake --workflow --preset dev && .*talvik < examples/grid1\.txt' \
       "$readme") || fail "README has no main job line"
job=${line#*--preset dev && }
shown=""
if [ -n "$talvik_db" ]; then
  job=${job//.\/build\/dev\/talvik-db/\"\$TALVIK_DB\"}
  # The report the README shows after the job: its block that starts with
  # the title line.
  shown=$(awk '/^    title: / { on = 1 } on && !/^    / { exit } on { print substr($0, 5) }' \
          "$readme")
  [ -n "$shown" ] || fail "README shows no report of talvik-db info after the main job"
else
  job=${job%% && ./build/dev/talvik-db*}
  echo "talvik-db is not built: the job ends after talvik"
fi
job=${job//.\/build\/dev\/talvik/\"\$TALVIK\"}
echo "main job: $job"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/examples"
cp "$source_dir/examples/grid1.txt" "$work/examples/"
cd "$work"

run_job() {  # run_job N: runs the job, keeps its files in folder N
  local status=0
  TALVIK=$program TALVIK_DB=$talvik_db bash -c "$job" >"run.$1.txt" 2>&1 </dev/null || status=$?
  [ "$status" = 0 ] || { cat "run.$1.txt"; fail "run $1 ended with status $status"; }
  expect_example_grid .
  if [ -n "$shown" ]; then
    local ending
    ending=$(tail -n "$(wc -l <<<"$shown")" "run.$1.txt")
    [ "$ending" = "$shown" ] || {
      diff <(echo "$shown") <(echo "$ending") || true
      fail "run $1 does not end with the report the README shows"
    }
  fi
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
