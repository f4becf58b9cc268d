#!/usr/bin/env bash
# Runs two builds of tarnwick on the same cases under strace and compares
# everything a user or the system can see of them: the system calls (names,
# arguments, sizes, order, results), the exit code, standard error, the
# stream or the screen on standard output, and every file left in the run's
# folder (names, types, sizes, modes and bytes).
#
#     bash bench/compare_syscalls.sh OLD_TARNWICK NEW_TARNWICK
#
# The cases: the sample dayfile and hand-made dayfiles with the hard cases
# (an empty one, a line of 32,766 bytes and one over, NULs, 0x1A, runs of
# LF, CR after LF, low and high bytes, every keyword, Ghost sessions), a
# generated dayfile (gen_dayfile, 30 MB), a missing input, the usage screen
# and fatal errors; the stream to /dev/null, to a file and to a pipe, the
# display on a pseudo-terminal of 80 x 25 (script(1); in UTF-8 and in the C
# locale, and TERM=dumb, the stream to a terminal); a new output and an
# existing one; failures injected into read, write, openat and fsync
# (EIO, ENOSPC, EINTR, EMFILE, EACCES, a short write) at chosen calls; and
# the generated dayfile again with a clock that stands still for the pace
# of the stream and the frames (below).
#
# What is normalised before the traces are compared, since it differs
# between two runs of one binary: addresses (0x and eight or more hex
# digits), the bytes of getrandom (the C library's heap key), process and
# group ids where a call gives or takes one, the pseudo-terminal's number,
# the scratch folder of each run (the two sides' folders are named alike, so
# that every length stays the same), the blanks strace puts before a result
# (their number follows the line's length, and so an id's), the timeouts
# that the key prompt's waits work out from the clock, and the execve line's
# count of environment variables.
#
# The stream's write-outs and the display's frames follow the clock (one is
# due when enough time has passed), so where a run lasts long enough their
# number and sizes differ between two runs of the same binary. The script
# finds out for each case: when old and new differ only in the calls on
# standard output (write(1, ...), the display's ioctl(1, TIOCGWINSZ) before
# each frame and the signal mask set around it), it runs the old binary once
# more, and when the two old runs differ there as well, those calls are
# compared as a whole instead: the stream's bytes with cmp, the display by
# the last screen that a terminal shows after them (in tmux); the case's
# line then says "paced". Any other difference, or one on standard output
# that two runs of one binary do not show, fails the case. Since that
# leaves the sizes of a long run's stream writes unchecked, the generated
# dayfile also runs with a clock that stands still for the pace (preloaded:
# clock_gettime of CLOCK_MONOTONIC_COARSE, which only the pace reads), where
# only a full buffer and the end write the stream out and only the first
# and the last frame are drawn, and every call is compared.
#
# A case that differs is run once more on both sides before it fails: a
# run that lasts long enough for a paced call moves the count of the calls
# that a fault is aimed at (faults are aimed by the number of the call
# within its kind, counted in the old binary's clean run of the same case);
# a difference of the builds comes back every time.
#
# Needs strace, script(1), tmux for the last screens, and cc for the clock
# that stands still (its cases are left out without one).
#
# Environment: COMPARE_GEN (a built gen_dayfile; else the build/ folder of
# this checkout's, built when missing), COMPARE_SIZE (the generated
# dayfile's size, 30M), COMPARE_CASES (an extended regular expression: only
# the cases whose names match), COMPARE_TIMEOUT (seconds a run may take
# before it is killed, 300), COMPARE_KEEP=1 (keep the scratch folder and
# say where it is), TMPDIR (where the scratch folder goes).
#
# Exit code 0 only when every case compared equal.
#
# shellcheck disable=SC2016  # a case's setup is shell run in its folder
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 OLD_TARNWICK NEW_TARNWICK" >&2
  exit 2
fi
for tool in strace script tmux cmp diff; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing" >&2
    exit 2
  fi
