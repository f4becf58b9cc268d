#!/usr/bin/env bash
# The Debian package that `make package` makes: its name, its control fields
# (Depends computed from the binary, the home page, bash-completion
# recommended for the completion), its contents and their times (those of
# the last commit, or of the latest release outside a git checkout), its
# documents as Debian policy has them (the licence once, the text files of
# more than 4 KiB compressed); the program taken out of it filters the
# sample dayfile, and so does the sample's nightly job.
set -euo pipefail
what=package
source "$(dirname "$0")/common.sh" "$@"

make_packages DEB
arch=$("$TARNWICK_DPKG" --print-architecture)
deb="$tmp/out/tarnwick_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$tmp/out")"

field() { "$TARNWICK_DPKG_DEB" -f "$deb" "$1"; }
[ "$(field Package)" = tarnwick ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
# Each text is read whole before grep looks at it (no writer piped into grep -q,
# which SIGPIPE may kill when grep stops early).
maintainer=$(field Maintainer)
description=$(field Description)
depends=$(field Depends)
grep -Eq "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[^<>@ ]+>$" <<<"$maintainer" ||
  fail "Maintainer is not 'Name <address>': '$maintainer'"
grep -q "Ghost Task" <<<"$description" || fail "Description: $description"
grep -q "libc6" <<<"$depends" || fail "Depends (from shlibdeps) lacks libc6: '$depends'"
[ "$(field Recommends)" = bash-completion ] || fail "Recommends is '$(field Recommends)'"
[[ $(field Homepage) == https://* ]] || fail "Homepage is '$(field Homepage)'"

contents=$("$TARNWICK_DPKG_DEB" -c "$deb" | awk '{ print $NF }')
for file in "${installed_files[@]}"; do
  grep -qx -- "./usr/$file" <<<"$contents" || fail "/usr/$file is not in the package: $contents"
done

# The files' times: SOURCE_DATE_EPOCH as cpack was given it.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
epoch=""
[ -z "${TARNWICK_GIT:-}" ] || epoch=$("$TARNWICK_GIT" -C "$source_dir" log -1 --format=%ct 2>/dev/null) || true
if [ -n "$epoch" ]; then
  from="the last commit"
else
  epoch=$(cat "$build/packaging/source_date_epoch")
  from="the latest release in CHANGELOG.md"
fi
[ -z "${SOURCE_DATE_EPOCH:-}" ] || { epoch=$SOURCE_DATE_EPOCH; from="SOURCE_DATE_EPOCH"; }
"$TARNWICK_DPKG_DEB" -x "$deb" "$tmp/root"
times=$(cd "$tmp/root" && find . -type f -printf '%T@ %p\n' | sed 's/\.[0-9]* / /' | sort -u)
wrong=$(awk -v epoch="$epoch" '$1 != epoch' <<<"$times")
[ -z "$wrong" ] || fail "files whose time is not $epoch ($from): $wrong"

# The licence once, as the copyright file; the documents outside examples/
# (which are meant to be copied and run) that are larger than 4 KiB are
# compressed, the copyright file aside.
doc=$tmp/root/usr/share/doc/tarnwick
licences=$(cd "$tmp/root" && grep -rl "Permission is hereby granted" . || true)
[ "$licences" = ./usr/share/doc/tarnwick/copyright ] || fail "the licence's text stands in: $licences"
uncompressed=$(cd "$doc" && find . -path ./examples -prune -o -type f -size +4k ! -name '*.gz' \
  ! -name copyright -print)
[ -z "$uncompressed" ] || fail "documents of more than 4 KiB not compressed: $uncompressed"
news=$("$TARNWICK_GZIP" -dc "$doc/NEWS.Debian.gz")
grep -q "^tarnwick ($version) " <<<"$news" ||
  fail "NEWS.Debian.gz does not start with version $version: $(head -n 1 <<<"$news")"

run_on_sample "$tmp/root/usr/bin/tarnwick"
mkdir "$tmp/board"
cp "$examples/DAYFILE.LST" "$tmp/board/"
TARNWICK=$tmp/root/usr/bin/tarnwick "$doc/examples/tarnwick-nightly" "$tmp/board" 20261223 ||
  fail "the nightly job of the package ended with exit code $?"
cmp "$tmp/board/archive/clean-20261223.lst" "$doc/examples/DAYFILE.OUT" ||
  fail "the nightly job of the package did not archive the sample's output"
echo "$(basename "$deb"): Depends: $depends; file times $epoch ($from)"
