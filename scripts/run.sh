#!/usr/bin/env bash
# run.sh [ARGS...] — installs what is missing, builds the browser and its program directory
# (build/win64/dist) and runs it from there under Wine with the given arguments (options and a
# start address; without an address it opens the bundled start page).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh"
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target dist -j "$(nproc)" >/dev/null
build=$root/build/win64
if [ -n "${DISPLAY:-}" ]; then export VORLAN_USE_DISPLAY=1; fi
"$root/scripts/wine-session" start "$build" >/dev/null
trap '"$root/scripts/wine-session" stop "$build" >/dev/null 2>&1 || true' EXIT
. "$build/wine/session"
cd "$build/dist"
wine "$build/dist/pxvorlan.exe" "$@"