done
root=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
size=${COMPARE_SIZE:-30M}
limit=${COMPARE_TIMEOUT:-300}
only=${COMPARE_CASES:-}
gen=${COMPARE_GEN:-}
if [ -z "$gen" ]; then
  gen="$root/build/bench/gen_dayfile"
  if [ ! -x "$gen" ] && ! { make -C "$root" build/CMakeCache.txt >/dev/null &&
                            cmake --build "$root/build" --target gen_dayfile >/dev/null; }; then
    echo "gen_dayfile could not be built" >&2
    exit 2
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-syscalls.XXXXXX")
cleanup() {
  if [ "${COMPARE_KEEP:-0}" = 1 ]; then
    echo "scratch folder kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
fx="$work/fixtures"
mkdir -p "$work/A" "$work/B" "$work/C" "$fx"
# Each side runs its own copy, so that a rebuild meanwhile changes nothing
# and the path in execve is the same on both sides.
cp "$old" "$work/A/tarnwick"
cp "$new" "$work/B/tarnwick"
cp "$old" "$work/C/tarnwick"

# ---- The dayfiles -----------------------------------------------------------

crlf() { printf '%s\r\n' "$@"; }
cp "$root/examples/DAYFILE.LST" "$fx/sample"
: >"$fx/empty"
{
  crlf "(1) 07:00:00 Download SHORT.ZIP"
  printf '(2) 07:00:01 Download '
  head -c 32743 /dev/zero | tr '\0' 'L'
  printf '\r\n'
  crlf "(3) 07:00:02 Upload AFTER.ZIP"
} >"$fx/long_ok"  # the longest line a dayfile may hold: 32,766 bytes
{
  crlf "(1) 07:00:00 Download SHORT.ZIP"
  head -c 32767 /dev/zero | tr '\0' 'L'
  printf '\r\n'
  crlf "(3) 07:00:02 Upload NEVER.ZIP"
} >"$fx/long_bad"  # one byte more: fatal error 5
{
  printf '(1) 07:00:00 Down\0load A\0.ZIP\r\n\0\0(2) 07:00:01 Upload B.ZIP\r\n\0'
  printf '(3)\0 07:00:02 Read \0 msg 4\r\n\0\0\0'
} >"$fx/nuls"
{
  crlf "(1) 07:00:00 Download A.ZIP"
  printf '(2) 07:00:01 Upl\032oad B.ZIP\r\n(3) 07:00:02 Download NEVER.ZIP\r\n\032'
} >"$fx/ctrl_z"
{
  printf '(1) 07:00:00 Download A\n\n\nB.ZIP\r\n'
  printf '(2) 07:00:01 Upload\n\r\r\nX\r\r\n\r\n'
  printf '\n\n\n\r\n(3) 07:00:02 Read \r\n\r'
  printf '(4) 07:00:03 Entered msg\rno end'
} >"$fx/lf_runs"
{
  for i in $(seq 1 400); do printf '(%d) 07:00:%02d Download A.ZIP\n' $((i % 9)) $((i % 60)); done
} >"$fx/lf_only"  # about 12 KB of LF-ended lines: one long event line
{
  printf '(1) 07:00:00 Download \001\002\003\007\010\011\013\014\016\033[2J\033]0;x\007\037 end\r\n'
  printf '(2) 07:00:01 Upload \177\200\201\260\333\337\351\376\377 high\r\n'
  printf '(3) 07:00:02 Read \033[31mred\033[0m \t tab \033c\r\n'
  printf '\001\002 no keyword \017\r\n(4) 07:00:03 Entered \x9b31m\r\n'
} >"$fx/low_bytes"
{
  n=1
  for kw in "BAUD CALL" "Ghost Task" "Download" "Upload" "Loaded" "Chat Request" "Deleted" \
            "Entered" "Read " "System Startup" "System Shutdown" "External Event" "No Input" \
            "Call Time Limit" "Invalid Logon" "Loss of Carrier" "Logged off at"; do
    crlf "($((n % 10))) 07:$((10 + n)):00 before $kw after" "($((n % 10))) 07:$((10 + n)):01 no keyword here"
    crlf "$kw at the start ($n)" "(${n}) 07:$((10 + n)):02 end $kw"
    n=$((n + 1))
  done
  crlf "(1) 07:59:00 Downloa" "(1) 07:59:01 BAUD CAL" "(1) 07:59:02 Read" "(1) 07:59:03 read lowercase"
} >"$fx/keywords"
{
  crlf "================ TBBS 2.2m  Tuesday" "System Startup 00:00:04"
  crlf "(5) 08:00:00 ----- 2400 BAUD CALL -----" "(5) 08:00:01 Ghost Task started"
  crlf "(5) 08:00:02 Download G1.ZIP" "(7) 08:00:03 2400 BAUD CALL" "(7) 08:00:04 Download K1.ZIP"
  crlf "(5) 08:00:05 Read msg 3" "(5) 08:00:06 Logged off at 08:00" "(5) 08:00:07 Download K2.ZIP"
  crlf "(12) 08:01:00 Ghost Task" "(12) 08:01:01 Upload G2.ZIP" "(12) 08:01:02 BAUD CALL"
  crlf "(64) 08:02:00 Ghost Task" "(64) 08:02:01 Entered" "(65) 08:02:02 Ghost Task"
  crlf "(65) 08:02:03 Upload K3.ZIP" "(-3) 08:02:04 Ghost Task" "(-3) 08:02:05 Download K4.ZIP"
  crlf "(7) 08:03:00 security level 20" "(7) 08:03:01 BAUD CALL again" "(x) 08:03:02 Read"
  crlf "(1 ) 08:03:03 Read" "( 2) 08:03:04 Upload" "(64) 08:03:05 BAUD CALL" "(64) 08:03:06 Entered"
} >"$fx/ghosts"
printf '(1x) 07:00:00 Download A.ZIP\r\n' >"$fx/bad_node"  # error 13, if the rules say so
if ! "$gen" --bytes "$size" "$fx/big" 2>"$fx/big.info"; then
  echo "gen_dayfile failed" >&2
  exit 2
fi

# A clock that stands still for the pace of the frames and write-outs
# (CLOCK_MONOTONIC_COARSE, which nothing else reads), preloaded into both
# sides: then only a full buffer or the end writes the stream out and
# only the first and the last frame are drawn, so that a long run's calls
# on standard output can be compared call by call too.
still=""
if command -v cc >/dev/null; then
  cat >"$work/still_clock.c" <<'EOF_C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>

int clock_gettime(clockid_t id, struct timespec* now) {
  static int (*real)(clockid_t, struct timespec*);
  if (id == CLOCK_MONOTONIC_COARSE) {
    now->tv_sec = 1000;
    now->tv_nsec = 0;
    return 0;
  }
  if (real == 0) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  return real(id, now);
}
EOF_C
  cc -shared -fPIC -O2 -o "$work/still_clock.so" "$work/still_clock.c" -ldl && still="$work/still_clock.so"
fi
[ -n "$still" ] || echo "no C compiler (cc): the cases with a clock that stands still are left out"
always=""  # strace options of every run, for a group of cases

# ---- Running one side of a case ---------------------------------------------

# The environment of every run: the same on both sides, nothing inherited.
base_env=(PATH=/usr/bin:/bin HOME=/nonexistent LANG=C.UTF-8)

# run_side SIDE NAME MODE SETUP STRACE_OPTIONS ARGS...: the case's folder
# made (SETUP is shell run in it, $fx names the dayfiles), then the side's
# binary run there under strace. Leaves NAME.trace, .rc, .err and .out
# (the stream, or the pseudo-terminal's bytes) beside the folder.
run_side() {
  local side=$1 name=$2 mode=$3 setup=$4 options=$5
  shift 5
  local here="$work/$side"
  local dir="$here/$name"
  rm -rf "$dir" "$here/$name".*
  mkdir -p "$dir"
  (cd "$dir" && fx=$fx eval "$setup")
  local st=(strace -o "$here/$name.trace" -s 256)
  # shellcheck disable=SC2206  # the options are words on purpose
  [ -n "$always" ] && st+=($always)
  # shellcheck disable=SC2206  # the options are words on purpose
  [ -n "$options" ] && st+=($options)
  local guard=(timeout --foreground -k 5 "$limit")
  local cmd=("${guard[@]}" env -i "${base_env[@]}" TERM=xterm "${st[@]}" ../tarnwick "$@")
  local rc
  case $mode in
    null) (cd "$dir" && "${cmd[@]}" >/dev/null 2>"$here/$name.err" </dev/null); rc=$? ;;
    file) (cd "$dir" && "${cmd[@]}" >"$here/$name.out" 2>"$here/$name.err" </dev/null); rc=$? ;;
    pipe)
      (cd "$dir" && "${cmd[@]}" 2>"$here/$name.err" </dev/null | cat >"$here/$name.out"; exit "${PIPESTATUS[0]}")
      rc=$?
      ;;
    pty | dumb | ascii)
      local term=xterm lang=LANG=C.UTF-8
      [ "$mode" = dumb ] && term=dumb
      [ "$mode" = ascii ] && lang=LC_ALL=C
      cmd=("${guard[@]}" env -i "${base_env[@]}" "$lang" TERM="$term" "${st[@]}" ../tarnwick "$@")
      local inner
      inner="stty rows 25 cols 80 -echo; exec $(printf '%q ' "${cmd[@]}") 2>$(printf '%q' "$here/$name.err")"
      # Standard input is the terminal too, so that a fatal error asks for
      # a key: one comes now and then from a second on, which the program
      # takes after its pause (the keys before it are discarded). The
      # terminal does not echo them, before the run, after it or in a
      # stream to the terminal, where they would land among its bytes.
      (cd "$dir" && { sleep 1; while printf k 2>/dev/null; do sleep 0.3; done; } \
        | script -qfec "$inner" /dev/null >"$here/$name.out")
      rc=$?
      ;;
  esac
  echo "$rc" >"$here/$name.rc"
}

