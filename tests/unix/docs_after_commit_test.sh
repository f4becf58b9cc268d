#!/usr/bin/env bash
# A commit made after the configure changes the build's version, and the
# next step in the build folder configures it again (cpack's preinstall
# step too, before a package is made; make install's build). The package
# documents made for the last version stay in place until the build makes
# them again: no configure removes them, so that an install or a package in
# between finds every file it names. In a scratch repository of a copy of
# the sources, configured without the tests.
set -euo pipefail
what=docs_after_commit
source "$(dirname "$0")/common.sh" "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
compiler=$4
[ -n "${TARNWICK_GIT:-}" ] || skip "git is not installed: no commit could be made after a configure"

repo=$tmp/src
copy_sources "$repo"
git_here() {
  "$TARNWICK_GIT" -C "$repo" -c user.name=Tester -c user.email=tester@example.invalid \
    -c init.defaultBranch=main -c commit.gpgSign=false "$@" >/dev/null
}
git_here init -q
git_here add -A
git_here commit -q -m "the sources"

"$TARNWICK_CMAKE" -S "$repo" -B "$tmp/build" -DCMAKE_CXX_COMPILER="$compiler" -DTARNWICK_TESTS=OFF \
  >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log"; fail "configure failed"; }
"$TARNWICK_CMAKE" --build "$tmp/build" --target package_docs >"$tmp/build.log" 2>&1 ||
  { cat "$tmp/build.log"; fail "the package documents were not made"; }
docs=(copyright source_date_epoch)
[ -z "${TARNWICK_GZIP:-}" ] || docs+=(changelog.gz NEWS.Debian.gz)

git_here commit -q --allow-empty -m "a commit after the configure"
"$TARNWICK_CMAKE" --build "$tmp/build" --target preinstall >"$tmp/preinstall.log" 2>&1 ||
  { cat "$tmp/preinstall.log"; fail "the preinstall step failed"; }
grep -q "Configuring done" "$tmp/preinstall.log" || fail "the commit made no configure run again"
for doc in "${docs[@]}"; do
  [ -f "$tmp/build/packaging/$doc" ] ||
    fail "packaging/$doc is gone after the configure that the commit caused"
done
echo "after a commit, configured again: ${docs[*]} still in place"
