#!/usr/bin/env bash
# html-parse.sh [MB] [RUNS] — times the SGML parser alone (with a page-source buffer that grows
# on the way, and with one already grown), and the parser with the HTML stream and the
# document builder, on the HTML page of MB megabytes (default 8) that
# document-build.sh writes, each run in a fresh process, best of RUNS runs (default 5); and
# beside them w3m -dump of the same page, the peer pxdump is measured against.
# Builds against the native preset's core library; installs w3m when it is missing. Not a
# test: scripts/test.sh never runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-8}
runs=${2:-5}
out=$root/build/bench/html
mkdir -p "$out"

if ! command -v w3m >/dev/null; then
  echo "bench: installing w3m" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq w3m >&2
fi
cd "$root"
cmake --preset native >/dev/null
cmake --build --preset native -j 2 --target document_build html_parse >/dev/null
bin=$root/build/native/bench
"$bin/document_build" "$mb" "$out/page.html" >/dev/null

python3 - "$runs" "$mb" "$bin/html_parse" "$out/page.html" <<'PY'
import os, subprocess, sys, time
runs, mb, program, page = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
best = None
for _ in range(runs):
    f = subprocess.run([program, page], capture_output=True, text=True, check=True).stdout.split()
    row = dict(bytes=int(f[1]), calls=int(f[3]), elements=int(f[5]), first=float(f[7]),
               first_cpu=float(f[8]), parse=float(f[10]), parse_cpu=float(f[11]), show=float(f[13]),
               show_cpu=float(f[14]))
    if best is None or row["show"] < best["show"]:
        best = row
peer = 1e30
for _ in range(runs):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(["w3m", "-dump", "-T", "text/html", "-cols", "72", page], stdout=null, check=True)
        peer = min(peer, time.perf_counter() - start) * 1e3
b = best
print(f"page of {b['bytes']} bytes: {b['calls']} markup calls, {b['elements']} elements; best of {runs} (ms)")
print(f"{'step':24} {'wall':>8} {'cpu':>8}")
print(f"{'parse, source grows':24} {b['first']:8.1f} {b['first_cpu']:8.1f}")
print(f"{'parse':24} {b['parse']:8.1f} {b['parse_cpu']:8.1f}")
print(f"{'parse + stream + build':24} {b['show']:8.1f} {b['show_cpu']:8.1f}")
print(f"{'w3m -dump':24} {peer:8.1f}")
print(f"parse + stream + build take {100 * b['show'] / (peer / 10):.0f}% of a tenth of w3m's time")
PY