# ---- Comparing ---------------------------------------------------------------

# The trace with what differs between two runs of one binary made alike.
normalised() {
  local trace=$1 side=$2
  sed -E \
    -e 's/^((set_tid_address|getpid|getppid|gettid|getpgrp|getsid|setsid)\(.*\) += )[0-9]+$/\1ID/' \
    -e 's/(TIOC[GS]PGRP, \[)[0-9]+\]/\1ID]/' \
    -e 's/^((kill|tgkill|tkill|setpgid)\()[0-9]+, ([0-9]+, )?/\1ID, /' \
    -e 's/(si_pid=)[0-9]+/\1ID/g' \
    -e "s|$work/$side/|@RUN/|g" \
    -e 's/0x[0-9a-f]{8,}/0xADDR/g' \
    -e 's/^getrandom\("[^"]*"/getrandom("RANDOM"/' \
    -e 's/^(.*\)) +=/\1 =/' \
    -e 's/makedev\(0x88, (0x)?[0-9a-f]+\)/makedev(0x88, PTY)/g' \
    -e 's/ \/\* [0-9]+ vars \*\/\)/ \/* N vars *\/)/' \
    -e 's/^(poll\(\[\{fd=0, events=POLLIN\}\], 1, )[0-9]+\)/\1T)/' \
    -e 's/^(ppoll\(.*tv_nsec=)[0-9]+/\1T/' \
    "$trace"
}

