#!/usr/bin/env bash
# The same sources build the same program and the same packages whoever
# builds them: two copies of the sources in two folders, each built (the
# program alone, with this build's compiler and build type) and packaged
# (the .deb, and the RPM where rpmbuild is installed), one under umask 022
# and the host name of the machine, the other under umask 077 and another
# host name, both with the same SOURCE_DATE_EPOCH, give byte-identical
# binaries and packages. Without this build's own compiler flags: a
# sanitizer names the source files in its reports by their full paths, so a
# sanitized program differs from folder to folder.
#
# The copies hold the sources as copy_sources gives them: no build folder,
# no test log that grows while it is copied.
set -euo pipefail
what=reproducible
source "$(dirname "$0")/common.sh" "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
compiler=$4
build_type=$5

generators=DEB
[ -z "${TARNWICK_RPMBUILD:-}" ] || generators="DEB;RPM"

# The packages' file times: the last commit's, or those of the copies
# (the latest release in CHANGELOG.md) outside git.
epoch=${SOURCE_DATE_EPOCH:-}
if [ -z "$epoch" ] && sources_are_tracked; then
  epoch=$("$TARNWICK_GIT" -C "$source_dir" log -1 --format=%ct)
fi

# Another host name for the second build, where this process may have a
# host name of its own (unshare --uts, as root); else both builds run under
# the machine's.
other_host=tarnwick-other-builder
hosts_varied=yes
unshare --uts sh -c "hostname $other_host && [ \"\$(hostname)\" = $other_host ]" >/dev/null 2>&1 ||
  hosts_varied="no (no host name of its own for a process here: unshare --uts needs root)"

# build_in FOLDER UMASK HOST: a copy of the sources in FOLDER/src-<FOLDER's
# name>, built in FOLDER/build and packaged into FOLDER/out, under UMASK and
# the host name HOST (empty: the machine's).
build_in() {
  local folder=$1 mask=$2 host=$3 src="$1/src-$(basename "$1")"
  copy_sources "$src"
  local under=()
  [ -z "$host" ] || under=(unshare --uts sh -c "hostname $host && exec \"\$@\"" sh)
  (
    umask "$mask"
    [ -z "$epoch" ] || export SOURCE_DATE_EPOCH=$epoch
    "${under[@]}" "$TARNWICK_CMAKE" -S "$src" -B "$folder/build" -DCMAKE_BUILD_TYPE="$build_type" \
      -DCMAKE_CXX_COMPILER="$compiler" -DTARNWICK_TESTS=OFF \
      >"$folder/configure.log" 2>&1 || { cat "$folder/configure.log"; fail "configure in $folder failed"; }
    "${under[@]}" "$TARNWICK_CMAKE" --build "$folder/build" -j 4 --target tarnwick man_page package_docs \
      >"$folder/build.log" 2>&1 || { cat "$folder/build.log"; fail "the build in $folder failed"; }
    cd "$folder/build" && "${under[@]}" "$TARNWICK_CPACK" -G "$generators" -B "$folder/out" \
      >"$folder/cpack.log" 2>&1 || { cat "$folder/cpack.log"; fail "cpack in $folder failed"; }
  )
}
build_in "$tmp/one" 022 ""
second_host=$other_host
[ "$hosts_varied" = yes ] || second_host=""
build_in "$tmp/second-folder" 077 "$second_host"

cmp "$tmp/one/build/tarnwick" "$tmp/second-folder/build/tarnwick" ||
  fail "the programs built in two folders differ"
made=$(cd "$tmp/one/out" && ls ./*.deb ./*.rpm 2>/dev/null | sed 's|^\./||') || true
[ -n "$made" ] || fail "no package made: $(ls "$tmp/one/out")"
for package in $made; do
  other="$tmp/second-folder/out/$package"
  [ -f "$other" ] || fail "$package was made in one folder only: $(ls "$tmp/second-folder/out")"
  cmp "$tmp/one/out/$package" "$other" ||
    fail "$package differs between umask 022 and umask 077, host names $(hostname) and ${second_host:-$(hostname)}"
done
# Whatever the host, the RPM names none of the builders.
if [[ $generators == *RPM* ]] && [ -n "${TARNWICK_RPM:-}" ]; then
  rpm_file=$(ls "$tmp"/one/out/*.rpm)
  built_on=$("$TARNWICK_RPM" -qp --qf '%{BUILDHOST}' "$rpm_file" 2>/dev/null)
  [ "$built_on" != "$(hostname)" ] && [ "$built_on" != "$other_host" ] ||
    fail "the RPM names the host it was built on: $built_on"
fi
echo "two folders, umask 022 and 077, host names varied: $hosts_varied; the same program and" \
  "the same" $made
