#!/usr/bin/env bash
# The Debian package: its contents and dependencies, then (as root, with
# dpkg) dpkg -i, /usr/bin/talvik on the example in a temporary folder, and
# dpkg -r. The package is purged again on every way out, a failure included.
# Skipped (status 77) without root or dpkg, or when a talvik package is
# installed already (it is left as it is).
#   tests/release/deb_install_test.sh PACKAGE.deb EXAMPLE_ANSWERS
set -euo pipefail
deb=$1 example=$(realpath "$2")
. "$(dirname "$0")/expect.sh"

command -v dpkg-deb >/dev/null || skip "no dpkg on this machine"
[ -f "$deb" ] || fail "no package $deb"
name=$(dpkg-deb --field "$deb" Package)
depends=$(dpkg-deb --field "$deb" Depends)
contents=$(dpkg-deb --contents "$deb")
echo "$name depends on: $depends"
for file in ./usr/bin/talvik ./usr/share/man/man1/talvik.1 ./usr/share/doc/talvik/README.md; do
  grep -q " $file\$" <<<"$contents" || fail "$file is not in the package"
done
for library in libc6 libstdc++6; do
  grep -q "\\b$library\\b" <<<"$depends" || fail "the package does not depend on $library"
done
plugin=$(grep -o '\./usr/lib/.*/gdalplugins/[^ ]*\.so$' <<<"$contents" || true)
if [ -n "$plugin" ]; then
  grep -q 'libgdal' <<<"$depends" || fail "the package holds $plugin but does not depend on GDAL"
fi

[ "$(id -u)" = 0 ] || skip "not root: the package was checked but not installed"
state=$(dpkg-query --show --showformat='${db:Status-Status}' "$name" 2>/dev/null || true)
case $state in
  ''|not-installed|config-files) ;;
  *) skip "$name is $state on this machine already; left as it is" ;;
esac

work=$(mktemp -d)
cleanup() {
  dpkg --purge "$name" >/dev/null 2>&1 || echo "WARNING: dpkg --purge $name failed" >&2
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

dpkg --install "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --install failed"; }
(cd "$work" && /usr/bin/talvik <"$example" >run.txt 2>&1) || fail "/usr/bin/talvik ended with status $?"
expect_example_grid "$work"
[ -f /usr/share/man/man1/talvik.1 ] || fail "no manual page /usr/share/man/man1/talvik.1"
if [ -x /usr/bin/talvik-db ]; then
  (cd "$work" && /usr/bin/talvik-db check GRID1) || fail "/usr/bin/talvik-db check ended with status $?"
fi
if [ -n "$plugin" ] && command -v ogrinfo >/dev/null; then
  driver=$(basename "$plugin" .so); driver=${driver#ogr_}
  ogrinfo --formats | grep -qw "$driver" || fail "GDAL does not list the driver $driver"
fi
dpkg --remove "$name" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --remove failed"; }
[ ! -e /usr/bin/talvik ] || fail "/usr/bin/talvik is still there after dpkg --remove"
echo "PASSED: $name installed, ran the example from /usr/bin and was removed"
