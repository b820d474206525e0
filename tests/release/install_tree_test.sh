#!/usr/bin/env bash
# cmake --install into a temporary prefix: the programs, their manual pages
# and the README land under the prefix and nowhere else (the GDAL plugin,
# when built, in GDAL's own plugin folder), and the installed
# talvik writes the example's data base byte for byte as the built one does.
set -euo pipefail
build_dir=$1 built_talvik=$(realpath "$2") example=$(realpath "$3") with_talvik_db=$4 plugin=${5:-}
. "$(dirname "$0")/expect.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
# DESTDIR keeps a rule with an absolute destination inside the temporary
# folder too, where the check below finds it.
DESTDIR=$work/stage cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" \
  || { cat "$work/install.log"; fail "cmake --install failed"; }
root=$work/stage$prefix

expected=(bin/talvik share/man/man1/talvik.1 share/doc/talvik/README.md)
[ "$with_talvik_db" = 1 ] && expected+=(bin/talvik-db share/man/man1/talvik-db.1)
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "$file was not installed"
done
if [ -n "$plugin" ]; then
  [ -f "$work/stage$plugin" ] || fail "$plugin was not installed"
fi
outside=$(cd "$work/stage" && find . ! -type d ! -path ".$prefix/*" ! -path ".$plugin")
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

mkdir "$work/installed" "$work/built"
(cd "$work/installed" && "$root/bin/talvik" <"$example" >run.txt 2>&1) \
  || fail "the installed talvik ended with status $?"
(cd "$work/built" && "$built_talvik" <"$example" >run.txt 2>&1) \
  || fail "the built talvik ended with status $?"
expect_example_grid "$work/installed"
same_grid "$work/installed" "$work/built"
if [ "$with_talvik_db" = 1 ]; then
  (cd "$work/installed" && "$root/bin/talvik-db" check GRID1) \
    || fail "the installed talvik-db check ended with status $?"
fi
echo "PASSED: installed ${expected[*]}; the installed talvik wrote the example"
