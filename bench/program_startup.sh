#!/usr/bin/env bash
# Start-up time of `test -n x` against a C program that only calls setlocale, measured side by
# side: the two alternate within each round, so a busy machine slows both alike. The figure is
# the median over the rounds of the mean time of one run; the target is a ratio within 1.3.
#
#   bench/program_startup.sh [BUILD_DIR]      (default build/default; ROUNDS and COUNT tune it)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/default}
program="$build/bin/test"
rounds=${ROUNDS:-9}
count=${COUNT:-2000}
if [ ! -x "$program" ]; then
  echo "no program at $program; build first (cmake --workflow --preset default)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc=${CC:-cc}
"$cc" -O2 -o "$work/baseline" "$here/program_startup/baseline.c"
"$cc" -O2 -o "$work/spawn_loop" "$here/program_startup/spawn_loop.c"

baseline_times=()
program_times=()
for ((round = 0; round < rounds; ++round)); do
  baseline_times+=("$("$work/spawn_loop" "$count" "$work/baseline")")
  program_times+=("$("$work/spawn_loop" "$count" "$program" -n x)")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
baseline=$(median "${baseline_times[@]}")
measured=$(median "${program_times[@]}")
printf '%-28s %10s\n' "start-up, one run" "microseconds"
printf '%-28s %10s\n' "setlocale-only C program" "$baseline"
printf '%-28s %10s\n' "test -n x" "$measured"
awk -v p="$measured" -v b="$baseline" 'BEGIN { printf "%-28s %10.2f  (target 1.30)\n", "ratio", p / b }'
