#!/usr/bin/env bash
# cmake --install (what `make install` runs) into a temporary DESTDIR puts
# the program, its man page and its documents where GNUInstallDirs says, and
# the installed program filters the sample dayfile as the built one does.
set -euo pipefail
what=install
source "$(dirname "$0")/common.sh" "$@"

prefix=/opt/tarnwick-test
DESTDIR="$tmp/dest" cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"
root="$tmp/dest$prefix"

for file in bin/tarnwick share/man/man1/tarnwick.1.gz \
            share/doc/tarnwick/README.md share/doc/tarnwick/LICENSE \
            share/doc/tarnwick/CHANGELOG.md; do
  [ -f "$root/$file" ] || fail "$prefix/$file is missing; installed were: $(cd "$tmp/dest" && find . -type f)"
done
[ -x "$root/bin/tarnwick" ] || fail "bin/tarnwick is not executable"
# Nothing lands outside the prefix.
outside=$(cd "$tmp/dest" && find . -type f ! -path ".$prefix/*")
[ -z "$outside" ] || fail "files outside the prefix: $outside"
# Each text is read whole before grep looks at it: a writer piped into grep -q
# may be killed by SIGPIPE when grep stops early, which pipefail reports.
page=$(gzip -dc "$root/share/man/man1/tarnwick.1.gz")
grep -q "Tarnwick $version" <<<"$page" ||
  fail "the installed man page does not carry version $version"

run_on_sample "$root/bin/tarnwick"
echo "installed into DESTDIR$prefix and filtered the sample"
