# Sourced by the benchmark scripts.
# timed COMMAND...: runs COMMAND, leaves its wall time in microseconds in
# $wall_file and "user system rss" (seconds, seconds, peak kB) in $timing.
# Exported, so that a command run by script(1) under bash can call it.
timed() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S %M" -o "$timing" "$@"
  end=$(date +%s%N)
  echo $(((end - start) / 1000)) >"$wall_file"
}
export -f timed
