#!/usr/bin/env bash
# The man page renders without a single warning: groff with every warning
# on, and mandoc's lint where mandoc is installed. The page in the sources,
# which `man -l` shows as it stands, carries the release's version; the page
# built carries this build's and the home page configured. Its sections
# stand in the usual order of a Linux man page, the names and the copyright
# among them.
set -uo pipefail
page=$1
source_page=$2
release=$3
version=$4
homepage=$5
groff=$6
mandoc=${7:-}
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

check_title() {  # check_title FILE VERSION
  local title
  title=$(grep -m 1 '^\.TH ' "$1")
  if [[ $title != *"\"Tarnwick $2\""* ]]; then
    echo "$1: the title line is not that of version $2: $title"
    status=1
  fi
}
for file in "$page" "$source_page"; do
  if grep -n '@[A-Z_]*@' "$file"; then
    echo "$file still holds a placeholder"
    status=1
  fi
done
check_title "$source_page" "$release"
check_title "$page" "$version"
if ! grep -qF -- "$homepage" "$page"; then
  echo "$page does not name the home page $homepage"
  status=1
fi

# The sections of man-pages(7), in its order; DIAGNOSTICS and SIGNALS, which
# it does not name, stand with the errors, after EXIT STATUS.
usual=("NAME" "SYNOPSIS" "DESCRIPTION" "OPTIONS" "EXIT STATUS" "DIAGNOSTICS" "SIGNALS"
       "ENVIRONMENT" "FILES" "NOTES" "CAVEATS" "BUGS" "EXAMPLES" "AUTHORS" "REPORTING BUGS"
       "COPYRIGHT" "SEE ALSO")
required=("NAME" "SYNOPSIS" "DESCRIPTION" "EXIT STATUS" "BUGS" "AUTHORS" "REPORTING BUGS"
          "COPYRIGHT" "SEE ALSO")
mapfile -t sections < <(sed -n 's/^\.SH  *//p' "$source_page" | tr -d '"')
last=-1
for section in "${sections[@]}"; do
  place=-1
  for i in "${!usual[@]}"; do
    [ "${usual[$i]}" = "$section" ] && place=$i
  done
  if [ "$place" -lt 0 ]; then
    echo "$source_page: section $section is none of the usual ones: ${usual[*]}"
    status=1
  elif [ "$place" -lt "$last" ]; then
    echo "$source_page: section $section stands after ${usual[$last]}; the usual order is ${usual[*]}"
    status=1
  else
    last=$place
  fi
done
for section in "${required[@]}"; do
  if ! printf '%s\n' "${sections[@]}" | grep -qx -- "$section"; then
    echo "$source_page has no section $section"
    status=1
  fi
done
exit $status
