#!/usr/bin/env bash
# layout-paint.sh [quick] — times layout and painting as documents grow: pages of 1 to 8 MB
# laid out at 800 pixels (milliseconds per MB should stay level), one 100 KB paragraph against
# the same text in paragraphs at 300 pixels (about the same), and the first window-full of a
# 1,000- and a 100,000-element page painted (about the same, pictures identical). Runs the
# benchmark natively with the fixed-advance font, then under Wine with GDI fonts, in a Wine
# session of its own, and prints what layout costs per MB under Wine against natively (goal: at
# most 5 times). Then, under Wine, the browser from its launch to the 8 MB page of
# bench/make-html-corpus.py painted in its window, against pxdump.exe printing the same file
# (goal: at most 2 times). quick: 1 MB only and no browser run, to see that it works.
# Not a test: scripts/test.sh never runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
arg=${1:-}

cmake --preset native >/dev/null
cmake --build --preset native -j 2 --target layout_bench >/dev/null
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j 2 --target layout_bench startup dist pxdump >/dev/null

native=$(build/native/bench/layout_bench $arg)
echo "== natively"
echo "$native"

echo
echo "== under Wine"
trap 'scripts/wine-session stop build/win64 >/dev/null 2>&1 || true' EXIT
scripts/wine-session start build/win64 >/dev/null
wine=$(scripts/wine-run build/win64/bench/layout_bench.exe $arg | tr -d '\r')
echo "$wine"

echo
echo "== layout per MB under Wine against natively, from this run (goal: at most 5 times)"
# The rows of the size table: MB, elements, layout, per MB, vs 1 MB.
rows() { awk '/^ *MB +elements/ {on = 1; next} on && NF == 5 {print $1, $4} on && NF != 5 {on = 0}'; }
join <(echo "$native" | rows) <(echo "$wine" | rows) | awk '
  {ratio = $3 / $2; worst = ratio > worst ? ratio : worst
   printf "%4d MB: natively %7.1f ms per MB, under Wine %7.1f ms per MB: %5.2f times\n", $1, $2, $3, ratio}
  END {printf "largest ratio %.2f: %s\n", worst, worst <= 5 ? "met" : "NOT met"}'

[ -n "$arg" ] && exit 0
echo
page=$root/build/bench/dump/page-8.html
mkdir -p "$(dirname "$page")"
[ -s "$page" ] || /usr/bin/python3 bench/make-html-corpus.py 8 >"$page"
word=$root/build/bench/dump/page-empty.html
printf '<HTML><BODY><P>.</BODY></HTML>\n' >"$word"
. build/win64/wine/session
winpath() { echo "Z:${1//\//\\}"; }
export VORLAN_DIST=$(winpath "$root/build/win64/dist")
# Into a file, not a pipe: services Wine starts on demand would hold a pipe open.
out=$root/build/bench/page-painted.txt
wine build/win64/bench/startup.exe -page "$(winpath "$page")" "$(winpath "$word")" \
  "$(winpath "$root/build/win64/tools/pxdump/pxdump.exe")" 5 </dev/null >"$out" 2>/dev/null
tr -d '\r' <"$out"
