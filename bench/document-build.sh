#!/usr/bin/env bash
# document-build.sh [MB] [RUNS] — times the document builder and the plain-text export on a
# page of MB megabytes of text (default 8), each run in a fresh process as pxdump will be, best
# of RUNS runs (default 5); and beside them w3m -dump of the same page as HTML, the peer pxdump
# is measured against: these two steps are part of the tenth of its time that pxdump may take.
# On a virtual machine the first touch of fresh memory dominates, so the page faults are shown;
# GLIBC_TUNABLES=glibc.malloc.hugetlb=1 (transparent huge pages for large blocks) shows the
# figures without most of them.
# Builds against the native preset's core library; installs w3m when it is missing. Not a
# test: scripts/test.sh never runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-8}
runs=${2:-5}
out=$root/build/bench/document
mkdir -p "$out"

if ! command -v w3m >/dev/null; then
  echo "bench: installing w3m" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq w3m >&2
fi
cd "$root"
cmake --preset native >/dev/null
cmake --build --preset native -j 2 --target document_build >/dev/null
program=$root/build/native/bench/document_build
"$program" "$mb" "$out/page.html" >/dev/null

python3 - "$runs" "$mb" "$program" "$out/page.html" <<'PY'
import os, subprocess, sys, time
runs, mb, program, page = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
best = None
for _ in range(runs):
    f = subprocess.run([program, mb], capture_output=True, text=True, check=True).stdout.split()
    row = dict(text=int(f[1]), elements=int(f[3]), exported=int(f[5]),
               build=float(f[7]), build_cpu=float(f[8]), build_faults=int(f[9]),
               export=float(f[11]), export_cpu=float(f[12]), export_faults=int(f[13]))
    if best is None or row["build"] + row["export"] < best["build"] + best["export"]:
        best = row
peer = 1e30
for _ in range(runs):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(["w3m", "-dump", "-T", "text/html", "-cols", "72", page], stdout=null, check=True)
        peer = min(peer, time.perf_counter() - start) * 1e3
b = best
print(f"page of {mb} MB: {b['elements']} elements, {b['text']} text bytes, {b['exported']} bytes exported; best of {runs} (ms)")
print(f"{'step':12} {'wall':>8} {'cpu':>8} {'faults':>8}")
print(f"{'build':12} {b['build']:8.1f} {b['build_cpu']:8.1f} {b['build_faults']:8d}")
print(f"{'export':12} {b['export']:8.1f} {b['export_cpu']:8.1f} {b['export_faults']:8d}")
print(f"{'w3m -dump':12} {peer:8.1f}")
print(f"build + export take {100 * (b['build'] + b['export']) / (peer / 10):.0f}% of a tenth of w3m's time")
PY
