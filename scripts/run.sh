#!/usr/bin/env bash
# run.sh [ARGS...] — installs what is missing, builds the browser and its program directory
# (build/win64/dist) and runs it from there under Wine with the given arguments (options and a
# start address; without an address it opens the bundled start page).
#
# With a display the browser opens there and runs until it is closed. Without one it runs
# under Xvfb: once the page is shown, a PNG screenshot of the browser window is saved (its path
# is printed), then the page's address, title and text (as the browser's Copy gives it) are
# printed and the browser is closed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh"
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target dist pxshow -j "$(nproc)" >/dev/null
build=$root/build/win64
# A Linux path to a file is given to the browser as Wine sees it (drive Z: is the root), so that
# `run.sh /abs/path/page.html` opens that file rather than a name relative to the program.
args=()
for a in "$@"; do
  if [[ $a == /* ]] && [ -e "$a" ]; then a="Z:${a//\//\\}"; fi
  args+=("$a")
done
set -- ${args[@]+"${args[@]}"}
if [ -n "${DISPLAY:-}" ]; then export VORLAN_USE_DISPLAY=1; fi
"$root/scripts/wine-session" start "$build" >/dev/null
trap '"$root/scripts/wine-session" stop "$build" >/dev/null 2>&1 || true' EXIT
. "$build/wine/session"
cd "$build/dist"
if [ "${VORLAN_USE_DISPLAY:-0}" = 1 ]; then
  wine "$build/dist/pxvorlan.exe" "$@"
  exit $?
fi

# No display: the splash window would stand in front of the page, so it is left out.
log=$(mktemp)
wine "$build/dist/pxvorlan.exe" -nosplash "$@" </dev/null >"$log" 2>&1 &
browser=$!
out=$(mktemp)
trap 'rm -f "$log" "$out"; "$root/scripts/wine-session" stop "$build" >/dev/null 2>&1 || true' EXIT
status=0
wine "$build/tools/pxshow/pxshow.exe" 120000 </dev/null >"$out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tr -d '\r' <"$out" >&2
  wine "$build/tools/pxshow/pxshow.exe" -quit </dev/null >/dev/null 2>&1 || true
  wait "$browser" 2>/dev/null || true
  exit "$status"
fi
read -r _ x y w h < <(grep -a -m1 '^frame ' "$out" | tr -d '\r')
shot=$build/screenshot.png
xwd -root -silent -out "$build/screenshot.xwd"
convert "$build/screenshot.xwd" -crop "${w}x${h}+${x}+${y}" +repage "$shot"
rm -f "$build/screenshot.xwd"
echo "screenshot $shot"
# The browser's text is in the Windows code page; the terminal wants UTF-8.
grep -av '^frame ' "$out" | tr -d '\r' | iconv -c -f WINDOWS-1252 -t UTF-8
wine "$build/tools/pxshow/pxshow.exe" -quit </dev/null >/dev/null 2>&1 || true
wait "$browser" 2>/dev/null || true