# The calls on standard output, which the clock paces, and the signal
# mask that a frame is drawn under.
stdout_calls='^(write\(1, |ioctl\(1, TIOCGWINSZ|rt_sigprocmask\(SIG_(BLOCK|SETMASK), )'

# The folder as it was left: each entry's type, size and mode, then bytes.
folder_listing() {
  (cd "$1" && find . -mindepth 1 -printf '%P %y %s %m\n' | LC_ALL=C sort)
}

# The last screen a terminal of 80 x 25 shows after the bytes of FILE:
# tmux reads a pane's output on its own time, so the pane is read until
# two looks a moment apart agree.
last_screen() {
  local file=$1 session="cmp-$$-$RANDOM" socket="tarnwick-compare-$$" screen previous=""
  # 26 rows: the status line takes one, the pane keeps 25.
  LANG=C.UTF-8 tmux -u -f /dev/null -L "$socket" new-session -d -s "$session" -x 80 -y 26 \
    "stty raw -echo; cat $(printf '%q' "$file"); tmux -L $socket wait-for -S $session; sleep 60"
  tmux -L "$socket" wait-for "$session"
  for _ in $(seq 1 20); do
    sleep 0.2
    screen=$(tmux -L "$socket" capture-pane -p -e -t "$session")
    [ "$screen" = "$previous" ] && break
    previous=$screen
  done
  tmux -L "$socket" kill-session -t "$session"
  printf '%s\n' "$screen"
}

