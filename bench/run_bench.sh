#!/usr/bin/env bash
# The benchmarks of `make bench`: builds Release with the benchmarks, runs the
# micro benchmarks, generates dayfiles of each size, then times the program
# and its peers on them, in turn, and prints the medians, the ratios and
# which of the figures hold.
#
# The program runs in stream mode (standard output /dev/null and a file) and
# in display mode (standard output a pseudo-terminal, through script(1)).
# The peers: dd with the program's block size and a sync at the end, cp,
# grep -av "Ghost Task", and bench/tarnwick.awk under mawk, a plain awk
# filter of the same rules, whose output dayfile (and stream) must equal the
# program's byte for byte. And io_floor, the program's own reads, writes,
# early write-back and fsync without any of its work (to /dev/null, and with
# the stream's writes to a file): what no change to the program's code can go
# below, shown beside the figures. Each round runs every command once, the program
# and a peer by turns; the first round is a warm-up that also compares the
# outputs; the medians come from the rounds after it.
#
# Environment: BENCH_BUILD (build folder, build-bench/ of this checkout),
# BENCH_DATA (folder for the dayfiles), BENCH_SIZES (sizes for gen_dayfile
# --bytes, "100M 1G"), BENCH_RUNS (timed rounds after the warm-up, 5), BENCH_MICRO=0 to skip the
# micro benchmarks, BENCH_STRACE=0 to skip the system-call counts,
# BENCH_AWK=0 to skip the awk peer (it is by far the slowest), BENCH_SYNC=0
# to skip the sync(1) before each timed run, BENCH_CALLGRIND=0 to skip the
# instructions an event line (bench/instructions.sh). BENCH_PROGRAM, BENCH_GEN and
# BENCH_FLOOR a built tarnwick, gen_dayfile and io_floor to use instead of
# building (the smoke run of the tests does that).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
data=${BENCH_DATA:-/tmp/tarnwick-bench}
sizes=${BENCH_SIZES:-"100M 1G"}
runs=${BENCH_RUNS:-5}
micro=${BENCH_MICRO:-1}
use_strace=${BENCH_STRACE:-1}
use_awk=${BENCH_AWK:-1}
use_sync=${BENCH_SYNC:-1}
use_callgrind=${BENCH_CALLGRIND:-1}
program=${BENCH_PROGRAM:-}
gen=${BENCH_GEN:-}
floor=${BENCH_FLOOR:-}
awk_script="$root/bench/tarnwick.awk"

