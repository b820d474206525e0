#!/usr/bin/env bash
# cmake --install into a fresh prefix by a user without root (as root, the
# install runs as the user nobody through setpriv): everything lands under
# the prefix, the GDAL plugin in its library folder, and the install says
# how GDAL finds it; the installed talvik writes the example's data base
# byte for byte as the built one does, the installed talvik-db checks it and
# GDAL reads it through the installed plugin with GDAL_DRIVER_PATH; then the
# uninstall target removes every installed file. Where nobody cannot read
# the build or the source folder (a clone in root's home folder, mode 0700),
# root installs and nobody runs what was installed; where nobody cannot
# reach the temporary folder either, root does all, and the test says so.
#   install_tree_test.sh BUILD_DIR TALVIK EXAMPLE WITH_TALVIK_DB [PLUGIN_DESTINATION]
# PLUGIN_DESTINATION is the plugin's install folder as configured (relative:
# under the prefix), empty when the plugin is not built. A sanitizer build
# names its runtime in TALVIK_SANITIZER_RUNTIME, preloaded into ogrinfo.
set -euo pipefail
build_dir=$(realpath "$1") built_talvik=$(realpath "$2") example=$(realpath "$3")
with_talvik_db=$4 plugin_destination=${5:-}
. "$(dirname "$0")/expect.sh"

case $plugin_destination in
  /*) skip "the plugin is configured to go to $plugin_destination, outside any prefix" ;;
esac

source_dir=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
manifest=$build_dir/install_manifest.txt
saved_manifest=$work/saved_manifest
cleanup() {
  if [ -e "$saved_manifest" ]; then mv -f "$saved_manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT
[ -e "$manifest" ] && cp -p "$manifest" "$saved_manifest"
chmod 0755 "$work"
mkdir "$work/user"
prefix=$work/user/prefix
as_user=()    # runs the installed programs
installer=()  # runs cmake --install
why=""
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || skip "running as root without setpriv to become another user"
  nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  chown 65534:65534 "$work/user"
  if ! "${nobody[@]}" test -w "$work/user"; then
    why=" (nobody cannot reach the temporary folder $work)"
  else
    as_user=("${nobody[@]}")
    if "${nobody[@]}" test -r "$build_dir/cmake_install.cmake" \
        && "${nobody[@]}" test -r "$built_talvik" \
        && "${nobody[@]}" test -r "$source_dir/README.md"; then
      installer=("${nobody[@]}")
      # cmake --install writes its list of files into the build folder,
      # which is root's here; a user's own build folder is the user's.
      install -o 65534 -g 65534 -m 0644 /dev/null "$manifest"
    else
      why=" (nobody cannot read the build folder $build_dir or the source folder $source_dir)"
    fi
  fi
fi
installed_by=$("${installer[@]}" id -un)
run_by=$("${as_user[@]}" id -un)

# The usual umask, so that another user can run what root installs.
(umask 022 && "${installer[@]}" cmake --install "$build_dir" --prefix "$prefix") \
  >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install as $installed_by failed"; }

expected=(bin/talvik share/man/man1/talvik.1 share/doc/talvik/README.md
          share/doc/talvik/examples/grid1.txt)
[ "$with_talvik_db" = 1 ] && expected+=(bin/talvik-db share/man/man1/talvik-db.1)
[ -n "$plugin_destination" ] && expected+=("$plugin_destination/ogr_SEGDB.so" share/man/man7/segdb.7)
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "$file was not installed under the prefix"
done
outside=$(grep -v "^$prefix/" "$manifest" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

mkdir "$work/installed" "$work/built"
[ ${#as_user[@]} = 0 ] || chown 65534:65534 "$work/installed"
(cd "$work/installed" && "${as_user[@]}" "$prefix/bin/talvik" <"$example" >run.txt 2>&1) \
  || fail "the installed talvik ended with status $?"
(cd "$work/built" && "$built_talvik" <"$example" >run.txt 2>&1) \
  || fail "the built talvik ended with status $?"
expect_example_grid "$work/installed"
same_grid "$work/installed" "$work/built"
if [ "$with_talvik_db" = 1 ]; then
  (cd "$work/installed" && "${as_user[@]}" "$prefix/bin/talvik-db" check GRID1) \
    || fail "the installed talvik-db check ended with status $?"
fi
if [ -n "$plugin_destination" ]; then
  plugins=$prefix/$plugin_destination
  grep -qF "GDAL finds it with export GDAL_DRIVER_PATH=$plugins" "$work/install.log" \
    || { cat "$work/install.log"; fail "the install does not say how GDAL finds the plugin"; }
  if command -v ogrinfo >/dev/null; then
    preload=()
    [ -n "${TALVIK_SANITIZER_RUNTIME:-}" ] && preload=(env "LD_PRELOAD=$TALVIK_SANITIZER_RUNTIME")
    summary=$(cd "$work/installed" && GDAL_DRIVER_PATH=$plugins \
              "${as_user[@]}" "${preload[@]}" ogrinfo -ro -al -so GRID1.NDX 2>&1) \
      || fail "ogrinfo could not open the example through the installed plugin: $summary"
    grep -qx 'Feature Count: 12' <<<"$summary" || fail "ogrinfo on the example: $summary"
  fi
fi

cmake --build "$build_dir" --target uninstall >"$work/uninstall.log" 2>&1 \
  || { cat "$work/uninstall.log"; fail "the uninstall target failed"; }
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "left after the uninstall target: $left"
[ ! -e "$prefix/share/doc/talvik" ] || fail "the uninstall left the folder share/doc/talvik"
echo "PASSED: installed ${expected[*]} as $installed_by$why;" \
     "the installed talvik wrote the example as $run_by; uninstalled"
