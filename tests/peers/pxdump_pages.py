#!/usr/bin/python3
"""pxdump_pages.py PEERS_DIR PXDUMP [WRAPPER...] -- pxdump loads http: addresses.

Runs pxdump (through WRAPPER, such as scripts/wine-run for pxdump.exe) on pages of the test
nginx: a page prints its text, a chain of two redirects ends at its target, a missing page
fails, and `-o FILE` saves the large file byte for byte. Exit status 0 when all holds; every
run has a time limit.
"""
import filecmp
import os
import subprocess
import sys
import tempfile


def run(command, timeout=120):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)
    return done.returncode, done.stdout.decode("latin-1")


def main():
    peers, pxdump, wrapper = sys.argv[1], sys.argv[2], sys.argv[3:]
    ports = dict(line.strip().split("=", 1) for line in open(os.path.join(peers, "ports.env")))
    base = "http://127.0.0.1:%s" % ports["NGINX_PORT"]
    problems = []

    for path in ("/page.html", "/chain1"):
        code, out = run(wrapper + [pxdump, base + path])
        if code != 0 or "The page." not in out:
            problems.append("%s: status %d, printed %r" % (path, code, out[:300]))

    code, out = run(wrapper + [pxdump, base + "/missing.html"])
    if code == 0:
        problems.append("/missing.html: reported success")

    with tempfile.TemporaryDirectory() as tmp:
        saved = os.path.join(tmp, "large.bin")
        code, out = run(wrapper + [pxdump, "-o", saved, base + "/large.bin"])
        if code != 0 or not os.path.exists(saved) or not filecmp.cmp(
                saved, os.path.join(ports["SITE"], "large.bin"), shallow=False):
            problems.append("-o large.bin: status %d, %r" % (code, out[:300]))

    for p in problems:
        print("pxdump_pages: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
