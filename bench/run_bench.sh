#!/usr/bin/env bash
# The benchmarks of `make bench`: builds Release with the benchmarks, runs the
# micro benchmarks, generates dayfiles of each size and runs the program over
# them in stream mode (standard output to /dev/null and to a file) and in
# display mode (standard output a pseudo-terminal, through script(1)).
# For each run: wall time, MB/s (10^6 bytes of input a second), lines/s,
# peak RSS, and the read/write system calls counted by strace.
#
# Environment: BENCH_BUILD (build folder), BENCH_DATA (folder for the
# dayfiles), BENCH_SIZES (sizes for gen_dayfile --bytes, "100M 1G"),
# BENCH_MICRO=0 to skip the micro benchmarks, BENCH_STRACE=0 to skip the
# system-call counts.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-/tmp/tarnwick-bench-build}
data=${BENCH_DATA:-/tmp/tarnwick-bench}
sizes=${BENCH_SIZES:-"100M 1G"}
micro=${BENCH_MICRO:-1}
use_strace=${BENCH_STRACE:-1}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BENCH=ON -DTARNWICK_WERROR=ON \
  -DTARNWICK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

program="$build/tarnwick"
gen="$build/bench/gen_dayfile"
mkdir -p "$data"

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo

if [ "$micro" = 1 ] && [ -x "$build/bench/micro_bench" ]; then
  "$build/bench/micro_bench" --benchmark_min_time=0.5
  echo
fi

if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time is missing (apt-get install time)" >&2
  exit 1
fi
if [ "$use_strace" = 1 ] && ! command -v strace >/dev/null; then
  echo "strace is missing (apt-get install strace): no system-call counts" >&2
  use_strace=0
fi
have_script=0
command -v script >/dev/null && have_script=1

# The calls of one name in strace -c output, or 0.
calls_of() {
  awk -v name="$1" '$NF == name { print ($4 ~ /^[0-9]+$/) ? $4 : $3; found = 1 }
                    END { if (!found) print 0 }' "$2"
}

# run MODE NAME: one run of the program over NAME.LST in the data folder.
run() {
  local mode=$1 name=$2
  local input="$name.LST" output="$name.OUT"
  local timing="$data/time.txt" trace="$data/strace.txt"
  rm -f "$data/$output" "$data/stream.txt"
  case $mode in
    stream-null)
      (cd "$data" && /usr/bin/time -f "%e %M %U %S" -o "$timing" "$program" "$input" "$output" >/dev/null) ;;
    stream-file)
      (cd "$data" && /usr/bin/time -f "%e %M %U %S" -o "$timing" "$program" "$input" "$output" >"$data/stream.txt") ;;
    display)
      (cd "$data" && TERM=xterm script -qfec \
        "/usr/bin/time -f '%e %M %U %S' -o '$timing' '$program' '$input' '$output'" /dev/null >/dev/null </dev/null) ;;
  esac
  local wall rss user sys out_size
  read -r wall rss user sys <"$timing"
  out_size=$(stat -c %s "$data/$output")
  local stream_size=""
  [ "$mode" = stream-file ] && stream_size=" stream=$(stat -c %s "$data/stream.txt")B"

  local reads="-" writes="-"
  if [ "$use_strace" = 1 ]; then
    rm -f "$data/$output"
    case $mode in
      stream-null)
        (cd "$data" && strace -f -c -o "$trace" "$program" "$input" "$output" >/dev/null) ;;
      stream-file)
        (cd "$data" && strace -f -c -o "$trace" "$program" "$input" "$output" >"$data/stream.txt") ;;
      display)
        (cd "$data" && TERM=xterm script -qfec \
          "strace -f -c -o '$trace' '$program' '$input' '$output'" /dev/null >/dev/null </dev/null) ;;
    esac
    reads=$(calls_of read "$trace")
    writes=$(calls_of write "$trace")
  fi
  local bytes lines
  bytes=$(stat -c %s "$data/$input")
  lines=$(cat "$data/$name.lines")
  awk -v mode="$mode" -v name="$name" -v wall="$wall" -v rss="$rss" -v bytes="$bytes" \
      -v lines="$lines" -v reads="$reads" -v writes="$writes" -v extra="$stream_size" \
      -v cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" -v out="$out_size" \
      'BEGIN { w = (wall > 0) ? wall : 0.01;
               printf "%-8s %-12s wall %6.2f s (cpu %5.2f s)  %6.1f MB/s  %9.0f lines/s  peak RSS %5d kB  read %7s  write %7s  out=%dB%s\n",
                      name, mode, wall, cpu, bytes / 1e6 / w, lines / w, rss, reads, writes, out, extra }'
  rm -f "$data/$output" "$data/stream.txt"
}

for size in $sizes; do
  name="DAY$size"
  if [ ! -f "$data/$name.LST" ] || [ ! -f "$data/$name.lines" ]; then
    "$gen" --bytes "$size" "$data/$name.LST" 2>"$data/$name.info"
    sed -n 's/^lines=\([0-9]*\).*/\1/p' "$data/$name.info" >"$data/$name.lines"
  fi
  echo "$name.LST: $(stat -c %s "$data/$name.LST") bytes, $(cat "$data/$name.lines") lines"
  run stream-null "$name"
  run stream-file "$name"
  if [ "$have_script" = 1 ]; then
    run display "$name"
  else
    echo "script(1) is missing: display mode skipped"
  fi
  echo
done
