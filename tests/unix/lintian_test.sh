#!/usr/bin/env bash
# lintian finds nothing to warn about in the Debian package: no error and
# no warning (its informational tags are shown, and allowed).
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
"$TARNWICK_LINTIAN" --display-info --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 || status=$?
grep -v "^running with root privileges" "$tmp/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings in $(basename "$deb") (exit code $status)"
echo "lintian: no errors, no warnings in $(basename "$deb")"
