# bash completion of tarnwick: file names for its two arguments, the input
# and the output dayfile, and nothing after them (a third name is ignored by
# the program).
_tarnwick() {
  local cur words cword
  COMPREPLY=()
  if declare -F _init_completion >/dev/null 2>&1; then
    # bash-completion: completes after a redirection itself, and leaves
    # redirections out of the words counted.
    _init_completion || return
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    cword=$COMP_CWORD
  fi
  [ "$cword" -le 2 ] || return 0
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _tarnwick tarnwick
