#!/usr/bin/env bash
# gif-decode.sh [RUNS] — times the browser's GIF decoder (through pximg) against giflib's
# gif2rgb on the same 4000×4000 plain and interlaced GIFs, in one run, and prints both times
# and their ratio (gif2rgb ÷ pximg: above 1 means pximg is faster). Both programs decode the
# first image and write its RGB pixels to /dev/null; before timing, their pixels are compared
# byte for byte. Each figure is the best of RUNS runs (default 7), the two programs taking
# turns, which keeps the noise of a shared machine out of the comparison.
#
# Builds pximg (native preset), installs giflib-tools when gif2rgb is missing, and makes the
# corpus once in build/bench/gif (or $GIF_CORPUS). Not a test: scripts/test.sh never runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
corpus=${GIF_CORPUS:-$root/build/bench/gif}

if ! command -v gif2rgb >/dev/null; then
  echo "bench: installing giflib-tools for gif2rgb" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq giflib-tools >&2
fi
cd "$root"
cmake --preset native >/dev/null
cmake --build --preset native -j 2 --target pximg >/dev/null
pximg=$root/build/native/tools/pximg/pximg
"$root/bench/make-gif-corpus.sh" "$corpus"

files=()
for f in "$corpus"/*-plain.gif "$corpus"/*-interlaced.gif; do
  # pximg writes a PPM header; gif2rgb -1 writes the bare RGB bytes.
  if ! cmp -s <("$pximg" "$f" | sed '1,3d') <(gif2rgb -1 "$f"); then
    echo "bench: $f: pximg and gif2rgb decode different pixels" >&2
    exit 1
  fi
  files+=("$f")
done

python3 - "$runs" "$pximg" "${files[@]}" <<'PY'
import os, subprocess, sys, time

runs, pximg, files = int(sys.argv[1]), sys.argv[2], sys.argv[3:]

def timed(argv):
    """Wall-clock and CPU seconds of one run, standard output to /dev/null."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdout=null)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"bench: {' '.join(argv)} exited with {child.returncode}")
    return wall, usage.ru_utime + usage.ru_stime

print(f"GIF decoding, 4000x4000, best of {runs} runs (ms)")
print(f"{'file':24} {'pximg':>8} {'gif2rgb':>8} {'ratio':>6}   {'cpu pximg':>9} {'cpu gif2rgb':>11} {'ratio':>6}")
ratios = []
for path in files:
    mine, theirs = [], []
    for _ in range(runs):
        mine.append(timed([pximg, path]))
        theirs.append(timed(["gif2rgb", "-1", path]))
    w1, w2 = min(t[0] for t in mine), min(t[0] for t in theirs)
    c1, c2 = min(t[1] for t in mine), min(t[1] for t in theirs)
    ratios.append(w2 / w1)
    print(f"{os.path.basename(path):24} {w1*1e3:8.1f} {w2*1e3:8.1f} {w2/w1:6.2f}   "
          f"{c1*1e3:9.1f} {c2*1e3:11.1f} {c2/c1:6.2f}")
print(f"slowest ratio {min(ratios):.2f} (goal: at least 2): {'met' if min(ratios) >= 2 else 'NOT met'}")
PY
