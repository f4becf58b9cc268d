#!/usr/bin/env bash
# Whole runs of two builds of tarnwick over one dayfile, in turn (old, new,
# old, new, ...), in the three modes: the stream to /dev/null, the display
# on a pseudo-terminal (script(1), TERM=xterm) and the stream to a file;
# each round also runs the peer of the mode: grep -av "Ghost Task" (to
# /dev/null and the display) and the I/O floor (bench/io_floor, the
# program's own system calls without its work: to /dev/null and with the
# stream to a file). Then the awk model (bench/tarnwick.awk under mawk)
# once without and once with the stream, and peak RSS.
#
#     bash bench/whole_runs.sh OLD_TARNWICK NEW_TARNWICK INPUT
#
# Wall time is taken around each run (date +%s%N); user and system time
# and peak RSS from /usr/bin/time. Printed: the medians of each command, the
# median of the pairs' ratios new / old (pairs keep the ratio sound when the
# machine's speed drifts), the new and the old against the peers, and the
# load average before and after each mode. Every output is removed right
# after its run, outside the timing, so that a folder on tmpfs holds one
# run's files at a time (a stream of a 1 GiB dayfile is about 2.7 GB).
# The first round checks that old and new write the same output dayfile
# and stream (their checksums).
#
# Environment: WHOLE_RUNS (rounds, 7), WHOLE_OUT (the folder the outputs
# go in: /dev/shm when it is there, else TMPDIR or /tmp), WHOLE_AWK=0 (no
# awk runs: about 15 and 25 s each on 1 GiB), WHOLE_FLOOR (a built io_floor;
# else the build/ folder of this checkout's, built when missing).
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 OLD_TARNWICK NEW_TARNWICK INPUT" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
input=$(realpath "$3")
runs=${WHOLE_RUNS:-7}
use_awk=${WHOLE_AWK:-1}
floor=${WHOLE_FLOOR:-$root/build/bench/io_floor}
if [ ! -x "$floor" ]; then
  make -C "$root" build/CMakeCache.txt >/dev/null
  cmake --build "$root/build" --target io_floor >/dev/null
fi
for tool in /usr/bin/time script grep; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done
if [ "$use_awk" = 1 ] && ! command -v mawk >/dev/null; then
  echo "mawk is missing: no awk runs" >&2
  use_awk=0
fi
out_root=${WHOLE_OUT:-}
if [ -z "$out_root" ]; then
  out_root=${TMPDIR:-/tmp}
  [ -d /dev/shm ] && [ -w /dev/shm ] && out_root=/dev/shm
fi
work=$(mktemp -d "$out_root/tarnwick-whole.XXXXXX")
results=$(mktemp -d)
trap 'rm -rf "$work" "$results"' EXIT
# The program takes DOS names: the dayfile by a link of such a name.
ln -s "$input" "$work/IN.LST"
ends_cr=0
[ "$(tail -c 1 "$input" | od -An -tx1 | tr -d ' ')" = 0d ] && ends_cr=1

export timing="$results/time" wall_file="$results/wall"
. "$root/bench/timing.sh"

# The commands, run in $work; PROGRAM names the build for the program's.
run_null() { timed "$1" IN.LST OUT.LST >/dev/null; }
run_file() { timed "$1" IN.LST OUT.LST >STREAM; }
run_display() {
  # script(1) runs its command with $SHELL; timed is a bash function.
  PROGRAM=$1 SHELL=$BASH TERM=xterm script -qfec 'timed "$PROGRAM" IN.LST OUT.LST' /dev/null \
    >/dev/null </dev/null
}

run_grep() { timed sh -c 'grep -av "Ghost Task" IN.LST >OUT.LST || [ $? = 1 ]'; }
run_floor() { timed "$floor" IN.LST OUT.LST "$out_size" >/dev/null; }
run_floor_stream() { timed "$floor" IN.LST OUT.LST "$out_size" "$stream_size" >STREAM; }
run_awk() {
  LC_ALL=C timed mawk -v out=OUT.LST -v ends_cr="$ends_cr" -v progress=0 -f "$root/bench/tarnwick.awk" \
    IN.LST >/dev/null
}
run_awk_stream() {
  LC_ALL=C timed mawk -v out=OUT.LST -v ends_cr="$ends_cr" -f "$root/bench/tarnwick.awk" IN.LST >STREAM
}

# once NAME COMMAND ARG...: one timed run in $work, its figures appended
# to $results/NAME ("wall_us user system rss"), its outputs removed.
once() {
  local name=$1
  shift
  rm -f "$work/OUT.LST" "$work/STREAM"
  (cd "$work" && "$@")
  echo "$(cat "$wall_file") $(cat "$timing")" >>"$results/$name"
  rm -f "$work/OUT.LST" "$work/STREAM"
}

