#!/usr/bin/env bash
# What CI runs on a Debian release in its chroot (.ci/debian_chroot.sh), as
# a new user would, in a fresh copy of the clone: the README's two command
# lines (the install, then the build and the main job), the whole test
# suite (the driver's client tests among it), and the Debian package, built
# with warnings as errors, installed, run and linted. Goes on after a
# failing step, and ends with status 1 when one failed.
#   .ci/debian_release.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
export CI=true
release=$(. /etc/os-release && echo "$PRETTY_NAME")
start=$SECONDS
failed=()
step() { echo; echo "=== $release: $* ($((SECONDS - start)) s)"; }
# check NAME COMMAND...: runs a step, noting a failure.
check() {
  local name=$1 status=0
  shift
  "$@" || status=$?
  [ "$status" = 0 ] || { echo "$release: $name failed (status $status)"; failed+=("$name"); }
  return 0
}
readme_line() {  # readme_line PATTERN: the README's command line that starts so
  local line
  line=$(grep -m1 -E "^    $1" README.md) || { echo "README has no line $1" >&2; return 1; }
  echo "${line#    }"
}

step "the README's prerequisites"
install=$(readme_line 'sudo apt-get update && sudo apt-get install ') && install=${install//sudo /}
check "the README's install line" bash -c "$install -qq </dev/null >/dev/null"

step "GDAL's source for test_ogrsf"
# Into the cache folder the build looks in, before the README's build
# configures it.
# Status 77: npm has no source of this GDAL's minor version, and the build
# skips GDAL's driver test with a message.
fetch() { local status=0; gdal/fetch_gdal_source.sh >/dev/null || status=$?; [ $status = 0 ] || [ $status = 77 ]; }
check "the fetch of GDAL's source" fetch

step "the README's build and main job"
main_job=$(readme_line 'cmake --workflow --preset dev && ')
check "the README's main job" bash -c "$main_job"

step "the whole test suite"
check "the test suite" ctest --preset dev --output-on-failure -j6

step "the Debian package, built, installed and linted"
package() {
  cmake --preset package -DTALVIK_WERROR=ON >/dev/null && rm -rf build/package/deb \
    && cmake --workflow --preset package >/dev/null || return
  local status=0
  tests/release/deb_install_test.sh build/package/deb/talvik_*.deb examples/grid1.txt || status=$?
  [ "$status" = 0 ] || [ "$status" = 77 ]  # 77: skipped, the reason is shown
}
check "the Debian package" package

step "done"
[ ${#failed[@]} = 0 ] || { echo "$release: failed: ${failed[*]}"; exit 1; }
