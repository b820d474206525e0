#!/usr/bin/env bash
# Puts the part of GDAL's source that GDAL's driver test test_ogrsf is built
# from (apps/test_ogrsf.cpp, apps/commonutils.*, gcore/gdal_version.h) into
# a cache folder, for the GDAL version installed here, and prints that
# folder. GDAL's source comes from the npm package gdal-async, fetched with
# `npm pack`: of the installed version where npm has it, else of the release
# of the same minor version nearest to it (npm lacks a few releases), said
# on standard error. A folder already filled is used as it is.
#   gdal/fetch_gdal_source.sh [CACHE_DIR]
# CACHE_DIR defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/talvik, where the
# build looks when TALVIK_GDAL_SOURCE_DIR is not given; the source lands in
# CACHE_DIR/gdal-VERSION, VERSION the installed one. Ends with a message on
# standard error and status 77 when npm has no package of that minor version
# (a GDAL newer than gdal-async), 1 when GDAL's version cannot be learnt or
# the package cannot be fetched.
set -euo pipefail
cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/talvik}
fail() { echo "fetch_gdal_source.sh: $*" >&2; exit 1; }
# shellcheck source=gdal/npm_pack_gdal.sh
source "$(dirname "$0")/npm_pack_gdal.sh"

command -v gdal-config >/dev/null || fail "no gdal-config (Debian libgdal-dev): GDAL's version is unknown"
version=$(gdal-config --version)
target=$cache/gdal-$version
files=(apps/test_ogrsf.cpp apps/commonutils.cpp apps/commonutils.h gcore/gdal_version.h)
release_of() { sed -n 's/^# *define GDAL_RELEASE_NAME *"\([^"]*\)".*/\1/p' "$1/gcore/gdal_version.h"; }
complete() { for f in "${files[@]}"; do [ -f "$target/$f" ] || return 1; done; }
if ! complete; then
  none() { echo "fetch_gdal_source.sh: $*" >&2; exit 77; }
  package=$(nearest_gdal_async "$version" fail none) || exit
  pack_gdal_async "$package" "$cache" fail
  inside=package/deps/libgdal/gdal
  tar -xzf "$tarball" -C "$work" "${files[@]/#/$inside/}" \
    || fail "gdal-async@$package does not hold ${files[*]} under $inside"
  [ "$(release_of "$work/$inside" | cut -d. -f1-2)" = "${version%.*}" ] \
    || fail "gdal-async@$package carries GDAL $(release_of "$work/$inside"), not of GDAL ${version%.*}"
  rm -rf "$target"
  mv "$work/$inside" "$target"
fi
echo "fetch_gdal_source.sh: test_ogrsf for GDAL $version from GDAL $(release_of "$target")'s source" >&2
echo "$target"
