#!/usr/bin/env bash
# After `ctest`: one line for the tests that skipped themselves, then each
# reason they gave (GTEST_SKIP() << reason) with the tests that gave it.
# Reads CTest's log of the last run, Testing/Temporary/LastTest.log.
set -euo pipefail
log=${1:-Testing/Temporary/LastTest.log}
[ -f "$log" ] || exit 0

awk '
  # A test block starts with "N/M Testing: name".
  /^[0-9]+\/[0-9]+ Testing: / {
    name = $0
    sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
    reason = ""; in_reason = 0
    next
  }
  # GoogleTest: "file:line: Skipped", the reason, "[  SKIPPED ] name".
  /: Skipped$/ { in_reason = 1; next }
  /^\[  SKIPPED \]/ { in_reason = 0; next }
  in_reason { reason = (reason == "" ? $0 : reason " " $0); next }
  /^Skip regular expression found in output/ {
    if (reason == "") reason = "(no reason given)"
    if (!(reason in count)) order[++reasons] = reason
    count[reason]++
    tests[reason] = (tests[reason] == "" ? name : tests[reason] ", " name)
    skipped++
  }
  END {
    if (skipped == 0) exit
    printf "Skipped: %d test%s, by reason:\n", skipped, (skipped == 1 ? "" : "s")
    for (i = 1; i <= reasons; i++) {
      r = order[i]
      list = tests[r]
      if (length(list) > 300) list = substr(list, 1, 297) "..."
      printf "  %s (%d): %s\n", r, count[r], list
    }
  }
' "$log"
