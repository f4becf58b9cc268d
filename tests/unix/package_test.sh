#!/usr/bin/env bash
# The Debian package that `make package` makes: its name, its control fields
# (Depends computed from the binary) and its contents; the program taken out
# of it filters the sample dayfile.
set -euo pipefail
what=package
source "$(dirname "$0")/common.sh" "$@"

(cd "$build" && cpack --config CPackConfig.cmake -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb="$tmp/out/tarnwick_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$tmp/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarnwick ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
# Each text is read whole before grep looks at it (no writer piped into grep -q,
# which SIGPIPE may kill when grep stops early).
description=$(field Description)
depends=$(field Depends)
grep -q "Ghost Task" <<<"$description" || fail "Description: $description"
grep -q "libc6" <<<"$depends" || fail "Depends (from shlibdeps) lacks libc6: '$depends'"

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for file in ./usr/bin/tarnwick ./usr/share/man/man1/tarnwick.1.gz \
            ./usr/share/doc/tarnwick/README.md ./usr/share/doc/tarnwick/LICENSE \
            ./usr/share/doc/tarnwick/CHANGELOG.md; do
  grep -qx -- "$file" <<<"$contents" || fail "$file is not in the package: $contents"
done

dpkg-deb -x "$deb" "$tmp/root"
run_on_sample "$tmp/root/usr/bin/tarnwick"
echo "$(basename "$deb"): Depends: $(field Depends)"
