# Shared by the install and package checks, which take the build folder,
# the examples folder and the version: a scratch folder removed at the end,
# failing with a message that starts with the caller's `what`, skipping with
# a reason, the files an install puts below its prefix, the packages made by
# cpack, and a run of a program on the sample dayfile. The tools are those configure found, named
# by the environment of the test (TARNWICK_CMAKE, TARNWICK_CPACK and so on).
build=$1
examples=$2
version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "$what: $*"
  exit 1
}

# skip REASON: ends the check as skipped (the form CTest's skip expression
# and tests/skip_summary.sh read).
skip() {
  echo "$what: Skipped"
  echo "$*"
  echo "[  SKIPPED ] $what"
  exit 0
}

# Every file an install puts below its prefix.
installed_files=(bin/tarnwick share/man/man1/tarnwick.1.gz
                 share/doc/tarnwick/README share/doc/tarnwick/copyright
                 share/doc/tarnwick/changelog.gz share/doc/tarnwick/NEWS.Debian.gz
                 share/doc/tarnwick/examples/DAYFILE.LST share/doc/tarnwick/examples/DAYFILE.OUT
                 share/doc/tarnwick/examples/tarnwick-nightly
                 share/doc/tarnwick/examples/tarnwick-nightly@.service
                 share/doc/tarnwick/examples/tarnwick-nightly@.timer
                 share/bash-completion/completions/tarnwick)

# make_packages GENERATORS: cpack makes the packages of the build folder
# (GENERATORS, such as "DEB" or "DEB;RPM") in $tmp/out.
make_packages() {
  (cd "$build" && "$TARNWICK_CPACK" --config CPackConfig.cmake -G "$1" -B "$tmp/out") \
    >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack failed"; }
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
