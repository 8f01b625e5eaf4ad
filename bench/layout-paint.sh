#!/usr/bin/env bash
# layout-paint.sh [quick] — times layout and painting as documents grow: pages of 1 to 8 MB
# laid out at 800 pixels (milliseconds per MB should stay level), one 100 KB paragraph against
# the same text in paragraphs at 300 pixels (about the same), and the first window-full of a
# 1,000- and a 100,000-element page painted (about the same, pictures identical). Runs the
# benchmark natively with the fixed-advance font, then under Wine with GDI fonts, in a Wine
# session of its own. Not a test: scripts/test.sh never runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
arg=${1:-}

cmake --preset native >/dev/null
cmake --build --preset native -j 2 --target layout_bench >/dev/null
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j 2 --target layout_bench >/dev/null

echo "== natively"
build/native/bench/layout_bench $arg

echo
echo "== under Wine"
trap 'scripts/wine-session stop build/win64 >/dev/null 2>&1 || true' EXIT
scripts/wine-session start build/win64 >/dev/null
scripts/wine-run build/win64/bench/layout_bench.exe $arg
