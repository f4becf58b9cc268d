#!/usr/bin/env bash
# The man page renders without a single warning: groff with every warning
# on, and mandoc's lint where mandoc is installed. Its version is filled in.
set -uo pipefail
page=$1
status=0

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || status=1
if [ -n "$warnings" ]; then
  echo "groff warns about $page:"
  echo "$warnings"
  status=1
fi

if command -v mandoc >/dev/null 2>&1; then
  lint=$(mandoc -Tlint -Wwarning "$page" 2>&1) || status=1
  if [ -n "$lint" ]; then
    echo "mandoc warns about $page:"
    echo "$lint"
    status=1
  fi
fi

if grep -n '@[A-Z_]*@' "$page"; then
  echo "$page still holds a placeholder that the build should have filled in"
  status=1
fi
exit $status
