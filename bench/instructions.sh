#!/usr/bin/env bash
# Instructions an event line, counted by callgrind: a figure that the load
# of the machine cannot move, unlike the wall times. The program runs over a
# generated dayfile (20 MB by default) with its stream to /dev/null, to a
# file and, where script(1) is there, on a pseudo-terminal (display mode);
# the same run over a one-line dayfile is taken off, so that what is left is
# the work of the lines alone, divided by their number.
#
# Environment: BENCH_PROGRAM and BENCH_GEN (a built tarnwick and
# gen_dayfile; else this checkout's build-bench/ is built as make bench
# builds it), BENCH_DATA (folder for the dayfiles, /tmp/tarnwick-bench),
# BENCH_CALLGRIND_SIZE (gen_dayfile --bytes, 20M).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
data=${BENCH_DATA:-/tmp/tarnwick-bench}
size=${BENCH_CALLGRIND_SIZE:-20M}
program=${BENCH_PROGRAM:-}
gen=${BENCH_GEN:-}

if ! command -v valgrind >/dev/null; then
  echo "valgrind is missing (apt-get install valgrind): no instruction counts" >&2
  exit 0
fi
if [ -z "$program" ] || [ -z "$gen" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BENCH=ON -DTARNWICK_WERROR=ON \
    -DTARNWICK_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
  program="$build/tarnwick"
  gen="$build/bench/gen_dayfile"
fi
program=$(realpath "$program")
mkdir -p "$data"

input="CG$size.LST"
if [ ! -f "$data/$input" ] || [ ! -f "$data/CG$size.lines" ]; then
  "$gen" --bytes "$size" "$data/$input" 2>"$data/CG$size.info"
  sed -n 's/^lines=\([0-9]*\).*/\1/p' "$data/CG$size.info" >"$data/CG$size.lines"
fi
lines=$(cat "$data/CG$size.lines")
one="CGONE.LST"
printf '(1) 18:30:00 Download X\r\n' >"$data/$one"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# counted MODE INPUT: the instructions of one run, start-up and end
# included, from callgrind's summary.
counted() {
  local mode=$1 in=$2 log="$work/log"
  local run=(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "$in" CG.OUT)
  rm -f "$data/CG.OUT"
  case $mode in
    null) (cd "$data" && "${run[@]}" >/dev/null 2>"$log") ;;
    file) (cd "$data" && "${run[@]}" >"$work/stream" 2>"$log") ;;
    display)
      (cd "$data" && TERM=xterm script -qfec "$(printf '%q ' "${run[@]}") 2>'$log'" /dev/null \
        >/dev/null </dev/null) ;;
  esac
  rm -f "$data/CG.OUT"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
}

modes="null file"
command -v script >/dev/null && modes="$modes display"
echo "instructions an event line (callgrind; $input: $lines lines, less a one-line run):"
for mode in $modes; do
  whole=$(counted "$mode" "$input")
  start=$(counted "$mode" "$one")
  case $mode in
    null) what="stream to /dev/null" ;;
    file) what="stream to a file" ;;
    display) what="display (pty)" ;;
  esac
  awk -v w="$whole" -v s="$start" -v n="$lines" -v what="$what" \
    'BEGIN { printf "  %-22s %7.1f   (%d in all, %d for one line)\n", what, (w - s) / n, w, s }'
done
