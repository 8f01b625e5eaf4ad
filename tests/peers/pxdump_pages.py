#!/usr/bin/python3
"""pxdump_pages.py PEERS_DIR PXDUMP [WRAPPER...] -- pxdump loads http: addresses.

Runs pxdump (through WRAPPER, such as scripts/wine-run for pxdump.exe) on pages of the test
nginx: a page prints its text, a chain of two redirects ends at its target, a missing page
fails, a page that redirects to itself ends by itself, a redirection to a local file is
refused, `-o FILE` saves the large file byte for byte, also behind a redirection, and HTML and
plain text that nginx sends with `charset utf-8` and `charset iso-8859-1`, or without a charset
but with a META naming UTF-8, print their characters in UTF-8 (what the code page lacks as
'?'). Exit status 0 when all holds; every run has a time limit.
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

    code, out = run(wrapper + [pxdump, base + "/loop"], timeout=60)
    if code != 1 or "too many redirections" not in out or out.count("failed.") != 1:
        problems.append("/loop: status %d, printed %r" % (code, out[:300]))

    fixture = "http://127.0.0.1:%s" % ports["FIXTURE_PORT"]
    # A file the test itself made, so the refusal is not a missing file's.
    local = os.path.join(ports["SITE"], "large.bin")
    for target in ("file://" + local, "file:///Z|" + local, "file:///dev/zero"):
        address = fixture + "/redirect?to=" + target.replace(":", "%3A").replace("|", "%7C")
        code, out = run(wrapper + [pxdump, address], timeout=60)
        if code != 1 or "was refused" not in out:
            problems.append("redirect to %s: status %d, printed %r" % (target, code, out[:300]))

    with tempfile.TemporaryDirectory() as tmp:
        for path in ("/large.bin", "/moved-large"):
            saved = os.path.join(tmp, "large.bin")
            code, out = run(wrapper + [pxdump, "-o", saved, base + path])
            if code != 0 or not os.path.exists(saved) or not filecmp.cmp(
                    saved, os.path.join(ports["SITE"], "large.bin"), shallow=False):
                problems.append("-o %s: status %d, %r" % (path, code, out[:300]))
            if os.listdir(tmp) != ["large.bin"]:
                problems.append("-o %s left %r" % (path, os.listdir(tmp)))

    for p in problems:
        print("pxdump_pages: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
