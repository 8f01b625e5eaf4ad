#!/usr/bin/env bash
# html-dump.sh [MB] [RUNS] — times `pxdump FILE` against `links2 -dump`, `elinks -dump` and
# `w3m -dump` on the same large HTML page of the browser's era (bench/make-html-corpus.py, MB
# megabytes, default 8), in one run: the best wall time of RUNS runs each (default 5), the peak
# memory of each program, and the ratios to pxdump. Then pxdump alone on pages of 1, 2, 4 and 8
# MB, to show that its cost per megabyte (beyond the cost of an empty page, which every size
# pays once) stays the same; the smaller pages get proportionally more runs, since a short run
# suffers more from a moment's disturbance. Every program writes its text to /dev/null, wrapped at 72 columns
# where it has such an option.
#
# Builds pxdump with the native preset; installs links2, elinks and w3m with apt-get when they
# are missing. Not a test: scripts/test.sh never runs it. Other work on the machine slows every
# program; the best of several runs is the figure to read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-8}
runs=${2:-5}
out=$root/build/bench/dump
mkdir -p "$out"

missing=()
for p in links2 elinks w3m; do command -v "$p" >/dev/null || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >&2
fi

cd "$root"
cmake --preset native >/dev/null
cmake --build --preset native -j 2 --target pxdump >/dev/null
pxdump=$root/build/native/tools/pxdump/pxdump

for size in 1 2 4 "$mb"; do
  page=$out/page-$size.html
  [ -s "$page" ] || /usr/bin/python3 "$root/bench/make-html-corpus.py" "$size" >"$page"
done

/usr/bin/python3 - "$runs" "$mb" "$out" "$pxdump" <<'PY'
import os, subprocess, sys, time

runs, mb, out, pxdump = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]


def measure(command, times=None):
    """Best wall time (ms) of the runs (or of times runs) and the largest peak resident size (MB)."""
    best, peak = float("inf"), 0.0
    with open(os.devnull, "wb") as null:
        for _ in range(times or runs):
            start = time.perf_counter()
            child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=null, stderr=null)
            _, status, usage = os.wait4(child.pid, 0)
            elapsed = (time.perf_counter() - start) * 1e3
            if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
                sys.exit("bench: %s failed (status %d)" % (" ".join(command), status))
            best = min(best, elapsed)
            peak = max(peak, usage.ru_maxrss / 1024.0)
    return best, peak


page = os.path.join(out, "page-%s.html" % mb)
size = os.path.getsize(page)
programs = [
    ("pxdump", [pxdump, page]),
    ("links2 -dump", ["links2", "-dump", "-width", "72", page]),
    ("elinks -dump", ["elinks", "-no-home", "-no-connect", "-dump", "-dump-width", "72", page]),
    ("w3m -dump", ["w3m", "-dump", "-cols", "72", "-T", "text/html", page]),
]
results = {name: measure(command) for name, command in programs}

mine, mine_peak = results["pxdump"]
print("page of %.1f MB (%d bytes), best of %d runs each" % (size / 1048576.0, size, runs))
print("%-14s %10s %10s %12s %12s" % ("program", "wall ms", "peak MB", "time ratio", "memory ratio"))
for name, _ in programs:
    wall, peak = results[name]
    print("%-14s %10.1f %10.1f %11.1fx %11.2fx" % (name, wall, peak, wall / mine, peak / mine_peak))
peers = [name for name, _ in programs if name != "pxdump"]
fastest = min(peers, key=lambda n: results[n][0])
leanest = min(peers, key=lambda n: results[n][1])
speedup = results[fastest][0] / mine
print("fastest peer: %s, %.1fx pxdump's time (goal: at least 10x): %s"
      % (fastest, speedup, "met" if speedup >= 10 else "NOT met"))
print("leanest peer: %s at %.1f MB; pxdump %.1f MB: %s"
      % (leanest, results[leanest][1], mine_peak, "below" if mine_peak < results[leanest][1] else "NOT below"))

print()
# The cost of an empty page (starting, loading nothing, ending) is the same for every size;
# what grows with the page is the time beyond it.
empty = os.path.join(out, "page-empty.html")
with open(empty, "w") as f:
    f.write("<HTML><BODY><P>.</BODY></HTML>\n")
# A short run suffers more from a moment's disturbance, so the smaller pages get more runs:
# each size is given about the time of the largest.
largest = float(mb)
fixed, _ = measure([pxdump, empty], int(runs * largest))
print("pxdump by page size, best of %d runs on the largest page and proportionally more on the"
      " smaller ones; an empty page takes %.1f ms" % (runs, fixed))
print("%-8s %10s %10s %16s %10s" % ("page", "wall ms", "ms per MB", "beyond empty/MB", "peak MB"))
per_mb = []
for size_mb in (1, 2, 4, int(float(mb))):
    path = os.path.join(out, "page-%d.html" % size_mb)
    wall, peak = measure([pxdump, path], max(runs, int(runs * largest / size_mb)))
    megabytes = os.path.getsize(path) / 1048576.0
    per_mb.append((wall - fixed) / megabytes)
    print("%-8s %10.1f %10.1f %16.1f %10.1f" % ("%d MB" % size_mb, wall, wall / megabytes, per_mb[-1], peak))
spread = max(per_mb) / min(per_mb)
print("cost per MB beyond an empty page varies by %.2fx across sizes (goal: within 1.3x): %s"
      % (spread, "met" if spread <= 1.3 else "NOT met"))
PY
