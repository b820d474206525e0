#!/usr/bin/env bash
# The Debian package: its contents and dependencies, lintian's verdict (no
# error, no warning; said and passed over where lintian is not installed),
# then (as root, with dpkg) dpkg -i, /usr/bin/talvik on the example in a
# temporary folder, and dpkg -r. The package is purged again on every way
# out, a failure included. Skipped (status 77) without root or dpkg, or when
# a talvik package is installed already (it is left as it is).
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
for file in ./usr/bin/talvik ./usr/share/man/man1/talvik.1.gz ./usr/share/doc/talvik/README.md \
            ./usr/share/doc/talvik/copyright ./usr/share/doc/talvik/changelog.Debian.gz; do
  grep -q " $file\$" <<<"$contents" || fail "$file is not in the package"
done
for library in libc6 libstdc++6; do
  grep -q "\\b$library\\b" <<<"$depends" || fail "the package does not depend on $library"
done
plugin=$(grep -o '\./usr/lib/.*/gdalplugins/[^ ]*\.so$' <<<"$contents" || true)
if [ -n "$plugin" ]; then
  grep -q 'libgdal' <<<"$depends" || fail "the package holds $plugin but does not depend on GDAL"
fi
description=$(dpkg-deb --field "$deb" Description)
if grep -q ' \./usr/bin/talvik-db$' <<<"$contents"; then
  grep -q 'talvik-db' <<<"$description" || fail "the Description does not mention talvik-db"
fi
if [ -n "$plugin" ]; then
  grep -q 'GDAL plugin' <<<"$description" || fail "the Description does not mention the GDAL plugin"
fi
if command -v lintian >/dev/null; then
  # Every tag lintian shows (errors and warnings) fails the test, as a
  # user runs it: the package carries its own override for the one tag
  # that asks an upload into Debian's archive to close its ITP bug (this
  # package is built outside the archive). lintian itself says on standard
  # error that it runs as root.
  verdict=$(lintian --fail-on error,warning "$deb" 2>/dev/null) \
    || fail "lintian on $deb: ${verdict:-status $?}"
  [ -z "$verdict" ] || fail "lintian on $deb: $verdict"
  echo "lintian: no error, no warning"
else
  echo "lintian is not installed: the package was not checked with it"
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
[ -f /usr/share/man/man1/talvik.1.gz ] || fail "no manual page /usr/share/man/man1/talvik.1.gz"
if [ -x /usr/bin/talvik-db ]; then
  (cd "$work" && /usr/bin/talvik-db check GRID1) || fail "/usr/bin/talvik-db check ended with status $?"
fi
if [ -n "$plugin" ] && command -v ogrinfo >/dev/null; then
  driver=$(basename "$plugin" .so); driver=${driver#ogr_}
  # GDAL's own plugin folder only: no GDAL_DRIVER_PATH.
  # The whole list first: grep -q would end the pipe early, and ogrinfo
  # with SIGPIPE.
  formats=$(env -u GDAL_DRIVER_PATH ogrinfo --formats) || fail "ogrinfo --formats ended with status $?"
  grep -qw "$driver" <<<"$formats" || fail "GDAL does not list the driver $driver"
  summary=$(cd "$work" && env -u GDAL_DRIVER_PATH ogrinfo -ro -al -so GRID1.NDX 2>&1) \
    || fail "ogrinfo could not open the example through the installed plugin: $summary"
  grep -qx 'Feature Count: 12' <<<"$summary" || fail "ogrinfo on the example: $summary"
fi
dpkg --remove "$name" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --remove failed"; }
[ ! -e /usr/bin/talvik ] || fail "/usr/bin/talvik is still there after dpkg --remove"
echo "PASSED: $name installed, ran the example from /usr/bin and was removed"
