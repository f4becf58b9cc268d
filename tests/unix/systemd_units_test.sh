#!/usr/bin/env bash
# The systemd service and timer of the examples, for one board folder
# (an instance of each template), pass systemd-analyze verify without a
# single message: their keys and values, the calendar, the command the
# service runs (the job of the examples, in place of the copy in
# /usr/local/bin that the units name) and the man page that they name as
# their documentation (the page built, where man is installed).
set -euo pipefail
what=systemd
source "$(dirname "$0")/common.sh" "$@"
[ -n "${TARNWICK_SYSTEMD_ANALYZE:-}" ] ||
  skip "systemd-analyze is not installed (apt-get install systemd, then cmake $build): the service and timer were not verified"

mkdir -p "$tmp/units" "$tmp/man/man1"
installed=/usr/local/bin/tarnwick-nightly
grep -q "^ExecStart=$installed " "$examples/tarnwick-nightly@.service" ||
  fail "the service does not run $installed"
sed "s|^ExecStart=$installed |ExecStart=$examples/tarnwick-nightly |" \
  "$examples/tarnwick-nightly@.service" >"$tmp/units/tarnwick-nightly@.service"
cp "$examples/tarnwick-nightly@.timer" "$tmp/units/"
man_check=(--man=no)
if command -v man >/dev/null 2>&1; then
  cp "$build"/man/tarnwick.1* "$tmp/man/man1/"
  man_check=(--man=yes)
fi
instance=$(systemd-escape --path /home/sysop/bbs 2>/dev/null || echo home-sysop-bbs)
status=0
output=$(MANPATH="$tmp/man" "$TARNWICK_SYSTEMD_ANALYZE" verify "${man_check[@]}" \
  "$tmp/units/tarnwick-nightly@$instance.service" "$tmp/units/tarnwick-nightly@$instance.timer" 2>&1) ||
  status=$?
[ "$status" -eq 0 ] && [ -z "$output" ] ||
  fail "systemd-analyze verify (exit code $status): $output"
man_said="its man page"
[ "${man_check[0]}" = --man=yes ] || man_said="not its man page (man is not installed)"
echo "systemd-analyze verify: no message on tarnwick-nightly@$instance.service and .timer, $man_said"
