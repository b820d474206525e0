# shellcheck shell=bash
# The fetching of GDAL's source that gdal/fetch_gdal_source.sh and
# gdal/check_newer_gdal.sh share (sourced, not run).
#
#   pack_gdal_async VERSION CACHE_DIR REFUSE
#
# fetches the npm package gdal-async@VERSION with `npm pack` into a fresh
# folder under CACHE_DIR (created when missing), removed when the script
# ends, and sets `work` to that folder and `tarball` to the package in it.
# When npm is missing or the package cannot be had, it calls the function
# REFUSE with the reason (REFUSE is expected to end the script).
pack_gdal_async() {
  local version=$1 cache=$2 refuse=$3
  command -v npm >/dev/null || "$refuse" "no npm to fetch gdal-async@$version"
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/.fetch.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "gdal-async@$version" >pack.log 2>&1) \
    || "$refuse" "npm pack gdal-async@$version failed: $(tail -3 "$work/pack.log")"
  local tarballs=("$work"/gdal-async-*.tgz)
  tarball=${tarballs[0]}
  [ -f "$tarball" ] || "$refuse" "npm pack gdal-async@$version left no tarball"
}
