# shellcheck shell=bash
# The setting up the benchmarks of the driver and of talvik-db share (sourced,
# not run): the checks of the tools and the build, the work folder, and the
# largest grid with its GeoPackage copy, each made once and reused from a
# given work folder.
#
#   bench_name=NAME; source bench/segdb_bench_setup.sh
#   bench_need_tools TOOL...           # each on PATH, and /usr/bin/time
#   bench_setup BUILD_DIR WORK_DIR [BUILT...]
#
# bench_setup sets build (absolute), generator (bench/graticule_bench) and
# plugins (gdalplugins, also GDAL_DRIVER_PATH), checks that the generator and
# every BUILT path under the build folder exist (the driver's benchmarks name
# gdalplugins/ogr_SEGDB.so among them), then enters WORK_DIR (created when
# missing; an empty one means a fresh folder under TMPDIR, removed at the
# end). Every refusal is "NAME: why" on standard error, exit status 2.

: "${bench_name:?the sourcing script names itself}"

bench_refuse() {
  echo "$bench_name: $*" >&2
  exit 2
}

bench_need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || bench_refuse "$tool is needed"
  done
  [ -x /usr/bin/time ] || bench_refuse "/usr/bin/time is needed"
}

bench_setup() {
  local dir=$1 folder=$2 needed
  shift 2
  [ -d "$dir" ] || bench_refuse "no build folder $dir"
  build=$(cd "$dir" && pwd)
  generator=$build/bench/graticule_bench
  plugins=$build/gdalplugins
  for needed in "$generator" "${@/#/$build/}"; do
    [ -e "$needed" ] || bench_refuse "$needed not built"
  done
  if [ -n "$folder" ]; then
    work=$folder
    mkdir -p "$work"
  else
    work=$(mktemp -d "${TMPDIR:-/tmp}/$bench_name.XXXXXX")
    trap 'rm -rf "$work"' EXIT
  fi
  export GDAL_DRIVER_PATH=$plugins
  cd "$work" || exit 2
}

# LARGE.NDX/LSF: the largest grid the check accepts (16,777,216 coordinate
# records); SMALL: a 100-record grid.
bench_large_grid() {
  if [ ! -e LARGE.NDX ] || [ ! -e LARGE.LSF ]; then
    echo "writing the largest grid (about half a minute) ..."
    "$generator" --generate large . --unsynced >/dev/null
  fi
}

bench_small_grid() {
  [ -e SMALL.NDX ] || "$generator" --generate small . --unsynced >/dev/null
}

# LARGE.gpkg: every feature of LARGE.NDX in a GeoPackage.
bench_large_gpkg() {
  if [ ! -e LARGE.gpkg ]; then
    echo "copying it to a GeoPackage (about a minute) ..."
    rm -f part.gpkg && ogr2ogr -f GPKG part.gpkg LARGE.NDX && mv part.gpkg LARGE.gpkg
  fi
}

# LARGE.fgb: the same features in a FlatGeobuf, without its spatial index
# (which holds every feature's box in memory).
bench_large_fgb() {
  if [ ! -e LARGE.fgb ]; then
    echo "copying it to a FlatGeobuf (about half a minute) ..."
    rm -f part.fgb && ogr2ogr -f FlatGeobuf -lco SPATIAL_INDEX=NO part.fgb LARGE.NDX &&
      mv part.fgb LARGE.fgb
  fi
}
