#!/usr/bin/env bash
# make lint: clang-format's check of the layout (.clang-format) and
# clang-tidy's checks (.clang-tidy) over the project's own sources, as the
# build folder's compile_commands.json compiles them. Prints the files whose
# layout differs, every finding once, and a count by check; fails when
# there is any.
set -uo pipefail
build=${1:-build}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
cd "$(dirname "$0")/.."
root=$PWD
status=0

for tool in clang-format clang-tidy run-clang-tidy; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "lint: $tool is not installed (apt-get install clang-format clang-tidy)"
    exit 1
  fi
done
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no $build/compile_commands.json; configure first (make build)"
  exit 1
fi

mapfile -t sources < <(git ls-files '*.cc' '*.h' 2>/dev/null ||
                       find src tests fuzz bench -name '*.cc' -o -name '*.h')
unformatted=()
for file in "${sources[@]}"; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "clang-format: ${#unformatted[@]} of ${#sources[@]} files differ from .clang-format:"
  printf '  %s\n' "${unformatted[@]}"
  status=1
fi

log="$build/clang-tidy.log"
# A Release build compiled by GCC carries its link-time optimisation flags
# (-fno-fat-lto-objects), which clang does not know: they are not findings.
run-clang-tidy -p "$build" -quiet -j "$jobs" -extra-arg=-Wno-ignored-optimization-argument "$root/(src|tests|fuzz|bench)/" >"$log" 2>&1
# Findings in a header come once from every file that includes it.
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" |
           grep -E '^/.*: (warning|error): .*\[[A-Za-z0-9.,-]+\]$' | sort -u)
if [ -n "$findings" ]; then
  echo "$findings" | sed "s|^$root/||"
  echo "clang-tidy: $(echo "$findings" | wc -l) findings, by check:"
  echo "$findings" | sed -E 's/.*\[([A-Za-z0-9.,-]+)\]$/\1/' | sort | uniq -c | sort -rn
  status=1
elif grep -q "error:" "$log"; then
  cat "$log"
  status=1
fi

[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"
