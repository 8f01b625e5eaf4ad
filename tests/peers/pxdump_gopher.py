#!/usr/bin/python3
"""pxdump_gopher.py PEERS_DIR PXDUMP [WRAPPER...] -- pxdump loads gopher: addresses.

Runs pxdump (through WRAPPER, such as scripts/wine-run for pxdump.exe) against the Gopher peers
(tests/peers/gopher-peers): menus of gophernicus and pygopherd print their items and
information lines, a text document prints as it is, a search item prints its prompt without
keywords and the server's answer with them, a CSO query prints its records, `-o FILE` saves
a binary and a picture byte for byte, a picture without -o names its type, and an address that
would put a line break into the request fails with its message. Exit status 0 when all holds;
every run has a time limit.
"""
import filecmp
import os
import subprocess
import sys
import tempfile


def run(command, timeout=120):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)
    return done.returncode, done.stdout.decode("latin-1").replace("\r\n", "\n")


def main():
    peers, pxdump, wrapper = sys.argv[1], sys.argv[2], sys.argv[3:]
    ports = dict(line.strip().split("=", 1) for line in open(os.path.join(peers, "ports.env")))
    gophernicus = "gopher://127.0.0.1:%s" % ports["GOPHERNICUS_PORT"]
    pygopherd = "gopher://127.0.0.1:%s" % ports["PYGOPHERD_PORT"]
    fixture = "gopher://127.0.0.1:%s" % ports["FIXTURE_PORT"]
    problems = []

    def expect(address, status, *texts, options=()):
        code, out = run(wrapper + [pxdump] + list(options) + [address])
        missing = [t for t in texts if t not in out]
        if code != status or missing:
            problems.append("%s: status %d (wanted %d), missing %r, printed %r"
                            % (address, code, status, missing, out[:400]))

    for server in (gophernicus, pygopherd):
        expect(server + "/", 0, "Select one of:", "Welcome to the test tree.", "A page",
               "About this tree", "Search the tree", "A terminal")
        expect(server + "/0/about.txt", 0, "About the test tree.\nSecond line.\n")
        expect(server + "/7/cgi-bin/search", 0, server + "/7/cgi-bin/search index",
               "This is a searchable Gopher index.")
        expect(server + "/7/cgi-bin/search?two+words%21", 0, "Results for: two words!",
               "About this tree")
        expect(server + "/h/page.html", 0, "Gopher page", "A page served by Gopher.")
        expect(server + "/g/picture.gif", 1, "image/gif")

    expect(fixture + "/2?two", 0, "CSO Search Results", "name: Ada Lovelace",
           "email: ada@example.test", "name: Alan Turing")
    expect(fixture + "/2", 0, "This is a searchable index of a CSO database.")
    expect(fixture + "/1/echo%0D%0Aquit", 1, "line break or NUL byte", "failed.")

    with tempfile.TemporaryDirectory() as tmp:
        for name, item in (("data.bin", "/9/data.bin"), ("picture.gif", "/g/picture.gif")):
            saved = os.path.join(tmp, name)
            code, out = run(wrapper + [pxdump, "-o", saved, pygopherd + item])
            if code != 0 or not os.path.exists(saved) or not filecmp.cmp(
                    saved, os.path.join(ports["PYGOPHERD_ROOT"], name), shallow=False):
                problems.append("-o %s: status %d, %r" % (name, code, out[:300]))

    for p in problems:
        print("pxdump_gopher: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
