#!/usr/bin/env bash
# Start-up time of `test -n x` against a C program that only calls setlocale, and of the German
# error path against the English one, measured side by side: all of them alternate within each
# round, so a busy machine slows them alike. Each figure is the median over the rounds of the
# mean time of one run; the targets are the ratios 1.10 and 1.05.
#
#   bench/program_startup.sh [BUILD_DIR [OTHER_BUILD_DIR]]
#
# BUILD_DIR defaults to build/default; an OTHER_BUILD_DIR's program (an earlier build, say) is
# measured in the same rounds. ROUNDS and COUNT tune it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/default}
other_build=${2:-}
rounds=${ROUNDS:-9}
count=${COUNT:-2000}
for tree in "$build" $other_build; do
  if [ ! -x "$tree/bin/test" ]; then
    echo "no program at $tree/bin/test; build first (cmake --workflow --preset default)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc=${CC:-cc}
"$cc" -O2 -o "$work/baseline" "$here/program_startup/baseline.c"
"$cc" -O2 -o "$work/spawn_loop" "$here/program_startup/spawn_loop.c"

# Each run's environment is the caller's without the variables that choose messages, so the
# English run finds no catalogue and the German one only the tree's own.
plain=(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG -u FERRINLOCALEDIR)
spawn() { "${plain[@]}" "$@" 2>/dev/null; }

declare -A times
names=(baseline true english german)
[ -n "$other_build" ] && names+=(other_true other_english other_german)
for ((round = 0; round < rounds; ++round)); do
  times[baseline]+=" $(spawn "$work/spawn_loop" "$count" "$work/baseline")"
  for prefix in "" other_; do
    tree=$build
    if [ -n "$prefix" ]; then
      [ -n "$other_build" ] || continue
      tree=$other_build
    fi
    times[${prefix}true]+=" $(spawn "$work/spawn_loop" "$count" "$tree/bin/test" -n x)"
    times[${prefix}english]+=" $(spawn "$work/spawn_loop" "$count" "$tree/bin/test" 1 -eq x)"
    times[${prefix}german]+=" $(spawn LANGUAGE=de "$work/spawn_loop" "$count" "$tree/bin/test" 1 -eq x)"
  done
done

median() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A m
for name in "${names[@]}"; do m[$name]=$(median "${times[$name]}"); done
ratio() { awk -v p="$1" -v b="$2" 'BEGIN { printf "%.2f", p / b }'; }
printf '%-36s %10s\n' "start-up, one run" "microseconds"
printf '%-36s %10s\n' "setlocale-only C program" "${m[baseline]}"
printf '%-36s %10s  %s× the C program (target 1.10)\n' "test -n x" "${m[true]}" "$(ratio "${m[true]}" "${m[baseline]}")"
printf '%-36s %10s\n' "test 1 -eq x, English" "${m[english]}"
printf '%-36s %10s  %s× the English one (target 1.05)\n' "test 1 -eq x, LANGUAGE=de" "${m[german]}" "$(ratio "${m[german]}" "${m[english]}")"
if [ -n "$other_build" ]; then
  printf '%-36s %10s  %s× the C program\n' "other build: test -n x" "${m[other_true]}" "$(ratio "${m[other_true]}" "${m[baseline]}")"
  printf '%-36s %10s\n' "other build: test 1 -eq x, English" "${m[other_english]}"
  printf '%-36s %10s  %s× its English one\n' "other build: LANGUAGE=de" "${m[other_german]}" "$(ratio "${m[other_german]}" "${m[other_english]}")"
fi
