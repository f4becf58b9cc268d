# Shared by the install and package checks, which take the build folder,
# the examples folder and the version: a scratch folder removed at the end,
# failing with a message that starts with the caller's `what`, and a run of a
# program on the sample dayfile.
build=$1
examples=$2
version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "$what: $*"
  exit 1
}

# run_on_sample PROGRAM: PROGRAM filters the sample in a folder of its own
# and writes exactly examples/DAYFILE.OUT.
run_on_sample() {
  local program=$1 status=0
  mkdir "$tmp/run"
  cp "$examples/DAYFILE.LST" "$tmp/run/"
  (cd "$tmp/run" && "$program" DAYFILE.LST DAYFILE.OUT >stream.txt) || status=$?
  [ "$status" -eq 0 ] || fail "$program ended with exit code $status"
  cmp "$tmp/run/DAYFILE.OUT" "$examples/DAYFILE.OUT" ||
    fail "the output of $program differs from examples/DAYFILE.OUT"
}
