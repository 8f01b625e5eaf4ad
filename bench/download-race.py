#!/usr/bin/python3
"""download-race.py TITLE RUNS URL SERVED WORK [CA] -- `pxdump -o` against `curl -o` on one address.

Builds pxdump (native preset), downloads URL once with each program into WORK and compares
both files byte for byte with SERVED (the file the server sends), then times both, taking turns,
and prints the best wall time of RUNS runs of each, the CPU time, the rate and the ratio
pxdump / curl (the target is at most 1.25). bench/http-download.sh and bench/ftp-download.sh
start their servers and call it; bench/https-download.sh names the test authority CA, which both
programs then trust (pxdump through Trusted_Certificates).
"""
import filecmp
import os
import subprocess
import sys
import time

title, runs, url, served, work = (sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4],
                                  sys.argv[5])
ca = sys.argv[6] if len(sys.argv) > 6 else None
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
pxdump = os.path.join(root, "build", "native", "tools", "pxdump", "pxdump")
subprocess.run(["cmake", "--preset", "native"], cwd=root, check=True, stdout=subprocess.DEVNULL)
subprocess.run(["cmake", "--build", "--preset", "native", "-j", "2", "--target", "pxdump"],
               cwd=root, check=True, stdout=subprocess.DEVNULL)
settings, trust = [], []
if ca:
    ini = os.path.join(work, "trust.ini")
    with open(ini, "w") as f:
        f.write("[Services]\nTrusted_Certificates=%s\n" % ca)
    settings, trust = ["-ini", ini], ["--cacert", ca]
commands = {
    "pxdump": [pxdump] + settings + ["-o", os.path.join(work, "out.pxdump"), url],
    "curl": ["curl", "-s"] + trust + ["-o", os.path.join(work, "out.curl"), url],
}


def timed(argv):
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"bench: {' '.join(argv)} exited with {code}")
    return wall, usage.ru_utime + usage.ru_stime


for label, argv in commands.items():
    timed(argv)
    if not filecmp.cmp(served, argv[-2], shallow=False):
        sys.exit(f"bench: {label} saved other bytes")

mine, theirs = [], []
for _ in range(runs):
    mine.append(timed(commands["pxdump"]))
    theirs.append(timed(commands["curl"]))
for argv in commands.values():
    os.remove(argv[-2])
best = lambda xs, i: min(x[i] for x in xs)
mb = os.path.getsize(served) / 1e6
print(f"{title} of {mb:.0f} MB over loopback, best of {runs} runs")
print(f"{'':8} {'seconds':>8} {'MB/s':>8} {'cpu s':>7}")
for label, xs in (("pxdump", mine), ("curl", theirs)):
    print(f"{label:8} {best(xs, 0):8.3f} {mb / best(xs, 0):8.1f} {best(xs, 1):7.3f}")
print(f"ratio pxdump/curl: {best(mine, 0) / best(theirs, 0):.2f} (target at most 1.25)")
