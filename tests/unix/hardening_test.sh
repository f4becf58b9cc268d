#!/usr/bin/env bash
# The built program carries every hardening of a distribution's build, as
# readelf shows it: a position-independent executable, full RELRO (the
# relocations' segment read-only, every symbol bound at start-up), stack
# protectors, fortified C library calls and a stack that is not executable.
# Each one missing is named.
set -euo pipefail
readelf=$1
program=$2

header=$("$readelf" -hW "$program")
segments=$("$readelf" -lW "$program")
dynamic=$("$readelf" -dW "$program")
symbols=$("$readelf" --dyn-syms -W "$program")

missing=()
grep -q "Type: *DYN" <<<"$header" && grep -Eq "FLAGS_1.*PIE" <<<"$dynamic" ||
  missing+=("PIE (not a position-independent executable)")
grep -q "GNU_RELRO" <<<"$segments" ||
  missing+=("RELRO (no GNU_RELRO segment)")
grep -Eq "\(FLAGS\).*BIND_NOW|FLAGS_1.*NOW" <<<"$dynamic" ||
  missing+=("full RELRO (symbols are bound lazily, no BIND_NOW)")
grep -q "__stack_chk_fail" <<<"$symbols" ||
  missing+=("stack protector (no __stack_chk_fail)")
grep -Eq "__[a-z_]+_chk@" <<<"$symbols" ||
  missing+=("_FORTIFY_SOURCE (no fortified __*_chk call)")
stack=$(grep "GNU_STACK" <<<"$segments" || true)
[ -n "$stack" ] && ! grep -Eq "RWE *0x" <<<"$stack" ||
  missing+=("non-executable stack (GNU_STACK: ${stack:-none})")

if [ "${#missing[@]}" -gt 0 ]; then
  echo "$program lacks:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "$program: PIE, full RELRO, stack protector, fortified calls, non-executable stack"