if [ -z "$program" ] || [ -z "$gen" ] || [ -z "$floor" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BENCH=ON -DTARNWICK_WERROR=ON \
    -DTARNWICK_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
  program="$build/tarnwick"
  gen="$build/bench/gen_dayfile"
  floor="$build/bench/io_floor"
fi
mkdir -p "$data"

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo

if [ "$use_callgrind" = 1 ]; then
  BENCH_PROGRAM=$program BENCH_GEN=$gen BENCH_DATA=$data bash "$root/bench/instructions.sh"
  echo
fi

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
if [ "$use_awk" = 1 ] && ! command -v mawk >/dev/null; then
  echo "mawk is missing (apt-get install mawk): no awk peer" >&2
  use_awk=0
fi

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The commands. Each runs once over $input, from $data, writing the output
# dayfile $out (and a stream file $stream where it makes one). timed leaves
# the wall time in microseconds in $wall_file, and user and system seconds
# and peak RSS in kB in $timing.
. "$root/bench/timing.sh"
cmd_tarnwick_null() { timed "$program" "$input" "$out" >/dev/null; }
cmd_tarnwick_file() { timed "$program" "$input" "$out" >"$stream"; }
cmd_tarnwick_display() {
  export timing wall_file program input out
  # script(1) runs its command with $SHELL, which may be unset or another
  # shell; timed is a bash function, so the command is run by this bash.
  SHELL=$BASH TERM=xterm script -qfec 'timed "$program" "$input" "$out"' /dev/null >/dev/null </dev/null
}
cmd_dd() { timed dd if="$input" of="$out" bs=3072 conv=fsync status=none; }
cmd_cp() { timed cp "$input" "$out"; }
cmd_grep() { timed sh -c 'grep -av "Ghost Task" "$1" >"$2" || [ $? = 1 ]' sh "$input" "$out"; }
cmd_awk() {
  LC_ALL=C timed mawk -v out="$out" -v ends_cr="$ends_cr" -v progress=0 -f "$awk_script" \
    "$input" >/dev/null
}
cmd_floor_null() { timed "$floor" "$input" "$out" "$out_size" >/dev/null; }
cmd_floor_file() { timed "$floor" "$input" "$out" "$out_size" "$stream_size" >"$stream"; }
cmd_awk_stream() {
  LC_ALL=C timed mawk -v out="$out" -v ends_cr="$ends_cr" -f "$awk_script" "$input" >"$stream"
}

# The command names and what they stand for, in the order of a round: the
# program and a peer by turns.
commands="tarnwick_null dd tarnwick_display grep tarnwick_file cp floor_null floor_file"
[ "$use_awk" = 1 ] && commands="$commands awk awk_stream"
[ "$have_script" = 1 ] || commands=${commands/tarnwick_display /}
describe() {
  case $1 in
    tarnwick_null) echo "tarnwick, stream to /dev/null" ;;
    tarnwick_file) echo "tarnwick, stream to a file" ;;
    tarnwick_display) echo "tarnwick, display (pty)" ;;
    dd) echo "dd bs=3072 conv=fsync" ;;
    cp) echo "cp" ;;
    grep) echo "grep -av \"Ghost Task\"" ;;
    awk) echo "awk filter (mawk)" ;;
    awk_stream) echo "awk filter + stream (mawk)" ;;
    floor_null) echo "I/O floor, no stream" ;;
    floor_file) echo "I/O floor, stream to a file" ;;
  esac
}

# The output dayfile of a command: a DOS name (8.3), in the data folder.
output_of() {
  case $1 in
    tarnwick_null) echo TN.OUT ;; tarnwick_file) echo TF.OUT ;; tarnwick_display) echo TD.OUT ;;
    dd) echo DD.OUT ;; cp) echo CP.OUT ;; grep) echo GR.OUT ;; awk) echo AW.OUT ;;
    awk_stream) echo AS.OUT ;; floor_null) echo FN.OUT ;; floor_file) echo FF.OUT ;;
    small) echo SM.OUT ;;
  esac
}

# run NAME: one run of a command; its figures are appended to $results/NAME.
run() {
  local name=$1
  out=$(output_of "$name")
  stream="$data/$name.stream"
  rm -f "$data/$out" "$stream"
  rm -f "$out" "$stream"
  [ "$use_sync" = 1 ] && sync
  (cd "$data" && "cmd_$name")
  [ "$recording" = 1 ] && echo "$(cat "$wall_file") $(cat "$timing")" >>"$results/$name"
  return 0
}

# The median of a column (1 wall in microseconds, 2 user, 3 system seconds,
# 4 peak RSS) of a command's timed runs.
median() { column_median "$results/$1" "$2"; }
largest() { column_largest "$results/$1" "$2"; }

