#!/usr/bin/env bash
# Prints the Debian packages of .ci/packages, one a line, as this system's
# release names them: @CLANG@ becomes the major version of its clang, and a
# package marked optional (?) that the release does not have is left out,
# with a message on standard error. Reads the package lists of apt (run
# apt-get update first where there are none).
#   .ci/packages.sh [--raw]
# --raw: the list as written, for a hash of it.
set -euo pipefail
list=$(dirname "$0")/packages
names=$(sed 's/#.*//' "$list" | tr -s ' \t' '\n' | sed '/^$/d')
if [ "${1:-}" = --raw ]; then echo "$names"; exit 0; fi

# The version a package name stands for here, empty when the release has none.
candidate() { apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -vx '(none)'; }
clang=$(apt-cache show --no-all-versions clang 2>/dev/null | sed -n 's/^Depends:.*\bclang-\([0-9]\+\)\b.*/\1/p')
[ -n "$clang" ] || { echo "packages.sh: this release has no clang package" >&2; exit 1; }
while read -r name; do
  name=${name//@CLANG@/$clang}
  case $name in
    \?*) name=${name#\?}
         if [ -z "$(candidate "$name")" ]; then
           echo "packages.sh: $(. /etc/os-release; echo "$PRETTY_NAME") has no $name: left out" >&2
           continue
         fi ;;
  esac
  echo "$name"
done <<<"$names"