cases=0
failed=0
paced=0
report="$work/report"
: >"$report"

# Whether two runs (their paths less the suffix) left the same bytes on
# standard output, or none.
same_out() { [ ! -e "$1.out" ] || cmp -s "$1.out" "$2.out"; }

# Whether two runs' bytes on a terminal leave the same last screen, looked
# at twice before they count as different; the screens are left in .screen.
same_screen() {
  local _
  for _ in 1 2; do
    last_screen "$1.out" >"$1.screen"
    last_screen "$2.out" >"$2.screen"
    cmp -s "$1.screen" "$2.screen" && return 0
  done
  return 1
}

# attempt NAME MODE SETUP STRACE_OPTIONS ARGS...: both sides run and
# compared once; what differs left in $problems, "exact" or "paced" in $how.
attempt() {
  local name=$1 mode=$2
  problems=()
  how=exact
  run_side A "$@"
  run_side B "$@"
  local a="$work/A/$name" b="$work/B/$name"
  [ "$(cat "$a.rc")" = "$(cat "$b.rc")" ] || problems+=("exit code $(cat "$a.rc") against $(cat "$b.rc")")
  cmp -s "$a.err" "$b.err" || problems+=("standard error")
  if ! diff <(folder_listing "$a") <(folder_listing "$b") >/dev/null || ! diff -r "$a" "$b" >/dev/null 2>&1; then
    problems+=("the files left in the folder")
  fi
  normalised "$a.trace" A >"$a.norm"
  normalised "$b.trace" B >"$b.norm"
  if cmp -s "$a.norm" "$b.norm" && same_out "$a" "$b"; then
    return 0
  fi
  # Do they differ only on standard output, and does the old binary differ
  # from itself there?
  if diff <(grep -Ev "$stdout_calls" "$a.norm") <(grep -Ev "$stdout_calls" "$b.norm") >/dev/null; then
    run_side C "$@"
    local c="$work/C/$name"
    normalised "$c.trace" C >"$c.norm"
    if cmp -s "$a.norm" "$c.norm" && same_out "$a" "$c"; then
      problems+=("standard output's calls or bytes, alike in two runs of the old binary")
      return 0
    fi
    how=paced
  else
    problems+=("system calls")
  fi
  # Standard output as a whole: the stream's bytes, the display's last screen.
  if ! same_out "$a" "$b"; then
    case $mode in
      pty | ascii) same_screen "$a" "$b" || problems+=("the last screen") ;;
      *) problems+=("the stream's bytes") ;;
    esac
  fi
}

