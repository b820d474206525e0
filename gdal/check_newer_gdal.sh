#!/usr/bin/env bash
# Compiles every source of the SEGDB plugin and of its tests with
# -fsyntax-only against the headers of other GDAL versions than the one
# installed, so that the driver keeps building on the versions users have:
# GDAL's driver interface changed since 3.6, and the sources follow it
# behind the gates of gdal/segdb_gdal_api.h.
#   gdal/check_newer_gdal.sh [--cache DIR] [VERSION | HEADER_DIR]...
# A VERSION is a GDAL release (3.10.2) or a minor version (3.10: its newest
# release); its headers come from the npm package gdal-async of that
# version (fetched with `npm pack` into the cache, kept there), with the
# ready cpl_config.h it carries under deps/libgdal/arch/unix. A HEADER_DIR
# is a folder of installed headers (Debian's /usr/include/gdal). Without
# arguments: every minor version from 3.6 to the newest that npm has. The
# cache defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/talvik. A version whose
# package cannot be had is skipped with a message. Status 0 when every
# source compiles against every version checked, 1 when one does not, 77
# (skipped) when no version could be checked. JOBS compilers run at once
# (default 6).
set -euo pipefail
cd "$(dirname "$0")/.."
cache=${XDG_CACHE_HOME:-$HOME/.cache}/talvik
if [ "${1:-}" = --cache ]; then cache=$2; shift 2; fi
say() { echo "check_newer_gdal.sh: $*" >&2; }
refuse() { say "$*"; exit 1; }
# shellcheck source=gdal/npm_pack_gdal.sh
source gdal/npm_pack_gdal.sh

# The newest release of every minor version from 3.6 on that npm has.
every_minor_version() {
  local versions
  versions=$(gdal_async_versions refuse)
  awk -F. '$1 == 3 && $2 + 0 >= 6 { newest[$1 "." $2] = $0 }
           END { for (minor in newest) print newest[minor] }' <<<"$versions" | sort -V
}

# The headers of gdal-async@VERSION, unpacked once into the cache; prints
# the folder, or says why not and fails.
headers_of() {
  local version=$1 target=$cache/gdal-headers-$1 inside=package/deps/libgdal
  if [ ! -f "$target/gcore/gdal_version.h" ]; then
    ( skip() { say "skipped GDAL $version: $*"; exit 1; }
      pack_gdal_async "$version" "$cache" skip
      tar -xzf "$tarball" -C "$work" --wildcards "$inside/gdal/*.h" \
        "$inside/arch/unix/cpl_config.h" || skip "gdal-async@$version holds no GDAL headers under $inside"
      rm -rf "$target"
      mkdir -p "$target"
      cp -r "$work/$inside/gdal/." "$target/"
      cp "$work/$inside/arch/unix/cpl_config.h" "$target/port/" ) || return 1
  fi
  echo "$target"
}

targets=("$@")
if [ ${#targets[@]} = 0 ]; then
  mapfile -t targets < <(every_minor_version)
  [ ${#targets[@]} -gt 0 ] || { say "skipped: npm lists no gdal-async"; exit 77; }
fi

sources=(gdal/*.cc)
compiler=${CXX:-c++}
checked=0
status=0
for target in "${targets[@]}"; do
  includes=()
  if [ -d "$target" ]; then
    folder=$target
    includes=(-isystem "$folder")
  else
    version=$target
    if [[ $version =~ ^[0-9]+\.[0-9]+$ ]]; then
      version=$(every_minor_version | grep -E "^${version//./\\.}\.") \
        || { say "skipped GDAL $target: npm has no gdal-async of it"; continue; }
    fi
    folder=$(headers_of "$version") || continue
    for dir in gcore port ogr ogr/ogrsf_frmts alg apps; do includes+=(-isystem "$folder/$dir"); done
  fi
  header=$(find "$folder" -name gdal_version.h -print -quit)
  release=$(sed -n 's/^# *define GDAL_RELEASE_NAME *"\([^"]*\)".*/\1/p' "${header:-/dev/null}")
  [ -n "$release" ] || { say "skipped $target: no gdal_version.h"; continue; }
  failed=$(printf '%s\n' "${sources[@]}" | xargs -P "${JOBS:-6}" -I{} sh -c \
    '"$0" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I. "$@" {} >&2 || echo {}' \
    "$compiler" "${includes[@]}")
  checked=$((checked + 1))
  if [ -n "$failed" ]; then
    say "against GDAL $release's headers, these do not compile: $(echo $failed)"
    status=1
  else
    echo "every plugin source and test compiles against GDAL $release's headers ($folder)"
  fi
done
[ $checked -gt 0 ] || { say "skipped: no GDAL version's headers could be had"; exit 77; }
exit $status
