#!/usr/bin/env bash
# Runs a command in a chroot of a Debian release (trixie, sid, ...), in a
# fresh copy of this clone there, as root:
#   .ci/debian_chroot.sh RELEASE COMMAND [ARGUMENT...]
# COMMAND is run from the copy's top folder (/root/talvik in the chroot).
#
# The chroot is made from Debian's packages with debootstrap and the
# packages of .ci/packages as the release names them (.ci/packages.sh),
# and kept between runs under ${TALVIK_CHROOT_CACHE:-/var/cache/talvik/chroots};
# it is made again when the package list or the way it is made changes (a
# hash beside it), and brought up to date with its release on every run.
# It takes the host's apt sources (the same archive, with the release's
# suites) and settings of how to reach them, the certificates the host adds to Debian's (under
# /usr/local/share/ca-certificates) and the host's npm settings. The copy
# holds what `git ls-files` lists, uncommitted changes included, and none
# of the clone's builds. /proc, /sys, /dev, /dev/pts, /dev/shm and a fresh
# /tmp are mounted for the run (tmux needs ptys) in a mount namespace of
# its own, and unmounted on every way out.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: .ci/debian_chroot.sh RELEASE COMMAND [ARGUMENT...]" >&2; exit 2; }
release=$1
shift
clone=$(cd "$(dirname "$0")/.." && pwd)
cache=${TALVIK_CHROOT_CACHE:-/var/cache/talvik/chroots}
root=$cache/$release
say() { echo "debian_chroot.sh ($release): $*" >&2; }
fail() { say "$*"; exit 1; }
[ "$(id -u)" = 0 ] || fail "needs root (debootstrap, mount, chroot)"

# The mounts below live in a namespace of their own, gone with this script
# whatever ends it.
if [ -z "${TALVIK_CHROOT_NAMESPACE:-}" ]; then
  TALVIK_CHROOT_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$release" "$@"
fi

# The host's Debian archive and its security archive, from its apt sources
# (deb822 .sources files and one-line .list files): the URI of the first
# entry whose suites hold SUITE.
host_codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
source_uri() {
  local suite=$1
  {
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] || continue
      awk -v suite="$suite" '
        function flush() { if (types ~ /(^| )deb( |$)/ && enabled != "no" && (" " suites " ") ~ (" " suite " ")) { split(uris, u, " "); print u[1] } types = uris = suites = enabled = "" }
        /^[ \t]*$/ { flush(); next }
        /^Types:/ { types = substr($0, 7) }
        /^URIs:/ { uris = substr($0, 6) }
        /^Suites:/ { suites = substr($0, 8) }
        /^Enabled:/ { enabled = $2 }
        END { flush() }' "$file"
    done
    { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } \
      | sed 's/\[[^]]*\]//' | awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2 }'
  } | sed 's/^ *//' | head -1
}
archive=$(source_uri "$host_codename")
[ -n "$archive" ] || fail "the host's apt sources name no archive of $host_codename"
security=$(source_uri "$host_codename-security")

# The apt sources of the release: the host's archives, the release's suites.
release_sources() {
  local suites=$release
  case $release in sid|unstable) ;; *) suites="$release $release-updates" ;; esac
  printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
    "$archive" "$suites" /usr/share/keyrings/debian-archive-keyring.gpg
  case $release in
    sid|unstable) ;;
    *) [ -z "$security" ] || printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: %s\n' \
         "$security" "$release" /usr/share/keyrings/debian-archive-keyring.gpg ;;
  esac
}

# What the chroot is made from; another hash makes it again. Raise the
# recipe's number when the making below changes.
recipe=2
hash=$( { echo "recipe $recipe $release"; release_sources; "$clone/.ci/packages.sh" --raw; } \
        | sha256sum | cut -d' ' -f1)

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" \
      || say "could not unmount ${mounted[i]}"
  done
  mounted=()
}
trap unmount_all EXIT
trap 'exit 130' INT TERM HUP
mount_in() {  # mount_in TARGET MOUNT-ARGUMENTS...
  local target=$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}
