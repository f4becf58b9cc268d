#!/usr/bin/env bash
# The man page renders without a single warning: groff with every warning
# on, and mandoc's lint where mandoc is installed. The page built carries the
# project's version, and so does the page in the sources, which `man -l`
# shows as it stands.
set -uo pipefail
page=$1
source_page=$2
version=$3
groff=$4
mandoc=${5:-}
status=0

warnings=$("$groff" -man -Tutf8 -ww -z "$page" 2>&1) || status=1
if [ -n "$warnings" ]; then
  echo "groff warns about $page:"
  echo "$warnings"
  status=1
fi

if [ -n "$mandoc" ]; then
  lint=$("$mandoc" -Tlint -Wwarning "$page" 2>&1) || status=1
  if [ -n "$lint" ]; then
    echo "mandoc warns about $page:"
    echo "$lint"
    status=1
  fi
fi

for file in "$page" "$source_page"; do
  if grep -n '@[A-Z_]*@' "$file"; then
    echo "$file still holds a placeholder"
    status=1
  fi
  title=$(grep -m 1 '^\.TH ' "$file")
  if [[ $title != *"\"Tarnwick $version\""* ]]; then
    echo "$file: the title line is not that of version $version: $title"
    status=1
  fi
done
exit $status
