#!/usr/bin/env bash
# pictures-60.sh [RUNS] — the page of sixty pictures under Wine, from the load's start to the
# page painted with every picture (pxpaint page -time yes), with persistent connections against
# one connection per request: the same site from nginx servers that keep their connections and
# from ones that close after every reply, over https: and http:. Prints the best of RUNS runs
# (default 5) of each, taking turns, and the ratios (kept ÷ closed: the target is at most 0.6).
#
# Builds the win64 preset's pxpaint, starts its own peers (tests/peers/http-peers) in
# build/bench/pictures and a Wine session, and stops both on the way out. Not a test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/win64
work=$root/build/bench/pictures
mkdir -p "$work"
peers=$work/peers
"$root/scripts/deps.sh"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j2 --target pxpaint >/dev/null
cleanup() {
  "$root/tests/peers/http-peers" stop "$peers" >/dev/null 2>&1 || true
  "$root/scripts/wine-session" stop "$build" >/dev/null 2>&1 || true
}
trap cleanup EXIT
"$root/tests/peers/http-peers" start "$peers" >/dev/null
"$root/scripts/wine-session" start "$build" >/dev/null
# shellcheck disable=SC1091
. "$peers/ports.env"
runs=${1:-5}
time_page() {  # time_page ADDRESS: milliseconds to the painted page
  "$root/scripts/wine-run" "$build/tests/pxpaint.exe" page -page "$1" -trust "Z:$CA" -time yes \
    -shot "Z:$work/shot" -size 800x600 | sed -n 's/^painted after \([0-9.]*\) ms.*/\1/p'
}
best() { sort -n | head -1; }
report() {  # report LABEL KEPT_URL CLOSED_URL
  local kept=() closed=()
  for _ in $(seq 1 "$runs"); do
    kept+=("$(time_page "$2")")
    closed+=("$(time_page "$3")")
  done
  local k c
  k=$(printf '%s\n' "${kept[@]}" | best)
  c=$(printf '%s\n' "${closed[@]}" | best)
  printf '%-7s kept %8.1f ms   one per request %8.1f ms   ratio %.2f (target at most 0.6)\n' \
    "$1" "$k" "$c" "$(/usr/bin/python3 -c "print($k / $c)")"
}
echo "The page of sixty pictures under Wine, load start to painted, best of $runs runs"
report https "https://127.0.0.1:$TLS_PORT/pictures-60.html" "https://127.0.0.1:$TLS_CLOSE_PORT/pictures-60.html"
report http "http://127.0.0.1:$NGINX_PORT/pictures-60.html" "http://127.0.0.1:$CLOSE_PORT/pictures-60.html"
