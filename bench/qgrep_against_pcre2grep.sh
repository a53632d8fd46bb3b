#!/usr/bin/env bash
# qgrep against pcre2grep (and ripgrep where it is installed) on the real text of this machine:
# the seven patterns of pattern_search_benchmark, each program counting lines with -c over the
# same file. The counts must agree; the figure is the median wall time over the rounds, the
# programs alternating within each round so that a busy machine slows them alike. The target is
# a ratio to pcre2grep within 1.5 (goal 1.0).
#
#   bench/qgrep_against_pcre2grep.sh [BUILD_DIR]   (default build/default; ROUNDS tunes it)
set -euo pipefail

build=${1:-build/default}
rounds=${ROUNDS:-5}
qgrep="$build/bin/qgrep"
corpus_tool="$build/bin/real_text_corpus"
for program in "$qgrep" "$corpus_tool"; do
  if [ ! -x "$program" ]; then
    echo "no program at $program; build first (cmake --workflow --preset default)" >&2
    exit 1
  fi
done
if ! command -v pcre2grep >/dev/null; then
  echo "pcre2grep is not installed (Debian's pcre2-utils); nothing to compare with" >&2
  exit 1
fi
ripgrep=$(command -v rg || true)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text="$work/real.txt"
if ! "$corpus_tool" >"$text"; then
  echo "skipped: too little real text on this machine" >&2
  exit 0
fi

# Per pattern: its name, then qgrep's, pcre2grep's and ripgrep's options and pattern, each
# list ended by "--".
cases=(
  literal which -- which -- which --
  alternation -E 'about|which|their|would|there' -- 'about|which|their|would|there' --
  'about|which|their|would|there' --
  class '[0-9][0-9]*-[0-9]' -- '[0-9][0-9]*-[0-9]' -- '[0-9][0-9]*-[0-9]' --
  anchored '^the [a-z]' -- '^the [a-z]' -- '^the [a-z]' --
  dot_star 'the.*of.*and' -- 'the.*of.*and' -- 'the.*of.*and' --
  backref '\([a-z][a-z]*\) \1' -- '([a-z][a-z]*) \1' -- -P '([a-z][a-z]*) \1' --
  caseless -i which -- -i which -- -i which --
)

# Runs a command with its output in $work/out and prints its wall time in milliseconds.
time_run() {
  local begin end
  begin=$(date +%s%N)
  "$@" >"$work/out" || [ $? -eq 1 ]
  end=$(date +%s%N)
  echo $(((end - begin) / 1000000))
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%s: %s bytes, %s lines\n' "real text" "$(wc -c <"$text")" "$(wc -l <"$text")"
printf '%-12s %8s %10s %10s %10s %8s %8s\n' pattern lines "qgrep ms" "pcre2grep" "--no-jit" \
  ripgrep ratio
status=0
at=0
while ((at < ${#cases[@]})); do
  name=${cases[at]}
  at=$((at + 1))
  q=() p=() r=()
  while [ "${cases[at]}" != -- ]; do q+=("${cases[at]}"); at=$((at + 1)); done
  at=$((at + 1))
  while [ "${cases[at]}" != -- ]; do p+=("${cases[at]}"); at=$((at + 1)); done
  at=$((at + 1))
  while [ "${cases[at]}" != -- ]; do r+=("${cases[at]}"); at=$((at + 1)); done
  at=$((at + 1))
  qt=() pt=() nt=() rt=()
  for ((round = 0; round < rounds; ++round)); do
    qt+=("$(time_run "$qgrep" -c "${q[@]}" "$text")")
    qcount=$(cat "$work/out")
    pt+=("$(time_run pcre2grep -c "${p[@]}" "$text")")
    pcount=$(cat "$work/out")
    nt+=("$(time_run pcre2grep --no-jit -c "${p[@]}" "$text")")
    ncount=$(cat "$work/out")
    if [ -n "$ripgrep" ]; then
      rt+=("$(time_run "$ripgrep" --no-config -c "${r[@]}" "$text")")
      rcount=$(cat "$work/out")
      rcount=${rcount:-0}
    else
      rt+=(-) rcount=$qcount
    fi
  done
  if [ "$qcount" != "$pcount" ] || [ "$qcount" != "$ncount" ] || [ "$qcount" != "$rcount" ]; then
    echo "$name: counts differ: qgrep $qcount, pcre2grep $pcount/$ncount, ripgrep $rcount" >&2
    status=1
  fi
  qm=$(median "${qt[@]}") pm=$(median "${pt[@]}") nm=$(median "${nt[@]}")
  ripgrep_ms=$( [ -n "$ripgrep" ] && median "${rt[@]}" || echo -)
  ratio=$(awk -v q="$qm" -v p="$pm" 'BEGIN { printf "%.2f", q / (p > 0 ? p : 1) }')
  printf '%-12s %8s %10s %10s %10s %8s %8s\n' "$name" "$qcount" "$qm" "$pm" "$nm" "$ripgrep_ms" "$ratio"
done
echo "ratio: qgrep over pcre2grep (its default, with JIT); target 1.5, goal 1.0"
exit $status
