#!/usr/bin/env bash
# The version a build carries (cmake/build_version.cmake) tells a build of a
# later commit from the release, in a scratch repository taken through the
# life of a release: a copy outside git, the commit that sets the version,
# the commits after it, a tag, the next release, a shallow clone, sources
# that lie inside another repository. Then a configured build folder follows
# a new commit on its next build.
set -euo pipefail
what=version
source "$(dirname "$0")/common.sh" "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
script=$source_dir/cmake/build_version.cmake
[ -n "${TARNWICK_GIT:-}" ] || skip "git is not installed: the version of a checkout was not checked"

repo=$tmp/repo
git_here() {
  "$TARNWICK_GIT" -C "$repo" -c user.name=Tester -c user.email=tester@example.invalid \
    -c init.defaultBranch=main -c tag.gpgSign=false -c commit.gpgSign=false "$@" >/dev/null
}
sha() { "$TARNWICK_GIT" -C "${2:-$repo}" log -1 --format=%h --abbrev=7 "${1:-HEAD}"; }
commit() {  # commit MESSAGE: a change of notes.txt, committed
  echo "$1" >>"$repo/notes.txt"
  git_here add -A
  git_here commit -q -m "$1"
}
project_line() {  # project_line TEXT: CMakeLists.txt holds TEXT as its project() line
  printf 'cmake_minimum_required(VERSION 3.20)\n%s\n' "$1" >"$repo/CMakeLists.txt"
}
version_of() {  # version_of FOLDER RELEASE: the version, on a script that says nothing else
  "$TARNWICK_CMAKE" -DSOURCE="$1" -DRELEASE="$2" -DGIT="$TARNWICK_GIT" -P "$script" 2>"$tmp/version.err"
  [ ! -s "$tmp/version.err" ] || { cat "$tmp/version.err"; return 1; }
}
expect() {  # expect CASE FOLDER RELEASE VERSION
  local actual
  actual=$(version_of "$2" "$3") || fail "$1: the script failed"
  [ "$actual" = "$4" ] || fail "$1: the version is '$actual', not '$4'"
}

mkdir "$repo"
project_line 'project(demo VERSION 1.0.0 LANGUAGES NONE)'
echo start >"$repo/notes.txt"
expect "no git checkout" "$repo" 1.0.0 1.0.0
git_here init -q
git_here add -A
git_here commit -q -m "Release 1.0.0"
expect "the release commit" "$repo" 1.0.0 1.0.0
commit "one fix"
expect "a commit after the release" "$repo" 1.0.0 "1.0.0+git.1.$(sha)"
project_line 'project(demo VERSION 1.0.0 LANGUAGES NONE DESCRIPTION "A demo")'
commit "the project line changed, not its version"
expect "the project line changed" "$repo" 1.0.0 "1.0.0+git.2.$(sha)"
git_here tag v1.0.0 HEAD~1
expect "a tag marks the release" "$repo" 1.0.0 "1.0.0+git.1.$(sha)"
git_here tag -d v1.0.0
git_here tag v1.0.0
expect "the tagged commit" "$repo" 1.0.0 1.0.0
git_here tag -d v1.0.0
project_line 'project(demo VERSION 1.1.0 LANGUAGES NONE DESCRIPTION "A demo")'
commit "Release 1.1.0"
expect "the next release" "$repo" 1.1.0 1.1.0
commit "after 1.1.0"
commit "and one more"
expect "two commits after the next release" "$repo" 1.1.0 "1.1.0+git.2.$(sha)"

"$TARNWICK_GIT" clone -q --depth 1 "file://$repo" "$tmp/shallow"
expect "a shallow clone" "$tmp/shallow" 1.1.0 "1.1.0+git.$(sha HEAD "$tmp/shallow")"
mkdir "$repo/vendored"
project_line 'project(demo VERSION 1.1.0 LANGUAGES NONE)'
cp "$repo/CMakeLists.txt" "$repo/vendored/"
expect "sources inside another repository" "$repo/vendored" 1.1.0 1.1.0
rm -r "$repo/vendored"

# A build folder takes the version of a commit made after its configure.
cat >"$repo/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.20)
project(demo VERSION 1.1.0 LANGUAGES NONE)
include("$script")
file(WRITE "\${PROJECT_BINARY_DIR}/version.txt" "\${TARNWICK_BUILD_VERSION}")
EOF
commit "a project that writes its version"
"$TARNWICK_CMAKE" -S "$repo" -B "$tmp/build" >"$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; fail "configure failed"; }
[ "$(cat "$tmp/build/version.txt")" = "1.1.0+git.3.$(sha)" ] ||
  fail "configured as '$(cat "$tmp/build/version.txt")', not 1.1.0+git.3.$(sha)"
commit "a commit after the configure"
"$TARNWICK_CMAKE" --build "$tmp/build" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; fail "build failed"; }
[ "$(cat "$tmp/build/version.txt")" = "1.1.0+git.4.$(sha)" ] ||
  fail "after a commit the build still says '$(cat "$tmp/build/version.txt")', not 1.1.0+git.4.$(sha)"
echo "the release, later commits, tags, shallow clones and copies each carry their own version"
