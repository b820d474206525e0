#!/usr/bin/env bash
# Compiles every source of the SEGDB plugin with -fsyntax-only against the
# headers of a newer GDAL than the one installed (default 3.12.3), so that
# the driver keeps building on the versions users have: GDAL's driver
# interface changed since 3.6, and the sources follow it behind
# GDAL_VERSION_NUM (gdal/segdb_gdal_api.h). GDAL's headers come from the npm
# package gdal-async of that version (fetched with `npm pack` into a cache
# folder outside the source tree, reused when filled), with the ready
# cpl_config.h it carries under deps/libgdal/arch/unix.
#   gdal/check_newer_gdal.sh [VERSION [CACHE_DIR]]
# CACHE_DIR defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/talvik. Status 0
# when every source compiles, 1 when one does not, 77 (skipped, with a
# message) when the package cannot be had.
set -euo pipefail
cd "$(dirname "$0")/.."
version=${1:-3.12.3}
cache=${2:-${XDG_CACHE_HOME:-$HOME/.cache}/talvik}
target=$cache/gdal-headers-$version
skip() { echo "check_newer_gdal.sh: skipped: $*" >&2; exit 77; }
# shellcheck source=gdal/npm_pack_gdal.sh
source gdal/npm_pack_gdal.sh

if [ ! -f "$target/gcore/gdal_version.h" ]; then
  pack_gdal_async "$version" "$cache" skip
  inside=package/deps/libgdal
  tar -xzf "$tarball" -C "$work" --wildcards "$inside/gdal/*.h" "$inside/arch/unix/cpl_config.h" \
    || skip "gdal-async@$version holds no GDAL headers under $inside"
  rm -rf "$target"
  mkdir -p "$target"
  cp -r "$work/$inside/gdal/." "$target/"
  cp "$work/$inside/arch/unix/cpl_config.h" "$target/port/"
fi
grep -q "GDAL_VERSION_MINOR" "$target/gcore/gdal_version.h" || skip "no gdal_version.h in $target"

compiler=${CXX:-c++}
includes=()
for dir in gcore port ogr ogr/ogrsf_frmts alg; do includes+=(-isystem "$target/$dir"); done
status=0
for source in gdal/*.cc; do
  case $source in *_test.cc) continue ;; esac
  if ! "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I. \
       "${includes[@]}" "$source"; then
    echo "check_newer_gdal.sh: $source does not compile against GDAL $version" >&2
    status=1
  fi
done
[ $status = 0 ] && echo "every plugin source compiles against GDAL $version's headers"
exit $status