# compare NAME MODE SETUP STRACE_OPTIONS ARGS...: one case, both sides,
# again once when they differ.
compare() {
  local name=$1 mode=$2
  if [ -n "$only" ] && ! [[ $name =~ $only ]]; then
    return 0
  fi
  cases=$((cases + 1))
  attempt "$@"
  [ ${#problems[@]} -eq 0 ] || attempt "$@"
  if [ ${#problems[@]} -eq 0 ]; then
    [ "$how" = paced ] && paced=$((paced + 1))
    printf '  same     %-34s %-5s %s\n' "$name" "$mode" "$how"
  else
    failed=$((failed + 1))
    printf '  DIFFERS  %-34s %-5s %s\n' "$name" "$mode" "$(IFS=,; echo "${problems[*]}")"
    {
      echo "== $name ($mode): ${problems[*]}"
      echo "calls only old (<) or only new (>) makes, by name:"
      diff "$work/A/$name.norm" "$work/B/$name.norm" | sed -n -E 's/^([<>]) ([a-z_0-9]+)\(.*/\1 \2/p' |
        sort | uniq -c | tr '\n' ';'
      echo
      diff "$work/A/$name.norm" "$work/B/$name.norm" | head -40
      diff <(folder_listing "$work/A/$name") <(folder_listing "$work/B/$name") | head -10
      [ ! -e "$work/A/$name.screen" ] || diff "$work/A/$name.screen" "$work/B/$name.screen"
    } >>"$report"
  fi
}

# The number of each call of KIND (read, write, ...) in the old binary's
# clean run of a case whose line matches PATTERN, in order, the loader's
# reads of the libraries left out: to aim a fault at it. The old run of case NAME must have been made.
calls_of() {
  local name=$1 kind=$2 pattern=$3
  grep -E "^$kind\\(" "$work/A/$name.trace" 2>/dev/null | grep -nE "$pattern" | grep -vF '"\177ELF' |
    cut -d: -f1
}
# The first, second and last of them.
some_of() { calls_of "$@" | sed -n '1p;2p;$p' | sort -un; }

# ---- The cases ---------------------------------------------------------------

echo "comparing $old (old) with $new (new)"
echo "normalised: addresses, getrandom's bytes, process and group ids, the pty's number,"
echo "the run's folder, the key prompt's timeouts; where two old runs differ on standard"
echo "output, its calls (paced write-outs and frames) are compared as their bytes or last"
echo "screen (\"paced\"); the big-still cases run with the pace's clock standing still."
echo

sample='cp "$fx/sample" DAYFILE.LST'
existing="$sample"'; printf "old content\r\n" >DAYFILE.OUT'
for mode in null file pipe pty dumb ascii; do
  compare "sample-new-$mode" "$mode" "$sample" "" DAYFILE.LST
  compare "sample-existing-$mode" "$mode" "$existing" "" DAYFILE.LST DAYFILE.OUT
done
for fixture in empty long_ok long_bad nuls ctrl_z lf_runs lf_only low_bytes keywords ghosts bad_node; do
  for mode in null file pty; do
    compare "$fixture-$mode" "$mode" "cp \"\$fx/$fixture\" IN.LST" "" in.lst out.lst
  done
done
compare "low_bytes-ascii" ascii 'cp "$fx/low_bytes" IN.LST' "" IN.LST OUT.LST
compare "low_bytes-dumb" dumb 'cp "$fx/low_bytes" IN.LST' "" IN.LST OUT.LST
for mode in null file pipe pty; do
  compare "big-$mode" "$mode" 'ln "$fx/big" BIG.LST' "" BIG.LST BIG.OUT
done

# Runs that end early.
for mode in file pty; do
  compare "usage-$mode" "$mode" "" ""
  compare "usage-question-$mode" "$mode" "$sample" "" DAYFILE.LST /?
  compare "missing-$mode" "$mode" "" "" NOSUCH.LST
  compare "missing-long-name-$mode" "$mode" "" "" ABCDEFGH.LST\\SUBDIR\\SUBDIR\\FILE.LST
  compare "same-file-$mode" "$mode" "$sample" "" DAYFILE.LST dayfile.lst
  compare "bad-name-$mode" "$mode" "$sample" "" DAYFILE.LST 'A+B.OUT'
  compare "no-drive-$mode" "$mode" "$sample" "" Q:DAYFILE.LST
  compare "pattern-$mode" "$mode" "$sample" "" 'DAY*.LST'
  compare "read-only-$mode" "$mode" "$sample"'; : >RO.OUT; chmod 444 RO.OUT' "" DAYFILE.LST RO.OUT
  compare "no-folder-$mode" "$mode" "$sample" "" DAYFILE.LST NODIR\\OUT.LST
  compare "dev-full-$mode" "$mode" "$sample" "" DAYFILE.LST /dev/full
  compare "dev-null-$mode" "$mode" "$sample" "" DAYFILE.LST /dev/null
done

# inject_cases BASE MODE SETUP ARGS...: the clean run, then faults in the
# first, second and last read of the input, write of the output and write
# to standard output, and in every openat of a dayfile or its folder and
# every fsync.
inject_cases() {
  local base=$1 mode=$2 setup=$3
  shift 3
  compare "$base-clean" "$mode" "$setup" "" "$@"
  local clean="$base-clean"
  aim "$base" read "$(some_of "$clean" read '^read\(3,')" "EIO EINTR" "$mode" "$setup" "$@"
  aim "$base" write "$(some_of "$clean" write '^write\(5,')" "EIO ENOSPC EINTR short" "$mode" "$setup" "$@"
  aim "$base" stdout "$(some_of "$clean" write '^write\(1,')" "EIO" "$mode" "$setup" "$@"
  aim "$base" openat "$(calls_of "$clean" openat '@RUN|tarnwick-syscalls|"[A-Z]+\.')" \
    "EIO ENOSPC EINTR EMFILE EACCES" "$mode" "$setup" "$@"
  aim "$base" fsync "$(calls_of "$clean" fsync '.')" "EIO ENOSPC EINTR" "$mode" "$setup" "$@"
}

# aim BASE KIND NUMBERS ERRORS MODE SETUP ARGS...: a case for each of the
# numbered calls of KIND (stdout: the writes to standard output) with each
# error, "short" for a write that takes 100 bytes.
aim() {
  local base=$1 kind=$2 numbers=$3 errors=$4 mode=$5 setup=$6
  shift 6
  local call=$kind n err fault
  [ "$kind" = stdout ] && call="write"
  for n in $numbers; do
    for err in $errors; do
      fault="-e inject=$call:error=$err:when=$n"
      [ "$err" = short ] && fault="-e inject=$call:retval=100:when=$n"
      compare "$base-$kind$n-$err" "$mode" "$setup" "$fault" "$@"
    done
  done
}
# Faults on the sample and the hard cases, to a file (no paced calls in
# runs this short), and on the display with the key prompt after the report.
inject_cases sample-inject file "$sample" DAYFILE.LST
inject_cases existing-inject file "$existing" DAYFILE.LST DAYFILE.OUT
inject_cases long-inject file 'cp "$fx/long_ok" IN.LST' IN.LST OUT.LST
inject_cases nuls-inject file 'cp "$fx/nuls" IN.LST' IN.LST OUT.LST
compare "sample-inject-pty-clean" pty "$sample" "" DAYFILE.LST
aim sample-inject-pty read "$(some_of sample-inject-pty-clean read '^read\(3,')" EIO pty "$sample" DAYFILE.LST
# The big dayfile to /dev/null, where nothing is written to standard output.
compare "big-inject-clean" null 'ln "$fx/big" BIG.LST' "" BIG.LST BIG.OUT
aim big-inject read "$(some_of big-inject-clean read '^read\(3,')" EIO null 'ln "$fx/big" BIG.LST' BIG.LST BIG.OUT
aim big-inject write "$(some_of big-inject-clean write '^write\(5,')" ENOSPC null 'ln "$fx/big" BIG.LST' \
  BIG.LST BIG.OUT
aim big-inject fsync 1 EIO null 'ln "$fx/big" BIG.LST' BIG.LST BIG.OUT

# The big dayfile with the clock standing still: the stream and the display
# call by call, and faults in the stream's and the output's writes.
if [ -n "$still" ]; then
  always="-E LD_PRELOAD=$still"
  for mode in file pipe pty dumb; do
    compare "big-still-$mode" "$mode" 'ln "$fx/big" BIG.LST' "" BIG.LST BIG.OUT
  done
  compare "big-still-inject-clean" file 'ln "$fx/big" BIG.LST' "" BIG.LST BIG.OUT
  aim big-still-inject stdout "$(some_of big-still-inject-clean write '^write\(1,')" EIO file \
    'ln "$fx/big" BIG.LST' BIG.LST BIG.OUT
  aim big-still-inject write "$(some_of big-still-inject-clean write '^write\(5,')" "ENOSPC short" file \
    'ln "$fx/big" BIG.LST' BIG.LST BIG.OUT
  always=""
fi

echo
echo "$cases cases compared: $((cases - failed)) the same ($paced of them with paced calls on standard output), $failed differ"
if [ "$failed" -ne 0 ]; then
  echo
  cat "$report"
  exit 1
fi
exit 0
