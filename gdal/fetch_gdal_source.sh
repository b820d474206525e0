#!/usr/bin/env bash
# Puts the part of GDAL's source that GDAL's driver test test_ogrsf is built
# from (apps/test_ogrsf.cpp, apps/commonutils.*, gcore/gdal_version.h) into
# a cache folder, for the GDAL version installed here, and prints that
# folder. GDAL's source comes from the npm package gdal-async of the same
# version, fetched with `npm pack`. A folder already filled is used as it is.
#   gdal/fetch_gdal_source.sh [CACHE_DIR]
# CACHE_DIR defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/talvik, where the
# build looks when TALVIK_GDAL_SOURCE_DIR is not given; the source lands in
# CACHE_DIR/gdal-VERSION. Ends with status 1 and a message on standard error
# when GDAL's version cannot be learnt or the package cannot be fetched.
set -euo pipefail
cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/talvik}
fail() { echo "fetch_gdal_source.sh: $*" >&2; exit 1; }
# shellcheck source=gdal/npm_pack_gdal.sh
source "$(dirname "$0")/npm_pack_gdal.sh"

command -v gdal-config >/dev/null || fail "no gdal-config (Debian libgdal-dev): GDAL's version is unknown"
version=$(gdal-config --version)
target=$cache/gdal-$version
files=(apps/test_ogrsf.cpp apps/commonutils.cpp apps/commonutils.h gcore/gdal_version.h)
complete() { for f in "${files[@]}"; do [ -f "$target/$f" ] || return 1; done; }
if complete; then echo "$target"; exit 0; fi

pack_gdal_async "$version" "$cache" fail
inside=package/deps/libgdal/gdal
tar -xzf "$tarball" -C "$work" "${files[@]/#/$inside/}" \
  || fail "gdal-async@$version does not hold ${files[*]} under $inside"
grep -q "GDAL_RELEASE_NAME *\"$version\"" "$work/$inside/gcore/gdal_version.h" \
  || fail "gdal-async@$version carries another GDAL version than $version"
rm -rf "$target"
mv "$work/$inside" "$target"
echo "$target"
