#!/usr/bin/env bash
# rpmlint, with the settings a distribution gives it (packaging/rpmlint.toml),
# finds no error and no warning in the RPM package, but for its missing
# signature: whoever publishes a package signs it.
set -euo pipefail
what=rpmlint
source "$(dirname "$0")/common.sh" "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ -n "${TARNWICK_RPMBUILD:-}" ] ||
  skip "rpmbuild is not installed (apt-get install rpm, then cmake $build): no RPM package was checked"
[ -n "${TARNWICK_RPMLINT:-}" ] ||
  skip "rpmlint is not installed (apt-get install rpmlint, then cmake $build): the RPM package was not checked"

[ -z "${TARNWICK_SANITIZED:-}" ] ||
  skip "the program is built with a sanitizer, whose runtime rpmlint warns about: the RPM package was not checked"

make_packages RPM
rpm=$(echo "$tmp"/out/tarnwick-*.rpm)
[ -f "$rpm" ] || fail "cpack made no RPM: $(ls "$tmp/out")"
# (As root rpmlint says that it should not be run as root.)
"$TARNWICK_RPMLINT" -c "$source_dir/packaging/rpmlint.toml" "$rpm" >"$tmp/rpmlint.log" 2>&1 || true
grep -v "running with root privileges" "$tmp/rpmlint.log" || true
found=$(grep -E "^[^ ]+: [EW]: " "$tmp/rpmlint.log" | grep -Ev "^[^ ]+: E: no-signature$" || true)
[ -z "$found" ] || fail "rpmlint found errors or warnings in $(basename "$rpm"): $found"
grep -q "1 packages and 0 specfiles checked" "$tmp/rpmlint.log" || fail "rpmlint did not check the package"
echo "rpmlint: no errors, no warnings in $(basename "$rpm") but its missing signature"
