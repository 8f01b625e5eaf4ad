#!/usr/bin/python3
"""pxdump_pages.py PEERS_DIR PXDUMP [WRAPPER...] -- pxdump loads http: addresses.

Runs pxdump (through WRAPPER, such as scripts/wine-run for pxdump.exe) on pages of the test
nginx: a page prints its text, a chain of two redirects ends at its target, a missing page
fails, `-o FILE` saves the large file byte for byte, and HTML and plain text that nginx sends
with `charset utf-8` and `charset iso-8859-1`, or without a charset but with a META naming
UTF-8, print their characters in UTF-8 (what the code page lacks as '?'). Exit status 0 when all holds; every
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
    return done.returncode, done.stdout.decode("utf-8", errors="replace")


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

    # The arrow is not in the browser's code page.
    utf8_text = "Caf\u00e9 cr\u00e8me \u00bd \u2014 \u201cna\u00efve\u201d \u20ac5 ? end."
    latin1_text = "Caf\u00e9 cr\u00e8me \u00bd end."
    for path, want in (("/utf-8/page.html", utf8_text), ("/utf-8/plain.txt", utf8_text),
                       ("/latin-1/page.html", latin1_text), ("/latin-1/plain.txt", latin1_text),
                       ("/meta-utf-8.html", utf8_text)):
        code, out = run(wrapper + [pxdump, base + path])
        if code != 0 or out.replace("\r\n", "\n").strip() != want:
            problems.append("%s: status %d, printed %r, wanted %r" % (path, code, out[:300], want))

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
