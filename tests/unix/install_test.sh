#!/usr/bin/env bash
# cmake --install (what `make install` runs) into a temporary DESTDIR puts
# the program, its man page, its documents and its bash completion where
# GNUInstallDirs says, and the installed program filters the sample dayfile
# as the built one does. Then `make install` and `make uninstall` (where make
# is installed): the second removes every file the first put in place.
set -euo pipefail
what=install
source "$(dirname "$0")/common.sh" "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

# check_installed ROOT: every file of an install below ROOT, and no other.
check_installed() {
  local root=$1 file
  for file in "${installed_files[@]}"; do
    [ -f "$root/$file" ] || fail "$file is missing; installed were: $(cd "$root" && find . -type f)"
  done
  [ -x "$root/bin/tarnwick" ] || fail "bin/tarnwick is not executable"
  [ -x "$root/share/doc/tarnwick/examples/tarnwick-nightly" ] ||
    fail "the nightly job of the examples is not executable"
  local listed extra
  listed=$(printf '%s\n' "${installed_files[@]}" | sort)
  extra=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -13 <(echo "$listed") -)
  [ -z "$extra" ] || fail "installed, but not in the list of this check: $extra"
}

prefix=/opt/tarnwick-test
DESTDIR="$tmp/dest" "$TARNWICK_CMAKE" --install "$build" --prefix "$prefix" >"$tmp/install.log"
root="$tmp/dest$prefix"
check_installed "$root"
# Nothing lands outside the prefix.
outside=$(cd "$tmp/dest" && find . -type f ! -path ".$prefix/*")
[ -z "$outside" ] || fail "files outside the prefix: $outside"
# Each text is read whole before grep looks at it: a writer piped into grep -q
# may be killed by SIGPIPE when grep stops early, which pipefail reports.
page=$("$TARNWICK_GZIP" -dc "$root/share/man/man1/tarnwick.1.gz")
grep -q "Tarnwick $version" <<<"$page" ||
  fail "the installed man page does not carry version $version"
changelog=$("$TARNWICK_GZIP" -dc "$root/share/doc/tarnwick/changelog.gz")
grep -q "^tarnwick ($version) " <<<"$changelog" ||
  fail "changelog.gz does not start with version $version: $(head -n 1 <<<"$changelog")"
run_on_sample "$root/bin/tarnwick"
echo "installed into DESTDIR$prefix and filtered the sample"

if [ -z "${TARNWICK_MAKE:-}" ]; then
  skip "make is not installed: make install and make uninstall were not run"
fi
# The Makefile's own targets, on this build folder. (Its make must not take
# the jobs of a make that runs the tests.)
make_here() {
  env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS "$TARNWICK_MAKE" --no-print-directory -C "$source_dir" \
    BUILD="$build" PREFIX="$prefix" DESTDIR="$tmp/made" "$@" >>"$tmp/make.log" 2>&1 ||
    { cat "$tmp/make.log"; fail "make $* failed"; }
}
# Under the umask of a user who keeps everything to himself, as under any
# other: the folders it makes may be read by all. The program is installed
# as it was built, and not built again: other checks run it meanwhile, and a
# program being linked anew cannot be run (nor may the one under test change).
program_before=$(stat -c '%i %Y' "$build/tarnwick")
(umask 077 && make_here --old-file=program install)
[ "$(stat -c '%i %Y' "$build/tarnwick")" = "$program_before" ] ||
  fail "make install built the program of the build folder again, while other checks may run it"
check_installed "$tmp/made$prefix"
closed=$(cd "$tmp/made" && find . -type d ! -perm 0755 -printf '%m %p\n')
[ -z "$closed" ] || fail "make install under umask 077 made folders that not all may read: $closed"
make_here uninstall
left=$(cd "$tmp/made" && find . -type f)
[ -z "$left" ] || fail "make uninstall left: $left"
[ ! -e "$tmp/made$prefix/share/doc/tarnwick" ] || fail "make uninstall left share/doc/tarnwick/"
[ -d "$tmp/made$prefix/bin" ] || fail "make uninstall removed bin/, which may hold other programs"
echo "make install, then make uninstall, which removed all ${#installed_files[@]} files"
