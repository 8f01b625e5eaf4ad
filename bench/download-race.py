#!/usr/bin/python3
"""download-race.py TITLE RUNS BYTES PXDUMP URL WORK -- times `pxdump -o` against `curl -o` on
the same address, the two taking turns, and prints the best wall time of RUNS runs of each, the
CPU time, the rate and the ratio pxdump / curl (the target is at most 1.25). The download
benchmarks (bench/http-download.sh, bench/ftp-download.sh) compare the files first and call it.
"""
import os
import subprocess
import sys
import time

title, runs, size, pxdump, url, work = (sys.argv[1], int(sys.argv[2]), int(sys.argv[3]),
                                        sys.argv[4], sys.argv[5], sys.argv[6])


def timed(argv):
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"bench: {' '.join(argv)} exited with {code}")
    return wall, usage.ru_utime + usage.ru_stime


mine, theirs = [], []
for _ in range(runs):
    mine.append(timed([pxdump, "-o", os.path.join(work, "out.pxdump"), url]))
    theirs.append(timed(["curl", "-s", "-o", os.path.join(work, "out.curl"), url]))
best = lambda xs, i: min(x[i] for x in xs)
mb = size / 1e6
print(f"{title} of {mb:.0f} MB over loopback, best of {runs} runs")
print(f"{'':8} {'seconds':>8} {'MB/s':>8} {'cpu s':>7}")
for label, xs in (("pxdump", mine), ("curl", theirs)):
    print(f"{label:8} {best(xs, 0):8.3f} {mb / best(xs, 0):8.1f} {best(xs, 1):7.3f}")
print(f"ratio pxdump/curl: {best(mine, 0) / best(theirs, 0):.2f} (target at most 1.25)")