# verdict TEXT HOLDS: prints a figure and remembers whether it held.
verdict() {
  if [ "$2" = 1 ]; then
    echo "  holds:    $1"
  else
    echo "  NOT HELD: $1"
    missed="$missed; $1"
  fi
}
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
holds() { awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN { print ((op == "<=") ? (v <= l) : (op == "<") ? (v < l) : (v >= l)) ? 1 : 0 }'; }

# The figure of peak RSS: the same program on a 1 KB dayfile.
small="$data/DAY1K.LST"
[ -f "$small" ] || "$gen" --bytes 1k "$small" 2>/dev/null

# Compares the outputs of the warm-up round.
compare_outputs() {
  local name
  out_size=$(stat -c %s "$data/$(output_of tarnwick_null)")
  stream_size=$(stat -c %s "$data/tarnwick_file.stream")
  for name in tarnwick_file tarnwick_display dd cp grep awk awk_stream; do
    local file="$data/$(output_of "$name")"
    [ -f "$file" ] || continue
    case $name in
      dd | cp) cmp -s "$file" "$data/$input" || fail "$name: output differs from the input" ;;
      grep | floor_*) ;;
      *) cmp -s "$file" "$data/$(output_of tarnwick_null)" ||
        fail "$(describe "$name"): output dayfile differs from tarnwick's (cmp)" ;;
    esac
  done
  if [ -f "$data/awk_stream.stream" ]; then
    cmp -s "$data/awk_stream.stream" "$data/tarnwick_file.stream" ||
      fail "awk filter + stream: stream differs from tarnwick's (cmp)"
  fi
}