mount_all() {  # mount_all ROOT
  mount_in "$1/proc" -t proc proc
  mount_in "$1/sys" -t sysfs sysfs -o ro
  mount_in "$1/dev" --bind /dev
  mount_in "$1/dev/pts" --bind /dev/pts
  mount_in "$1/dev/shm" -t tmpfs tmpfs -o mode=1777,nosuid,nodev
  mount_in "$1/tmp" -t tmpfs tmpfs -o mode=1777,nosuid,nodev
}
# The environment of every command in the chroot: no more of the host's.
in_chroot() {  # in_chroot ROOT COMMAND...
  local at=$1
  shift
  chroot "$at" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM="${TERM:-xterm}" LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive CI="${CI:-}" \
    NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt "$@"
}
# Installs the release's packages of the list (the list read in the chroot,
# where apt knows the release's names), and brings the rest up to date.
install_packages() {  # install_packages ROOT
  mkdir -p "$1/root/.ci-packages"
  cp "$clone/.ci/packages" "$clone/.ci/packages.sh" "$1/root/.ci-packages/"
  local log=$cache/$release.apt.log
  in_chroot "$1" apt-get update -qq >"$log" 2>&1 || fail "apt-get update failed: $(tail -5 "$log")"
  in_chroot "$1" apt-get -y -o Dpkg::Use-Pty=0 dist-upgrade </dev/null >>"$log" 2>&1 \
    || fail "apt-get dist-upgrade failed: $(tail -5 "$log")"
  mapfile -t packages < <(in_chroot "$1" /root/.ci-packages/packages.sh)
  [ ${#packages[@]} -gt 0 ] || fail "no package list for $release"
  in_chroot "$1" apt-get install -y -o Dpkg::Use-Pty=0 --no-install-recommends \
    "${packages[@]}" </dev/null >>"$log" 2>&1 || fail "apt-get install failed: $(tail -5 "$log")"
}

make_chroot() {
  local fresh=$root.new
  say "making the chroot in $root (debootstrap from $archive)"
  mkdir -p "$cache"
  rm -rf --one-file-system "$fresh"
  debootstrap --variant=minbase --include=ca-certificates "$release" "$fresh" "$archive" \
    >"$cache/$release.debootstrap.log" 2>&1 \
    || fail "debootstrap failed: $(tail -5 "$cache/$release.debootstrap.log")"
  release_sources >"$fresh/etc/apt/sources.list.d/debian.sources"
  # The host's settings of how apt reaches the archive (its proxy; whether a
  # Release file's date is checked, which a mirror frozen in time needs off).
  apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy) ' \
    >"$fresh/etc/apt/apt.conf.d/50host-acquire" || true
  rm -f "$fresh/etc/apt/sources.list"
  # No service starts in the chroot (PostgreSQL's, ...): the tests start
  # what they need.
  printf '#!/bin/sh\nexit 101\n' >"$fresh/usr/sbin/policy-rc.d"
  chmod 755 "$fresh/usr/sbin/policy-rc.d"
  cp -a /usr/local/share/ca-certificates/. "$fresh/usr/local/share/ca-certificates/" 2>/dev/null || true
  for npmrc in /etc/npmrc /root/.npmrc; do
    if [ -f "$npmrc" ]; then cp "$npmrc" "$fresh$npmrc"; fi
  done
  mount_all "$fresh"
  in_chroot "$fresh" update-ca-certificates >/dev/null 2>&1 || fail "update-ca-certificates failed"
  install_packages "$fresh"
  unmount_all
  echo "$hash" >"$fresh/.talvik-chroot-hash"
  rm -rf --one-file-system "$root"
  mv "$fresh" "$root"
}

if [ "$(cat "$root/.talvik-chroot-hash" 2>/dev/null)" != "$hash" ]; then
  make_chroot
  mount_all "$root"
else
  mount_all "$root"
  install_packages "$root"
fi

# A fresh copy of the clone, without its builds.
copy=$root/root/talvik
rm -rf --one-file-system "$copy"
mkdir -p "$copy"
(cd "$clone" && git ls-files -z --cached --others --exclude-standard \
   | while IFS= read -r -d '' file; do [ ! -e "$file" ] || printf '%s\0' "$file"; done \
   | tar -c --null -T - -f -) | tar -x -C "$copy" -f -
say "running $* in $(. "$root/etc/os-release" && echo "$PRETTY_NAME")"
in_chroot "$root" /bin/sh -c 'cd /root/talvik && exec "$@"' sh "$@"
