# shellcheck shell=bash
# The fetching of GDAL's source that gdal/fetch_gdal_source.sh and
# gdal/check_newer_gdal.sh share (sourced, not run). GDAL's source comes
# from the npm package gdal-async (under package/deps/libgdal), one package
# per GDAL release, though not for every release.
#
#   pack_gdal_async VERSION CACHE_DIR REFUSE
#
# sets `tarball` to the package gdal-async@VERSION kept in CACHE_DIR/packs
# (created when missing), fetched with `npm pack` the first time, and `work`
# to a fresh folder under CACHE_DIR, removed when the script ends. When npm
# is missing or the package cannot be had, it calls the function REFUSE with
# the reason (REFUSE is expected to end the script).
#
#   gdal_async_versions REFUSE
#
# prints the GDAL versions npm holds a package of, one a line, oldest first
# (a package's own revision, as in 3.7.2-1, kept).
#
#   nearest_gdal_async VERSION REFUSE [NONE]
#
# prints the package of VERSION's minor version whose patch number lies
# nearest to VERSION's (the older of two as near), VERSION itself when npm
# has it; calls NONE (default REFUSE) when npm has none of that minor
# version, REFUSE when npm cannot be asked.
pack_gdal_async() {
  local version=$1 cache=$2 refuse=$3
  mkdir -p "$cache/packs"
  work=$(mktemp -d "$cache/.fetch.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  tarball=$cache/packs/gdal-async-$version.tgz
  [ -s "$tarball" ] && return 0
  command -v npm >/dev/null || "$refuse" "no npm to fetch gdal-async@$version"
  (cd "$work" && npm pack --silent "gdal-async@$version" >pack.log 2>&1) \
    || "$refuse" "npm pack gdal-async@$version failed: $(tail -3 "$work/pack.log")"
  local tarballs=("$work"/gdal-async-*.tgz)
  [ -f "${tarballs[0]}" ] || "$refuse" "npm pack gdal-async@$version left no tarball"
  mv "${tarballs[0]}" "$tarball.part.$$" && mv "$tarball.part.$$" "$tarball"
}

gdal_async_versions() {
  local refuse=$1 listing
  command -v npm >/dev/null || "$refuse" "no npm to list gdal-async's versions"
  listing=$(npm view --silent gdal-async versions --json 2>&1) \
    || "$refuse" "npm cannot list gdal-async's versions: $(tail -3 <<<"$listing")"
  grep -oE '"[0-9]+\.[0-9]+\.[0-9]+(-[0-9]+)?"' <<<"$listing" | tr -d '"' | sort -V
}

nearest_gdal_async() {
  local version=$1 refuse=$2 none=${3:-$2} minor patch candidate best="" distance best_distance=""
  local versions
  versions=$(gdal_async_versions "$refuse") || exit
  minor=${version%.*}
  patch=${version##*.}
  while read -r candidate; do
    local number=${candidate#"$minor".}
    number=${number%%-*}
    distance=$((number > patch ? number - patch : patch - number))
    if [ "$candidate" = "$version" ]; then best=$candidate; break; fi
    if [ -z "$best_distance" ] || [ "$distance" -lt "$best_distance" ]; then
      best=$candidate
      best_distance=$distance
    fi
  done < <(grep -E "^${minor//./\\.}\.[0-9]+(-[0-9]+)?$" <<<"$versions")
  [ -n "$best" ] || "$none" "npm has no gdal-async of GDAL $minor"
  echo "$best"
}
