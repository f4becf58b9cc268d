# Sourced by the benchmark scripts: the timing of a command, and the
# figures of its runs.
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

# column_median FILE COLUMN: the median of a column of a file of runs, one
# run a line (nan when there is none).
column_median() {
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c }
    END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
          else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# column_largest FILE COLUMN: the largest value of the column.
column_largest() { sort -g -k"$2,$2" "$1" | tail -n 1 | awk -v c="$2" '{ print $c }'; }
