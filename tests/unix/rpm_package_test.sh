#!/usr/bin/env bash
# The RPM package that `make package` makes beside the Debian one where
# rpmbuild is installed: its name, version and summary (rpm -qip), its
# packager, URL and licence file, bash-completion recommended, no build host
# of its own, and the same files as the Debian package (rpm -qlp against
# dpkg-deb -c), the same bytes in each.
set -euo pipefail
what=rpm
source "$(dirname "$0")/common.sh" "$@"
[ -n "${TARNWICK_RPMBUILD:-}" ] && [ -n "${TARNWICK_RPM:-}" ] ||
  skip "rpmbuild or rpm is not installed (apt-get install rpm, then cmake $build): no RPM package was made"

make_packages "DEB;RPM"
rpm=$(echo "$tmp"/out/tarnwick-"$version"-1.*.rpm)
deb=$(echo "$tmp"/out/tarnwick_"$version"_*.deb)
[ -f "$rpm" ] || fail "no tarnwick-$version-1.<arch>.rpm; made: $(ls "$tmp/out")"
[ -f "$deb" ] || fail "no .deb beside the RPM; made: $(ls "$tmp/out")"

info=$("$TARNWICK_RPM" -qip "$rpm" 2>/dev/null)
value() { sed -n "s/^$1 *: //p" <<<"$info" | head -n 1; }
[ "$(value Name)" = tarnwick ] || fail "Name is '$(value Name)': $info"
[ "$(value Version)" = "$version" ] || fail "Version is '$(value Version)'"
[ "$(value License)" = MIT ] || fail "License is '$(value License)'"
grep -q "Ghost Task" <<<"$(value Summary)" || fail "Summary is '$(value Summary)'"
query() { "$TARNWICK_RPM" -qp --qf "$1" "$rpm" 2>/dev/null; }
[ "$(query '%{PACKAGER}')" = "$("$TARNWICK_DPKG_DEB" -f "$deb" Maintainer)" ] ||
  fail "Packager is '$(query '%{PACKAGER}')', not the maintainer"
[ "$(query '%{URL}')" = "$("$TARNWICK_DPKG_DEB" -f "$deb" Homepage)" ] ||
  fail "URL is '$(query '%{URL}')', not the home page"
[ "$(query '[%{RECOMMENDNAME}\n]')" = bash-completion ] ||
  fail "Recommends is '$(query '[%{RECOMMENDNAME} ]')'"
[ "$(query '%{BUILDHOST}')" != "$(hostname)" ] || fail "the RPM names the host it was built on"
[ "$("$TARNWICK_RPM" -qLp "$rpm" 2>/dev/null)" = /usr/share/doc/tarnwick/copyright ] ||
  fail "the licence files of the RPM are: $("$TARNWICK_RPM" -qLp "$rpm" 2>/dev/null)"

# The files (not the folders) of each package, as absolute paths.
rpm_files=$("$TARNWICK_RPM" -qlp "$rpm" 2>/dev/null | sort)
rpm_regular=$("$TARNWICK_RPM" -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" 2>/dev/null |
  awk '$1 ~ /^-/ { print $2 }' | sort)
deb_regular=$("$TARNWICK_DPKG_DEB" -c "$deb" | awk '$1 ~ /^-/ { sub(/^\./, "", $NF); print $NF }' | sort)
[ "$rpm_regular" = "$deb_regular" ] ||
  fail "the RPM's files differ from the .deb's:$(diff <(echo "$deb_regular") <(echo "$rpm_regular") | sed -n 's/^[<>]/\n  &/p' | tr -d '\n')
  (< only in the .deb, > only in the RPM)"
# Of the folders, the RPM owns only its own: the doc folder and its examples.
folders=$(comm -23 <(echo "$rpm_files") <(echo "$rpm_regular") | tr '\n' ' ')
[ "$folders" = "/usr/share/doc/tarnwick /usr/share/doc/tarnwick/examples " ] ||
  fail "the RPM owns the folders: $folders"

# The same bytes in each file (the RPM's digests against the .deb's files).
"$TARNWICK_DPKG_DEB" -x "$deb" "$tmp/root"
while read -r path size _ digest _; do
  actual=$(sha256sum "$tmp/root$path" | cut -d' ' -f1)
  [ "$actual" = "$digest" ] || fail "$path differs between the RPM and the .deb"
done < <("$TARNWICK_RPM" -qp --dump "$rpm" 2>/dev/null | awk '$5 ~ /^0*100/')
echo "$(basename "$rpm"): the ${#installed_files[@]} files of the .deb, byte for byte"
