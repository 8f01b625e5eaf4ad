#!/usr/bin/python3
"""pxdump_ftp.py FTP_PEERS PXDUMP [WRAPPER...] -- pxdump loads ftp: addresses.

Runs pxdump (through WRAPPER, such as scripts/wine-run for pxdump.exe) against our FTP fixture
(tests/peers/ftp-peers): a text file prints its text, a directory prints its sorted names under
its "Up to" line, `-o FILE` saves a binary file byte for byte, a failed load names the address
with its password masked, and an address whose path decodes to a line break is refused before
any connection. Exit status 0 when all holds; every run has a time limit.
"""
import filecmp
import json
import os
import subprocess
import sys
import tempfile


def run(command, timeout=120):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)
    return done.returncode, done.stdout.decode("latin-1")


def sessions(peers):
    try:
        with open(os.path.join(peers, "fixture", "commands.log"), encoding="utf-8") as f:
            return {json.loads(line)["session"] for line in f if line.strip()}
    except FileNotFoundError:
        return set()


def main():
    peers, pxdump, wrapper = sys.argv[1], sys.argv[2], sys.argv[3:]
    ports = dict(line.strip().split("=", 1) for line in open(os.path.join(peers, "ports.env")))
    base = "ftp://127.0.0.1:%s" % ports["FIXTURE_PORT"]
    anon = os.path.join(ports["SITE"], "anon")
    problems = []

    code, out = run(wrapper + [pxdump, base + "/pub/readme.txt"])
    if code != 0 or out.replace("\r\n", "\n") != open(os.path.join(anon, "pub", "readme.txt")).read():
        problems.append("readme.txt: status %d, printed %r" % (code, out[:300]))

    code, out = run(wrapper + [pxdump, base + "/pub/Listing"])
    lines = [l.strip() for l in out.replace("\r\n", "\n").split("\n") if l.strip()]
    want = ["Listing", "Up to pub", "a b+c&d.txt", "Alpha.txt", "beta.txt", "Gamma dir", "zeta"]
    if code != 0 or lines != want:
        problems.append("Listing: status %d, printed %r" % (code, lines))

    with tempfile.TemporaryDirectory() as tmp:
        for name in ("bytes.bin", "large.bin"):
            saved = os.path.join(tmp, name)
            code, out = run(wrapper + [pxdump, "-o", saved, base + "/pub/" + name])
            if code != 0 or not os.path.exists(saved) or not filecmp.cmp(
                    saved, os.path.join(anon, "pub", name), shallow=False):
                problems.append("-o %s: status %d, %r" % (name, code, out[:300]))

    address = "ftp://alice:wonderland@127.0.0.1:%s/no-such-file" % ports["FIXTURE_PORT"]
    code, out = run(wrapper + [pxdump, address])
    masked = "The attempt to load 'ftp://alice:****@127.0.0.1:%s/no-such-file' failed." % ports["FIXTURE_PORT"]
    if code != 1 or masked not in out or "wonderland" in out:
        problems.append("a failed load with a password: status %d, printed %r" % (code, out[:300]))

    before = sessions(peers)
    code, out = run(wrapper + [pxdump, base + "/pub%0D%0ADELE%20whoami.txt"])
    if code != 1 or "line break or a NUL" not in out or sessions(peers) != before:
        problems.append("a line break in the path: status %d, printed %r" % (code, out[:300]))

    for p in problems:
        print("pxdump_ftp: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
