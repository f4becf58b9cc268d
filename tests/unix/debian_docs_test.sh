#!/usr/bin/env bash
# The changelog and NEWS file of the packages (packaging/debian_docs.cmake)
# for a release build and for builds of later commits: the entry of the
# unreleased changes comes first only in a later build, under its version and
# dated by the commit's time, or by SOURCE_DATE_EPOCH where that is set
# (checked against date -R for times across leap years and months); an
# empty unreleased section is an entry that says so in the changelog and no
# entry in the NEWS file.
set -euo pipefail
what=debian_docs
source "$(dirname "$0")/common.sh" "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ -n "${TARNWICK_GZIP:-}" ] || skip "gzip is not installed: no changelog is made"

mkdir -p "$tmp/src/packaging"
cp "$source_dir/LICENSE" "$tmp/src/"
cat >"$tmp/src/CHANGELOG.md" <<'EOF'
# Changelog

## [Unreleased]

### Changed

- A change after the release.

## [1.0.0] - 2026-12-23

The first release.
EOF
cat >"$tmp/src/packaging/NEWS.md" <<'EOF'
# News

## [Unreleased]

A note for those who upgrade.

## [1.0.0] - 2026-12-23

The exit codes.
EOF

# make_docs VERSION EPOCH [SOURCE_DATE_EPOCH]: the documents of such a build
# in $tmp/out; their texts in $changelog and $news.
make_docs() {
  rm -rf "$tmp/out" && mkdir "$tmp/out"
  env ${3:+SOURCE_DATE_EPOCH=$3} "$TARNWICK_CMAKE" -DSOURCE="$tmp/src" -DOUT="$tmp/out" -DNAME=tarnwick \
    "-DMAINTAINER=A Maintainer <a@example.invalid>" -DVERSION="$1" -DRELEASE=1.0.0 -DEPOCH="$2" \
    -DGZIP="$TARNWICK_GZIP" -P "$source_dir/packaging/debian_docs.cmake" >"$tmp/docs.log" 2>&1 ||
    { cat "$tmp/docs.log"; fail "debian_docs.cmake failed for $1"; }
  ! grep -q "Warning" "$tmp/docs.log" || { cat "$tmp/docs.log"; fail "debian_docs.cmake warns for $1"; }
  changelog=$("$TARNWICK_GZIP" -dc "$tmp/out/changelog.gz")
  news=$("$TARNWICK_GZIP" -dc "$tmp/out/NEWS.Debian.gz")
}
# entry TEXT N: the heading line of the Nth entry of TEXT; trailer TEXT N: its
# trailer's date.
entry() { grep '^tarnwick (' <<<"$1" | sed -n "$2p"; }
trailer() { grep '^ -- ' <<<"$1" | sed -n "$2p" | sed 's/^ -- .*>  //'; }
# expect_entry WHAT TEXT N VERSION [DATE]: the Nth entry of TEXT is that of
# VERSION (dated DATE).
expect_entry() {
  [ "$(entry "$2" "$3")" = "tarnwick ($4) unstable; urgency=medium" ] ||
    fail "$1: entry $3 is '$(entry "$2" "$3")', not that of $4"
  [ -z "${5:-}" ] || [ "$(trailer "$2" "$3")" = "$5" ] ||
    fail "$1: entry $3 is dated '$(trailer "$2" "$3")', not '$5'"
}

make_docs 1.0.0 1798169054
expect_entry "the release's changelog" "$changelog" 1 1.0.0 "Wed, 23 Dec 2026 00:00:00 +0000"
expect_entry "the release's NEWS file" "$news" 1 1.0.0
! grep -q "after the release\|those who upgrade" <<<"$changelog$news" ||
  fail "the release's documents hold the unreleased changes"

# Times of a later commit: the first of 1970, a leap day's last second, the
# day after a century's leap day, the end of a year, a time in 2026.
for epoch in 0 1835481599 951868800 1924991999 1798169054; do
  version=1.0.0+git.3.abc1234
  make_docs "$version" "$epoch"
  expected=$(date -u -R -d "@$epoch")
  for file in changelog news; do
    expect_entry "the $file of a commit at $epoch" "${!file}" 1 "$version" "$expected"
    expect_entry "the $file of a commit at $epoch" "${!file}" 2 1.0.0
  done
  grep -q "^    - A change after the release\.$" <<<"$changelog" || fail "the change is not in: $changelog"
  grep -q "^  A note for those who upgrade\.$" <<<"$news" || fail "the note is not in: $news"
done

make_docs 1.0.0+git.3.abc1234 1798169054 1800000000
expect_entry "with SOURCE_DATE_EPOCH" "$changelog" 1 1.0.0+git.3.abc1234 "$(date -u -R -d @1800000000)"

sed -i '/A change after the release\|A note for those who upgrade/d; /^### Changed$/d' \
  "$tmp/src/CHANGELOG.md" "$tmp/src/packaging/NEWS.md"
make_docs 1.0.0+git.1.def5678 1798169054
grep -q "^  \* Built from a commit after 1.0.0, with no change of note yet\.$" <<<"$changelog" ||
  fail "an empty unreleased section gives: $changelog"
expect_entry "the NEWS file of an empty unreleased section" "$news" 1 1.0.0
echo "the release's documents, and those of later commits dated by their commit or SOURCE_DATE_EPOCH"
