#!/usr/bin/env bash
# test.sh — installs what is missing, builds the four presets and runs every test: the native
# unit tests, the Windows tests under Wine, then the native tests again under the sanitizers
# with each fuzz target over its corpus. Ends with one line "N passed, N failed"; the times of
# the builds and test runs are in build/test-logs/times.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh" || { echo "0 passed, 1 failed"; exit 1; }

jobs=${VORLAN_JOBS:-$(nproc)}
passed=0
failed=0
log=$root/build/test-logs
mkdir -p "$log"

background=""  # the build running beside the Wine tests, while it runs
cleanup() {
  if [ -n "$background" ]; then
    pkill -P "$background" 2>/dev/null
    kill "$background" 2>/dev/null
  fi
  "$root/scripts/wine-session" stop "$root/build/win64" >/dev/null 2>&1 || true
}
trap cleanup EXIT

compile() {  # compile PRESET: configures and builds it, into the logs
  cmake --preset "$1" >"$log/configure-$1.log" 2>&1 &&
    cmake --build --preset "$1" -j "$jobs" >"$log/build-$1.log" 2>&1
}

built() {  # built PRESET STATUS: says how the build went; a failed one counts
  if [ "$2" -eq 0 ]; then
    echo "build $1: ok"
    return 0
  fi
  echo "build $1: FAILED (last lines of the log follow)"
  tail -n 40 "$log/configure-$1.log" "$log/build-$1.log"
  failed=$((failed + 1))
  return 1
}

build() {  # build PRESET
  compile "$1"
  built "$1" $?
}

timed() {  # timed WHAT COMMAND...: runs the command and writes its seconds to the times file
  local what=$1 began=$SECONDS status
  shift
  "$@"
  status=$?
  echo "$what: $((SECONDS - began)) s" >>"$log/times"
  return $status
}
: >"$log/times"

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

timed "build native" build native && timed "tests native" run_ctest native
timed "build win64" build win64
win64=$?
# The sanitizer build compiles at the lowest priority while the Wine tests run: they mostly
# wait on their peers and windows, so it takes the time they leave idle instead of adding its
# own, and the tests' processes still come first whenever they want a core. Its tests run
# after the Wine tests, when nothing else does.
(renice -n 19 "$BASHPID" >/dev/null 2>&1; timed "build asan (beside the Wine tests)" compile asan) &
background=$!
# The Wine tests one at a time: the in-process window tests raise windows on the same desktop the
# program-driving tests type and click into. A window test that drives the program against a
# slow peer still misses a page wait now and then under Wine; such a test gets two more tries,
# and one that fails every time still fails the run.
[ "$win64" -eq 0 ] && timed "tests win64" run_ctest win64 1 --repeat until-pass:3
timed "waiting for the asan build" wait "$background"
asan=$?
background=""
timed "build win32" build win32
built asan "$asan" && timed "tests asan" run_ctest asan
echo "everything: $SECONDS s" >>"$log/times"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
