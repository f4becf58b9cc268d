#!/usr/bin/env bash
# The same sources build the same program and the same Debian package in any
# folder: two copies of the source tree in two folders, each built (the
# program alone, with this build's compiler and build type) and packaged,
# give byte-identical binaries and .debs. Without this build's own compiler
# flags: a sanitizer names the source files in its reports by their full
# paths, so a sanitized program differs from folder to folder.
set -euo pipefail
what=reproducible
source "$(dirname "$0")/common.sh" "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
compiler=$4
build_type=$5

# build_in FOLDER: a copy of the sources (without build folders and git) in
# FOLDER/src-<FOLDER's name>, built in FOLDER/build and packaged.
build_in() {
  local folder=$1 src="$1/src-$(basename "$1")"
  mkdir -p "$src"
  (cd "$source_dir" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$src"
  "$TARNWICK_CMAKE" -S "$src" -B "$folder/build" -DCMAKE_BUILD_TYPE="$build_type" \
    -DCMAKE_CXX_COMPILER="$compiler" -DTARNWICK_TESTS=OFF \
    >"$folder/configure.log" 2>&1 || { cat "$folder/configure.log"; fail "configure in $folder failed"; }
  "$TARNWICK_CMAKE" --build "$folder/build" -j 4 --target tarnwick man_page package_docs \
    >"$folder/build.log" 2>&1 || { cat "$folder/build.log"; fail "the build in $folder failed"; }
  (cd "$folder/build" && "$TARNWICK_CPACK" -G DEB -B "$folder/out") >"$folder/cpack.log" 2>&1 ||
    { cat "$folder/cpack.log"; fail "cpack in $folder failed"; }
}
build_in "$tmp/one"
build_in "$tmp/second-folder"

cmp "$tmp/one/build/tarnwick" "$tmp/second-folder/build/tarnwick" ||
  fail "the programs built in two folders differ"
debs=("$tmp"/one/out/tarnwick_*.deb)
other="$tmp/second-folder/out/$(basename "${debs[0]}")"
[ -f "${debs[0]}" ] && [ -f "$other" ] || fail "no .deb in both folders: $(ls "$tmp"/*/out)"
cmp "${debs[0]}" "$other" || fail "the .debs made in two folders differ"
echo "two folders, the same program and the same $(basename "$other")"
