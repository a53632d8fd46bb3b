#!/usr/bin/env bash
# Start-up time of `test -n x` against a C program that only calls setlocale, and of the German
# error path against the English one, measured side by side: the commands take turns run by
# run, so a busy machine slows them alike. Each figure is the median over the rounds of the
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

# Every command runs in the caller's environment without the variables that choose messages,
# so the English run finds no catalogue and the German one only the tree's own. The commands
# take turns run by run (spawn_loop), and each round gives one mean per command.
commands=("$work/baseline")
names=(baseline)
for tree in "$build" $other_build; do
  prefix=""
  [ "$tree" = "$build" ] || prefix=other_
  commands+=(-- "$tree/bin/test" -n x -- "$tree/bin/test" 1 -eq x -- LANGUAGE=de "$tree/bin/test" 1 -eq x)
  names+=("${prefix}true" "${prefix}english" "${prefix}german")
done
declare -A times
for ((round = 0; round < rounds; ++round)); do
  mapfile -t means < <(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG -u FERRINLOCALEDIR \
                         "$work/spawn_loop" "$count" "${commands[@]}" 2>/dev/null)
  for i in "${!names[@]}"; do times[${names[$i]}]+=" ${means[$i]}"; done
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
