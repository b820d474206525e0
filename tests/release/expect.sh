# Checks shared by the release tests' scripts (sourced).

fail() { echo "FAILED: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

# expect_example_grid DIR: DIR holds the example's data base GRID1 with the
# sizes the README gives.
expect_example_grid() {
  local ndx lsf
  ndx=$(stat -c %s "$1/GRID1.NDX" 2>/dev/null) || fail "$1/GRID1.NDX was not written"
  lsf=$(stat -c %s "$1/GRID1.LSF" 2>/dev/null) || fail "$1/GRID1.LSF was not written"
  [ "$ndx" = 260 ] || fail "GRID1.NDX has $ndx bytes, not 260"
  [ "$lsf" = 1328 ] || fail "GRID1.LSF has $lsf bytes, not 1328"
}

# same_grid DIR1 DIR2: both folders hold byte-identical GRID1 files.
same_grid() {
  cmp "$1/GRID1.NDX" "$2/GRID1.NDX" || fail "GRID1.NDX differs between $1 and $2"
  cmp "$1/GRID1.LSF" "$2/GRID1.LSF" || fail "GRID1.LSF differs between $1 and $2"
}
