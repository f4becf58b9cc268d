#!/usr/bin/env bash
# The nightly job of the examples (examples/tarnwick-nightly) through a
# month, as cron runs it: each night under cron's environment (env -i, PATH
# /usr/bin:/bin), the board's dayfile of that day in place. One night has no
# dayfile, one a damaged line, one a folder in the way of its result, and the
# archive's disk fills in the last week: a small tmpfs where this test may
# mount one (as root, in a mount namespace of its own), else a file size
# limit on tarnwick's output. Only complete days stand under their final
# names, byte for byte what tarnwick writes of them; every failed night says
# in one line which day failed, why, and its exit code, which is not 0; a
# night that succeeds says nothing; nothing of a run is left behind.
set -euo pipefail
# The month needs its own mount namespace for the tmpfs: the test runs
# itself again inside one, where that works.
if [ -z "${TARNWICK_MONTH_IN_NAMESPACE:-}" ] &&
   unshare --mount --propagation private sh -c \
     'd=$(mktemp -d) && mount -t tmpfs -o size=64k tmpfs "$d"; s=$?; umount "$d"; rmdir "$d"; exit $s' \
     >/dev/null 2>&1; then
  exec unshare --mount --propagation private env TARNWICK_MONTH_IN_NAMESPACE=1 bash "$0" "$@"
fi
what=batch
source "$(dirname "$0")/common.sh" "$@"
program=$4
generator=$5
recipe=$examples/tarnwick-nightly
cron_env=(env -i PATH=/usr/bin:/bin HOME="$tmp" LOGNAME="$(id -un)" SHELL=/bin/sh)

board=$tmp/board
archive=$board/archive
mkdir -p "$archive" "$tmp/days" "$tmp/reference"

# run_night DAY [VARIABLE=value...]: the job for DAY under cron's
# environment; its status, standard output and standard error in
# $tmp/night/DAY.{status,out,err}.
mkdir "$tmp/night"
run_night() {
  local day=$1 status=0
  shift
  "${cron_env[@]}" "$@" "$recipe" "$board" "$day" >"$tmp/night/$day.out" 2>"$tmp/night/$day.err" ||
    status=$?
  echo "$status" >"$tmp/night/$day.status"
}

# Cron's PATH does not hold the build's program (nor a `make install` copy
# in /usr/local/bin): the job says so, and does nothing.
cp "$examples/DAYFILE.LST" "$board/DAYFILE.LST"
if [ -e /usr/bin/tarnwick ] || [ -e /bin/tarnwick ]; then
  echo "(tarnwick is installed in /usr/bin: the job without TARNWICK finds it, which is not checked)"
else
  run_night 20261130
  [ "$(cat "$tmp/night/20261130.status")" = 1 ] ||
    fail "without TARNWICK under cron's PATH the job ended with $(cat "$tmp/night/20261130.status"), not 1"
  grep -qx "tarnwick-nightly: 20261130: tarnwick is not found on PATH /usr/bin:/bin; set TARNWICK to its full path, or PATH (exit code 1)" \
    "$tmp/night/20261130.err" || fail "without TARNWICK: $(cat "$tmp/night/20261130.err")"
  [ -z "$(ls -A "$archive")" ] || fail "the job without a program left: $(ls -A "$archive")"
fi

# The month: day N has 200 + 60 N event lines, so that the days grow; day 5
# starts with a line whose node number cannot be read.
for n in $(seq 1 30); do
  day=202612$(printf '%02d' "$n")
  "$generator" --lines $((200 + 60 * n)) "$tmp/days/$day" 2>/dev/null
  if [ "$n" = 5 ]; then
    { printf '(.%%9 damaged\r\n'; cat "$tmp/days/$day"; } >"$tmp/days/$day.damaged"
    mv "$tmp/days/$day.damaged" "$tmp/days/$day"
  fi
  mkdir "$tmp/reference/$day"
  cp "$tmp/days/$day" "$tmp/reference/$day/DAY.LST"
  status=0
  (cd "$tmp/reference/$day" && "$program" DAY.LST OUT.LST >/dev/null) || status=$?
  [ "$status" = 0 ] || [ "$n" = 5 ] || fail "tarnwick ended with $status on day $n in a roomy folder"
done
size_of() { stat -c %s "$tmp/reference/$1/OUT.LST"; }
pages_of() { echo $((($1 + 4095) / 4096)); }

# The disk: full in the course of day 25, whose copy still fits, but not its
# output.
if [ -n "${TARNWICK_MONTH_IN_NAMESPACE:-}" ]; then
  pages=0
  for n in $(seq 1 24); do
    case $n in 5 | 9 | 12) continue ;; esac
    pages=$((pages + $(pages_of "$(size_of "202612$(printf '%02d' "$n")")")))
  done
  out25=$(pages_of "$(size_of 20261225)")
  pages=$((pages + $(pages_of "$(stat -c %s "$tmp/days/20261225")") + out25 / 2))
  mount -t tmpfs -o "size=$((pages * 4))k,mode=0755" tmpfs "$archive" || fail "cannot mount the tmpfs"
  trap 'umount "$archive" 2>/dev/null; rm -rf "$tmp"' EXIT
  disk="a tmpfs of $((pages * 4)) KiB"
  night_env=(TARNWICK="$program")
