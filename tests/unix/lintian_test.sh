#!/usr/bin/env bash
# lintian finds nothing to warn about in the Debian package, even pedantic:
# no error, no warning and no pedantic tag (its informational tags are
# shown, and allowed).
set -euo pipefail
what=lintian
source "$(dirname "$0")/common.sh" "$@"
[ -n "${TARNWICK_LINTIAN:-}" ] ||
  skip "lintian is not installed (apt-get install lintian, then cmake $build): the Debian package was not checked"

make_packages DEB
deb=$(echo "$tmp"/out/tarnwick_*.deb)
[ -f "$deb" ] || fail "cpack made no .deb: $(ls "$tmp/out")"
status=0
# (As root lintian says once that it should not be run as root.)
"$TARNWICK_LINTIAN" --display-info --pedantic --fail-on error,warning,pedantic "$deb" >"$tmp/lintian.log" 2>&1 || status=$?
grep -v "^running with root privileges" "$tmp/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors, warnings or pedantic tags in $(basename "$deb") (exit code $status)"
echo "lintian --pedantic: no errors, no warnings, no pedantic tags in $(basename "$deb")"
