#!/usr/bin/env bash
# test.sh — installs what is missing, builds the four presets and runs every test: the native
# unit tests, the Windows tests under Wine, then the native tests again under the sanitizers
# with each fuzz target over its corpus. Ends with one line "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh" || { echo "0 passed, 1 failed"; exit 1; }

jobs=${VORLAN_JOBS:-$(nproc)}
passed=0
failed=0
log=$root/build/test-logs
mkdir -p "$log"

cleanup() { "$root/scripts/wine-session" stop "$root/build/win64" >/dev/null 2>&1 || true; }
trap cleanup EXIT

build() {  # build PRESET
  if cmake --preset "$1" >"$log/configure-$1.log" 2>&1 &&
     cmake --build --preset "$1" -j "$jobs" >"$log/build-$1.log" 2>&1; then
    echo "build $1: ok"
    return 0
  fi
  echo "build $1: FAILED (last lines of the log follow)"
  tail -n 40 "$log/configure-$1.log" "$log/build-$1.log"
  failed=$((failed + 1))
  return 1
}

run_ctest() {  # run_ctest PRESET [JOBS [CTEST ARGUMENTS]]
  local out=$log/ctest-$1.log
  ctest --preset "$1" -j "${2:-$jobs}" --timeout 600 "${@:3}" 2>&1 | tee "$out"
  local line
  line=$(grep -E '[0-9]+ tests? failed out of [0-9]+' "$out" | tail -n 1)
  if [ -z "$line" ]; then
    echo "ctest $1: no summary"
    failed=$((failed + 1))
    return
  fi
  local f t
  f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  t=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/')
  passed=$((passed + t - f))
  failed=$((failed + f))
}

build native && run_ctest native
# The Wine tests one at a time: the in-process window tests raise windows on the same desktop the
# program-driving tests type and click into. A window test that drives the program against a
# slow peer still misses a page wait now and then under Wine; such a test gets two more tries,
# and one that fails every time still fails the run.
build win64 && run_ctest win64 1 --repeat until-pass:3
build win32
build asan && run_ctest asan

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