for size in $sizes; do
  name="DAY$size"
  input="$name.LST"
  if [ ! -f "$data/$input" ] || [ ! -f "$data/$name.lines" ]; then
    "$gen" --bytes "$size" "$data/$input" 2>"$data/$name.info"
    sed -n 's/^lines=\([0-9]*\).*/\1/p' "$data/$name.info" >"$data/$name.lines"
  fi
  ends_cr=0
  [ "$(tail -c 1 "$data/$input" | od -An -tx1 | tr -d ' ')" = 0d ] && ends_cr=1
  bytes=$(stat -c %s "$data/$input")
  lines=$(cat "$data/$name.lines")
  results=$(mktemp -d)
  timing="$results/time.txt"
  wall_file="$results/wall.txt"
  echo "$input: $bytes bytes, $lines lines; medians of $runs rounds after a warm-up, load $(cut -d' ' -f1-3 /proc/loadavg)"

  # The warm-up round, whose outputs are compared, then the timed rounds.
  recording=0
  for cmd in $commands; do
    case $cmd in floor_*) ;; *) run "$cmd" ;; esac
  done
  compare_outputs
  for cmd in floor_null floor_file; do run "$cmd"; done
  recording=1
  for ((round = 1; round <= runs; round++)); do
    for cmd in $commands; do run "$cmd"; done
  done
  for cmd in $commands; do rm -f "$data/$(output_of "$cmd")" "$data/$cmd.stream"; done

  printf "  %-30s %8s %8s %8s %9s %9s\n" command wall user system "peak RSS" "MB/s"
  for cmd in $commands; do
    wall=$(seconds "$(median "$cmd" 1)")
    printf "  %-30s %7.3fs %7.2fs %7.2fs %7dkB %9.1f\n" "$(describe "$cmd")" "$wall" \
      "$(median "$cmd" 2)" "$(median "$cmd" 3)" "$(largest "$cmd" 4)" \
      "$(awk -v b="$bytes" -v w="$wall" 'BEGIN { print (w > 0) ? b / 1e6 / w : 0 }')"
  done

  # Peak RSS on a 1 KB dayfile, in each mode: the median of five runs, as
  # one run's figure varies by a hundred kB or so.
  input="DAY1K.LST"
  for cmd in tarnwick_null tarnwick_file tarnwick_display; do
    case " $commands " in *" $cmd "*) ;; *) continue ;; esac
    out=$(output_of small)
    stream="$data/small.stream"
    for _ in 1 2 3 4 5; do
      rm -f "$data/$out" "$stream"
      (cd "$data" && "cmd_$cmd")
      read -r _ _ rss <"$timing"
      echo "$rss"
    done | sort -n | sed -n 3p >"$results/$cmd.small_rss"
    rm -f "$data/$out" "$stream"
  done
  input="$name.LST"

  missed=""
  echo "  figures for $input:"
  dd_wall=$(median dd 1)
  grep_wall=$(median grep 1)
  for cmd in tarnwick_null tarnwick_display tarnwick_file; do
    case " $commands " in *" $cmd "*) ;; *) continue ;; esac
    wall=$(median "$cmd" 1)
    r=$(ratio "$wall" "$dd_wall")
    if [ "$cmd" = tarnwick_file ]; then
      verdict "$(describe "$cmd"): $r x dd (at most 2)" "$(holds "$r" "<=" 2)"
    else
      verdict "$(describe "$cmd"): $r x dd (at most 1.3)" "$(holds "$r" "<=" 1.3)"
      r=$(ratio "$wall" "$grep_wall")
      verdict "$(describe "$cmd"): $r x grep (below 1)" "$(holds "$r" "<" 1)"
    fi
    if [ "$use_awk" = 1 ]; then
      # The stream to a file is held to the awk run that writes the same
      # stream; the others to the awk run that only filters.
      peer=awk
      [ "$cmd" = tarnwick_file ] && peer=awk_stream
      r=$(ratio "$(median "$peer" 1)" "$wall")
      verdict "$(describe "$cmd"): $(describe "$peer") takes $r x as long (at least 10)" \
        "$(holds "$r" ">=" 10)"
    fi
  done
  # What the same system calls cost without any of the work.
  floor_null=$(median floor_null 1)
  floor_file=$(median floor_file 1)
  line="  the I/O floor alone: $(seconds "$floor_null") s = $(ratio "$floor_null" "$dd_wall") x dd, $(ratio "$floor_null" "$grep_wall") x grep"
  [ "$use_awk" = 1 ] && line="$line, awk takes $(ratio "$(median awk 1)" "$floor_null") x as long"
  echo "$line"
  line="  with the stream to a file: $(seconds "$floor_file") s = $(ratio "$floor_file" "$dd_wall") x dd"
  [ "$use_awk" = 1 ] && line="$line, awk with the stream takes $(ratio "$(median awk_stream 1)" "$floor_file") x as long"
  echo "$line"
  for cmd in tarnwick_null tarnwick_display tarnwick_file; do
    [ -f "$results/$cmd" ] || continue
    big_rss=$(largest "$cmd" 4)
    small_rss=$(cat "$results/$cmd.small_rss")
    growth=$((big_rss - small_rss))
    verdict "$(describe "$cmd"): peak RSS $big_rss kB, $small_rss kB at 1 KB: $growth kB more (at most 256)" \
      "$([ "$growth" -le 256 ] && echo 1 || echo 0)"
  done
  if [ -z "$missed" ]; then
    echo "  all figures hold for $input"
  else
    echo "  not held for $input: $(echo "$missed" | tr ';' '\n' | grep -c .) figure(s), marked NOT HELD above"
  fi
  rm -rf "$results"

  if [ "$use_strace" = 1 ]; then
    # The read and write calls of the program, once per mode.
    trace="$data/strace.txt"
    calls_of() {
      awk -v name="$1" '$NF == name { print ($4 ~ /^[0-9]+$/) ? $4 : $3; found = 1 }
                        END { if (!found) print 0 }' "$trace"
    }
    out=ST.OUT
    (cd "$data" && rm -f "$out" && strace -f -c -o "$trace" "$program" "$input" "$out" >/dev/null)
    echo "  system calls, stream to /dev/null: read $(calls_of read) write $(calls_of write)"
    (cd "$data" && rm -f "$out" && strace -f -c -o "$trace" "$program" "$input" "$out" >"$data/strace.stream")
    echo "  system calls, stream to a file:    read $(calls_of read) write $(calls_of write)"
    if [ "$have_script" = 1 ]; then
      (cd "$data" && rm -f "$out" && TERM=xterm script -qfec \
        "strace -f -c -o '$trace' '$program' '$input' '$out'" /dev/null >/dev/null </dev/null)
      echo "  system calls, display (pty):       read $(calls_of read) write $(calls_of write)"
    fi
    rm -f "$data/$out" "$data/strace.stream" "$trace"
  fi
  echo
done

if [ "$failures" -gt 0 ]; then
  echo "$failures comparison(s) failed"
  exit 1
fi
