#!/usr/bin/env bash
# The bash completion of tarnwick completes file names for the first and the
# second argument, and nothing for a third; with and without bash-completion
# loaded (where it is installed).
set -uo pipefail
completion=$(realpath "$1")
bash_completion=${2:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/board" "$tmp/board/ARCHIVE"
touch "$tmp/board/DAYFILE.LST" "$tmp/board/DAYCOPY.LST" "$tmp/board/notes.txt"
status=0

# complete LOADER LINE: the completions bash offers for LINE (words split at
# blanks, the last one being completed), one a line, sorted.
complete_line() {
  local loader=$1 line=$2
  (cd "$tmp/board" && bash --norc --noprofile -c '
     [ -z "$1" ] || source "$1" || exit 1
     source "$2" || exit 1
     complete -p tarnwick >/dev/null || exit 1
     read -r -a COMP_WORDS <<<"$3"
     [[ $3 == *" " ]] && COMP_WORDS+=("")
     COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
     COMP_LINE=$3
     COMP_POINT=${#COMP_LINE}
     _tarnwick tarnwick "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
     printf "%s\n" "${COMPREPLY[@]}" | sort | sed "/^$/d"' bash "$loader" "$completion" "$line")
}

check() {
  local loader=$1 line=$2 expected=$3 actual
  actual=$(complete_line "$loader" "$line" | tr '\n' ' ') || actual="(no completion for tarnwick set up)"
  if [ "$actual" != "$expected" ]; then
    echo "${loader:-plain bash}: '$line' completes to '$actual', not '$expected'"
    status=1
  fi
}

loaders=("")
[ -n "$bash_completion" ] && [ -f "$bash_completion" ] && loaders+=("$bash_completion")
for loader in "${loaders[@]}"; do
  check "$loader" "tarnwick DAY" "DAYCOPY.LST DAYFILE.LST "
  check "$loader" "tarnwick " "ARCHIVE DAYCOPY.LST DAYFILE.LST notes.txt "
  check "$loader" "tarnwick DAYFILE.LST no" "notes.txt "
  check "$loader" "tarnwick DAYFILE.LST AR" "ARCHIVE "
  check "$loader" "tarnwick DAYFILE.LST CLEAN.LST " ""
  check "$loader" "tarnwick DAYFILE.LST CLEAN.LST DAY" ""
done
[ "$status" -eq 0 ] && echo "completes the two names and no third (${#loaders[@]} way(s))"
exit $status
