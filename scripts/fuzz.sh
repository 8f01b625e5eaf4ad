#!/usr/bin/env bash
# fuzz.sh SECONDS [TARGET...] — fuzzes every target of tests/fuzz (or the ones named) for
# SECONDS each, one after the other, in the sanitizer build (preset "asan", built first).
# Each starts from its committed corpus and a working copy in build/asan/fuzz/NAME/corpus;
# a failing input is written to build/asan/fuzz/NAME/ and stops that target. Prints the
# executions and new corpus entries of each target and ends with "N targets clean, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz.sh SECONDS [TARGET...]}
shift
cd "$root"
"$root/scripts/deps.sh" || exit 1
cmake --preset asan >/dev/null && cmake --build --preset asan -j "${VORLAN_JOBS:-$(nproc)}" >/dev/null || {
  echo "fuzz: the asan build failed" >&2
  exit 1
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do
    n=$(basename "$f" .cpp)
    targets+=("${n#fuzz_}")
  done
fi

clean=0
failed=0
for name in "${targets[@]}"; do
  work=$root/build/asan/fuzz/$name
  mkdir -p "$work/corpus"
  dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")
  log=$work/fuzz.log
  "build/asan/tests/fuzz/fuzz_$name" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -rss_limit_mb=4096 -timeout=30 -artifact_prefix="$work/" "$work/corpus" "tests/fuzz/corpus/$name" \
    >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ "$status" -eq 0 ]; then
    clean=$((clean + 1))
    echo "fuzz $name: ${runs:-?} executions, clean ($(ls "$work/corpus" | wc -l) inputs in its working corpus)"
  else
    failed=$((failed + 1))
    echo "fuzz $name: FAILED after ${runs:-?} executions; the input is in $work/ (log: $log)"
    grep -E "^(==[0-9]+==ERROR|SUMMARY)" "$log" | head -n 3
  fi
done
echo "$clean targets clean, $failed failed"
[ "$failed" -eq 0 ]
