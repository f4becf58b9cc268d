# Shared by the install and package checks, which take the build folder,
# the examples folder and the version: a scratch folder removed at the end,
# failing with a message that starts with the caller's `what`, skipping with
# a reason, the files an install puts below its prefix, the packages made by
# cpack, a run of a program on the sample dayfile, and a copy of the sources.
# The tools are those configure found, named by the environment of the test
# (TARNWICK_CMAKE, TARNWICK_CPACK and so on).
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
# (GENERATORS, such as "DEB" or "DEB;RPM") in $tmp/out. cpack configures the
# folder again first when a commit was made since: its packages then carry
# another version than the checks were given, and what it packs was built
# for the old one.
make_packages() {
  (cd "$build" && "$TARNWICK_CPACK" --config CPackConfig.cmake -G "$1" -B "$tmp/out") \
    >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack failed"; }
  local now
  now=$(cut -d ' ' -f 1 "$build/packaging/build_version" 2>/dev/null) || now=$version
  [ "$now" = "$version" ] ||
    fail "the build folder is of version $now now, not $version: a commit since it was built (make test builds it first)"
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

# sources_are_tracked: whether the sources ($source_dir, which the caller
# sets) are a git checkout of their own. copy_sources FOLDER: a copy of them
# in FOLDER; of a checkout, the files git tracks as they stand in the working
# tree (with their uncommitted changes, less those it deleted) and nothing
# else; of other sources, the whole tree but its build folders.
sources_are_tracked() {
  [ -n "${TARNWICK_GIT:-}" ] &&
    [ "$("$TARNWICK_GIT" -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$source_dir" ]
}
copy_sources() {
  mkdir -p "$1"
  if sources_are_tracked; then
    "$TARNWICK_GIT" -C "$source_dir" ls-files -z --cached |
      (cd "$source_dir" && while IFS= read -r -d '' file; do
         [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"
       done) >"$tmp/tracked"
    (cd "$source_dir" && tar --null -T "$tmp/tracked" -cf -) | tar -xf - -C "$1"
  else
    (cd "$source_dir" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$1"
  fi
}