else
  limit=$((($(size_of 20261224) + 1023) / 1024))
  [ $((limit * 1024)) -lt "$(size_of 20261225)" ] || fail "day 25 is no larger than the limit of day 24"
  printf '#!/bin/bash\nulimit -f %s\nexec "%s" "$@"\n' "$limit" "$program" >"$tmp/limited"
  chmod +x "$tmp/limited"
  disk="a file size limit of $limit KiB on tarnwick's output (no tmpfs can be mounted here)"
  night_env=(TARNWICK="$tmp/limited")
fi

mkdir "$archive/clean-20261209.lst"  # in the way of day 9's result
for n in $(seq 1 30); do
  day=202612$(printf '%02d' "$n")
  if [ "$n" = 12 ]; then
    rm -f "$board/DAYFILE.LST"
  else
    cp "$tmp/days/$day" "$board/DAYFILE.LST"
  fi
  run_night "$day" "${night_env[@]}"
done

# expect_failure DAY STATUS CAUSE: the night failed with STATUS (any but 0
# when empty) and one line whose cause matches the extended expression CAUSE.
expect_failure() {
  local day=$1 status expected=$2 cause=$3 line
  status=$(cat "$tmp/night/$day.status")
  line=$(cat "$tmp/night/$day.err")
  [ "$status" != 0 ] || fail "night $day succeeded: it should have failed ($cause)"
  [ -z "$expected" ] || [ "$status" = "$expected" ] ||
    fail "night $day ended with $status, not $expected: $line"
  [ "$(wc -l <"$tmp/night/$day.err")" = 1 ] || fail "night $day did not say one line: $line"
  grep -Eqx "tarnwick-nightly: $day: ($cause) \\(exit code $status\\)" <<<"$line" ||
    fail "night $day says: '$line', not its day, '$cause' and its exit code"
  [ ! -s "$tmp/night/$day.out" ] || fail "night $day wrote on standard output: $(cat "$tmp/night/$day.out")"
  [ ! -f "$archive/clean-$day.lst" ] || fail "night $day failed, but clean-$day.lst stands in the archive"
}
disk_full="tarnwick: Disk full in line 0 of module TARNWICK at address 1E2B:00(90|B0)"
expect_failure 20261205 255 "tarnwick: Type mismatch in line 0 of module TARNWICK at address 1E2B:0090"
expect_failure 20261209 1 "cannot rename the filtered day to clean-20261209.lst: .+"
expect_failure 20261212 2 "no dayfile DAYFILE.LST in $board: nothing filtered"
expect_failure 20261225 255 "$disk_full"
for n in 26 27 28 29 30; do
  expect_failure 202612$n "" "$disk_full|cannot copy the dayfile: .+No space left on device"
done

complete=()
for n in $(seq 1 24); do
  case $n in 5 | 9 | 12) continue ;; esac
  day=202612$(printf '%02d' "$n")
  [ "$(cat "$tmp/night/$day.status")" = 0 ] ||
    fail "night $day ended with $(cat "$tmp/night/$day.status"): $(cat "$tmp/night/$day.err")"
  [ ! -s "$tmp/night/$day.out" ] && [ ! -s "$tmp/night/$day.err" ] ||
    fail "night $day succeeded, but said: $(cat "$tmp/night/$day.out" "$tmp/night/$day.err")"
  cmp -s "$archive/clean-$day.lst" "$tmp/reference/$day/OUT.LST" ||
    fail "clean-$day.lst is not what tarnwick writes of that day"
  complete+=("clean-$day.lst")
done
# The archive holds the complete days and the folder in the way, nothing else.
expected=$(printf '%s\n' "${complete[@]}" clean-20261209.lst | sort)
actual=$(ls -A "$archive" | sort)
[ "$actual" = "$expected" ] ||
  fail "the archive holds more or less than the complete days:$(diff <(echo "$expected") <(echo "$actual") | sed -n 's/^[<>]/\n  &/p' | tr -d '\n')"
# The settings: a dayfile in a folder of the board, an archive elsewhere in a
# folder whose name is no 8.3 name (tarnwick itself sees only names of the
# archive folder).
mkdir -p "$board/Logs 2026" "$tmp/Long archive folder"
cp "$tmp/days/20261201" "$board/Logs 2026/today.lst"
run_night 20261231 "${night_env[@]}" "DAYFILE=Logs 2026/today.lst" "ARCHIVE=$tmp/Long archive folder"
[ "$(cat "$tmp/night/20261231.status")" = 0 ] ||
  fail "with DAYFILE and ARCHIVE set the night ended with $(cat "$tmp/night/20261231.status"): $(cat "$tmp/night/20261231.err")"
cmp -s "$tmp/Long archive folder/clean-20261231.lst" "$tmp/reference/20261201/OUT.LST" ||
  fail "with DAYFILE and ARCHIVE set: $(ls -A "$tmp/Long archive folder")"
[ "$(ls -A "$tmp/Long archive folder")" = clean-20261231.lst ] ||
  fail "the archive set by ARCHIVE holds: $(ls -A "$tmp/Long archive folder")"

echo "30 nights under cron's environment, the disk $disk: ${#complete[@]} complete days archived;" \
  "days 5, 9, 12 and 25 to 30 failed, each named, none left behind"
