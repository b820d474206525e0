#!/usr/bin/env bash
# The manual pages pass mandoc's and groff's checks, whichever of the two is
# installed, without a single message. Skipped when neither is.
set -uo pipefail
. "$(dirname "$0")/expect.sh"

linters=0 findings=0
check() {  # check TOOL ARGS...: runs the linter, any output is a finding
  local out
  out=$("$@" 2>&1)
  if [ -n "$out" ]; then echo "$out"; findings=$((findings + 1)); fi
}
for page; do
  [ -f "$page" ] || fail "no manual page $page"
  if command -v mandoc >/dev/null; then check mandoc -T lint "$page"; fi
  if command -v groff >/dev/null; then check groff -man -ww -z "$page"; fi
  # Rendered at 80 columns, text never follows an indented block (an
  # example, a tagged paragraph's body) on the very next line: that is a
  # missing paragraph break, which neither linter reports.
  if command -v man >/dev/null; then
    check awk -v page="$page" '{
        match($0, /^ */)
        if (NF && previous != "" && RLENGTH < indent && RLENGTH <= 7)
          print page ": no paragraph break before: " $0
        previous = NF ? $0 : ""; indent = RLENGTH
      }' <(MANWIDTH=80 man -l "$page" 2>/dev/null)
  fi
done
command -v mandoc >/dev/null && linters=$((linters + 1))
command -v groff >/dev/null && linters=$((linters + 1))
[ "$linters" -gt 0 ] || skip "neither mandoc nor groff is installed"
[ "$findings" = 0 ] || fail "$findings manual page check(s) gave messages"
echo "PASSED: $# pages, no message"
