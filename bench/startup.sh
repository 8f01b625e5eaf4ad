#!/usr/bin/env bash
# startup.sh [RUNS] — builds the browser's program directory and the start-up benchmark, and
# prints how long the browser takes from launch to its painted frame under Wine (median of RUNS,
# default 10), beside Wine's notepad.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target startup dist -j 2 >/dev/null
build=$root/build/win64
"$root/scripts/wine-session" start "$build" >/dev/null
trap '"$root/scripts/wine-session" stop "$build" >/dev/null 2>&1 || true' EXIT
. "$build/wine/session"
export VORLAN_DIST="Z:${build//\//\\}\\dist"
wine "$build/bench/startup.exe" "${1:-10}" 2>/dev/null