# check NAME COMMAND ARG...: one run not timed, the checksums of its output
# dayfile and stream left in $results/NAME.sum.
check() {
  local name=$1
  shift
  rm -f "$work/OUT.LST" "$work/STREAM"
  (cd "$work" && "$@")
  (cd "$work" && cksum OUT.LST && { [ ! -e STREAM ] || cksum STREAM; }) >"$results/$name.sum"
  out_size=$(stat -c %s "$work/OUT.LST")
  [ -e "$work/STREAM" ] && stream_size=$(stat -c %s "$work/STREAM")
  rm -f "$work/OUT.LST" "$work/STREAM"
}

# The median of the ratios of column 1 (wall) or 2 (user), run by run.
pair_ratio() {  # FILE_A FILE_B COLUMN: median of A_i / B_i
  paste -d' ' "$1" "$2" | awk -v c="$3" -v n=4 '$(c + n) > 0 { print $c / $(c + n) }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) printf "n/a"; else
                              printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }
figures() {  # NAME LABEL
  local f="$results/$1"
  printf "  %-34s wall %6.3f s  user %6.3f s  system %6.3f s  peak RSS %6d kB\n" "$2" \
    "$(awk -v us="$(column_median "$f" 1)" 'BEGIN { print us / 1e6 }')" \
    "$(column_median "$f" 2)" "$(column_median "$f" 3)" "$(column_largest "$f" 4)"
}
load() { cut -d' ' -f1-3 /proc/loadavg; }
# against LABEL PEER: this mode's new and old medians against the peer's.
against() {
  local peer_wall
  peer_wall=$(column_median "$results/$2" 1)
  echo "  against $1: new $(ratio "$new_wall" "$peer_wall") x, old $(ratio "$old_wall" "$peer_wall") x"
}

lines=$(tr -cd '\r' <"$input" | wc -c)
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, outputs in $out_root"
echo "input $input: $(stat -c %s "$input") bytes, about $lines lines; $runs rounds"
echo "old $old"
echo "new $new"

# The output dayfile's and the stream's sizes (the floor writes as much),
# and that old and new write the same bytes.
check old_check run_file "$old"
check new_check run_file "$new"
if ! cmp -s "$results/old_check.sum" "$results/new_check.sum"; then
  echo "old and new write different outputs:" >&2
  cat "$results/old_check.sum" "$results/new_check.sum" >&2
  exit 1
fi
echo "old and new write the same output dayfile ($out_size bytes) and stream ($stream_size bytes)"

for mode in null display file; do
  before=$(load)
  for ((round = 1; round <= runs; round++)); do
    once "old_$mode" "run_$mode" "$old"
    once "new_$mode" "run_$mode" "$new"
    case $mode in
      null)
        once grep run_grep
        once floor run_floor
        ;;
      display) once grep_display run_grep ;;
      file) once floor_stream run_floor_stream ;;
    esac
  done
  case $mode in
    null) what="stream to /dev/null" ;;
    display) what="display (pty)" ;;
    file) what="stream to a file" ;;
  esac
  echo
  echo "$what: load $before before, $(load) after"
  figures "old_$mode" "old"
  figures "new_$mode" "new"
  echo "  new / old, median of the pairs: wall $(pair_ratio "$results/new_$mode" "$results/old_$mode" 1)," \
    "user $(pair_ratio "$results/new_$mode" "$results/old_$mode" 2)"
  new_wall=$(column_median "$results/new_$mode" 1)
  old_wall=$(column_median "$results/old_$mode" 1)
  case $mode in
    null)
      figures grep 'grep -av "Ghost Task"'
      figures floor "I/O floor"
      against grep grep
      against "the I/O floor" floor
      echo "  the I/O floor against grep: $(ratio "$(column_median "$results/floor" 1)" \
        "$(column_median "$results/grep" 1)") x"
      null_new=$new_wall null_old=$old_wall
      ;;
    display)
      figures grep_display 'grep -av "Ghost Task"'
      against grep grep_display
      ;;
    file)
      figures floor_stream "I/O floor with the stream"
      against "its I/O floor" floor_stream
      file_new=$new_wall file_old=$old_wall
      ;;
  esac
done

if [ "$use_awk" = 1 ]; then
  before=$(load)
  once awk run_awk
  once awk_stream run_awk_stream
  echo
  echo "awk model (mawk), one run each: load $before before, $(load) after"
  figures awk "awk"
  figures awk_stream "awk with the stream"
  awk_wall=$(column_median "$results/awk" 1)
  awk_stream_wall=$(column_median "$results/awk_stream" 1)
  echo "  awk against to /dev/null: new $(ratio "$awk_wall" "$null_new") x, old $(ratio "$awk_wall" "$null_old") x;" \
    "awk with the stream against to a file: new $(ratio "$awk_stream_wall" "$file_new") x," \
    "old $(ratio "$awk_stream_wall" "$file_old") x"
fi
