#!/usr/bin/python3
"""pxdump_wine.py PXDUMP.EXE WINE-RUN CORPUS -- pxdump.exe on local files under Wine.

Writes a page and a binary file into a fresh folder and runs pxdump.exe on them through
WINE-RUN (scripts/wine-run): the page's text with CR LF line ends, by Windows path and by file
address; its source; the binary saved byte for byte with -o; a missing file, a device, a pipe
and the pipe namespace failing with the load message at once; a hotlist and a history page
printed with -hotlist and -history, relative links made file addresses beside them. Then every page of the corpus
(tests/pages) prints its expected text, with CR LF line ends. Exit status 0 when all holds;
every run has a time limit.
"""
import glob
import os
import subprocess
import sys
import tempfile

PAGE = (b"<HTML><HEAD><TITLE>Under Wine</TITLE></HEAD><BODY>\n"
        b"<H1>A heading</H1>\n"
        b"<P>Fish &amp; chips, a paragraph long enough to be wrapped by the export at seventy-two "
        b"columns.\n"
        b"<PRE>\ncol1\tcol2\n</PRE>\n</BODY></HTML>\n")
TEXT = (b"A heading\r\n\r\n\r\n"
        b"Fish & chips, a paragraph long enough to be wrapped by the export at \r\n"
        b"seventy-two columns. \r\n\r\ncol1\tcol2\r\n\r\n")


def run(command, timeout=120):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)
    return done.returncode, done.stdout


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    pxdump, wine_run, corpus = sys.argv[1], sys.argv[2], sys.argv[3]
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "page.html")
        with open(page, "wb") as f:
            f.write(PAGE)
        binary = bytes((i * 7919 >> 3) & 255 for i in range(200000)) + b"\r\n\x1a\0"
        data = os.path.join(tmp, "data.bin")
        with open(data, "wb") as f:
            f.write(binary)

        for address in (windows_path(page), "file:///Z|" + page):
            code, out = run([wine_run, pxdump, address])
            if code != 0 or out != TEXT:
                problems.append("%s: status %d, printed %r" % (address, code, out[:400]))

        code, out = run([wine_run, pxdump, "-source", windows_path(page)])
        if code != 0 or out != PAGE.replace(b"\n", b"\r\n"):
            problems.append("-source: status %d, printed %r" % (code, out[:400]))

        saved = os.path.join(tmp, "saved.bin")
        code, out = run([wine_run, pxdump, "-o", windows_path(saved), windows_path(data)])
        if code != 0 or not os.path.exists(saved) or open(saved, "rb").read() != binary:
            problems.append("-o: status %d, printed %r" % (code, out[:400]))

        hotlist = os.path.join(tmp, "hotlist.htm")
        with open(hotlist, "wb") as f:
            f.write(b'<h1>Mine</h1><a href="sub/b.htm">Fish &amp; chips</a><p>\n')
        history = os.path.join(tmp, "globhist.htm")
        with open(history, "wb") as f:
            f.write(b'<a href="http://a.example/" name="86400">A</a><p>\n')
        for option, path, want in (
                ("-hotlist", hotlist, "Fish & chips\tfile:///Z|%s/sub/b.htm\r\n" % tmp),
                ("-history", history, "A\thttp://a.example/\t1970-01-02T00:00:00Z\r\n")):
            code, out = run([wine_run, pxdump, option, windows_path(path)])
            if code != 0 or out != want.encode():
                problems.append("%s: status %d, printed %r" % (option, code, out[:400]))

        missing = windows_path(os.path.join(tmp, "missing.html"))
        code, out = run([wine_run, pxdump, missing])
        want = "The attempt to load 'file:///%s' failed." % missing.replace(":", "|").replace("\\", "/")
        if code != 1 or want.encode() not in out:
            problems.append("missing file: status %d, printed %r" % (code, out[:400]))

        # Only regular files are read: a device pours endless data, a pipe waits forever.
        fifo = os.path.join(tmp, "pipe.html")
        os.mkfifo(fifo)
        for address in ("file:///Z|/dev/zero", "file:///Z|" + fifo, "file:////./pipe/vorlan"):
            code, out = run([wine_run, pxdump, address], timeout=60)
            want = "The attempt to load '%s' failed." % address
            if code != 1 or want.encode() not in out:
                problems.append("%s: status %d, printed %r" % (address, code, out[:400]))

    for page in sorted(glob.glob(os.path.join(corpus, "*.html"))):
        with open(page[:-len(".html")] + ".txt", "rb") as f:
            want = f.read().replace(b"\n", b"\r\n")
        code, out = run([wine_run, pxdump, windows_path(page)])
        if code != 0 or out != want:
            problems.append("%s: status %d, printed %r" % (os.path.basename(page), code, out[:400]))

    for p in problems:
        print("pxdump_wine: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
