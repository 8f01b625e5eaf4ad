#!/usr/bin/python3
"""make_site.py SITE LARGE_BYTES -- the pages nginx serves in the HTTP client's tests.

Writes small HTML and text pages, a page with inline images and the pictures it shows (copied
from tests/peers/images), a protected directory, a large file of LARGE_BYTES whose
byte i is (i * 7 + i // 4096) % 256 (so a lost or repeated block shows), and, beside SITE, the
htpasswd file of the protected pages (user "alice", password "open sesame", {SHA} form), and the
form pages of tests/peers/forms under forms/.
"""
import base64
import gzip
import hashlib
import os
import shutil
import zlib
import sys

site = sys.argv[1]
large = int(sys.argv[2])

PAGES = {
    "page.html": "<html><head><title>Page</title></head><body><p>The page.</p></body></html>\n",
    "other.html": "<html><head><title>Other</title></head><body><p>Other page.</p></body></html>\n",
    "dir/page.html": "<html><head><title>Dir page</title></head><body>In dir.</body></html>\n",
    "plain.txt": "Plain text\r\nsecond line\n",
    "images.html": "<html><head><title>Pictures</title></head><body>"
    "<img src=\"images/plain.gif\"><img src=\"page.html\"><img src=\"images/bitmap-37x11.xbm\">"
    "<img src=\"images/plain.gif\" alt=\"again\"><img src=\"images/missing.gif\"></body></html>\n",
    "save.html": "<html><head><title>Save</title></head><body><p><a href=\"large.bin\">The large file</a>"
    "<p><a href=\"moved-large\">The large file, moved</a></body></html>\n",
    "protected/index.html": "<html><head><title>Secret</title></head><body>Secret index.</body></html>\n",
    "protected/second.html": "<html><head><title>Second</title></head><body>Second secret.</body></html>\n",
    "protected/sub/deep.html": "<html><head><title>Deep</title></head><body>Deep secret.</body></html>\n",
}

# Pages to browse: five that link to each other, a long one with a named place at its end and
# a link to it, and one with text to copy.
for n in range(1, 6):
    PAGES["nav/%d.html" % n] = ("<html><head><title>Nav %d</title></head><body><p>Page %d of five. "
                                "<a href=\"%d.html\">Next page</a></p></body></html>\n" % (n, n, n % 5 + 1))
PAGES["nav/long.html"] = ("<title>Long</title><p><a href=\"#end\">To the end</a>" +
                          "".join("<p>Paragraph %d of a long page." % i for i in range(120)) +
                          "<h2><a name=\"end\">The end</a></h2><p>Last words.\n")
PAGES["nav/map.html"] = ("<title>Map</title><p>The map: <a href=\"1.html\"><img src=\"../images/plain.gif\" "
                         "ismap></a>\n")
PAGES["nav/text.html"] = ("<title>Text</title><h1>Copied text</h1><p>" +
                          " ".join("word%02d" % i for i in range(40)) +
                          "<hr><pre>one\ttwo</pre>\n")

# Pages nginx serves with a charset parameter (utf-8/ and latin-1/ say theirs); none of them
# names a charset itself.
CHARSET_TEXT = "Caf\u00e9 cr\u00e8me \u00bd \u2014 \u201cna\u00efve\u201d \u20ac5 \u2192 end."
PAGES["utf-8/page.html"] = "<title>Caf\u00e9 \u2014 UTF-8</title><p>%s\n" % CHARSET_TEXT
PAGES["utf-8/plain.txt"] = CHARSET_TEXT + "\n"
PAGES["latin-1/page.html"] = "<title>Caf\u00e9 \u00bd Latin-1</title><p>Caf\u00e9 cr\u00e8me \u00bd end.\n"
PAGES["latin-1/plain.txt"] = "Caf\u00e9 cr\u00e8me \u00bd end.\n"
# ... and one that nginx sends without a charset, which names its own after its title.
PAGES["meta-utf-8.html"] = ("<title>Caf\u00e9 \u2014 META</title><meta http-equiv=\"Content-Type\" "
                            "content=\"text/html; charset=utf-8\"><p>%s\n" % CHARSET_TEXT)

# Pages to print (tests/gui/print_test.cpp): three pages with a picture near the top, one with a
# picture taller than a printed page, and a long one to cancel.
PAGES["print/three.html"] = ("<html><head><title>Print test</title></head><body><h1>Printed page</h1>"
                             "<p>Before the picture <img src=\"red-60x40.gif\"> after the picture." +
                             "".join("<p>Paragraph %02d of the printed page." % i for i in range(60)) +
                             "<p>The last words.</body></html>\n")
PAGES["print/tall.html"] = ("<title>Tall</title><p>Above the tall picture.<p><img src=\"blue-40x800.gif\">"
                            "<p>Below the tall picture.\n")
PAGES["print/long.html"] = ("<title>Long print</title>" +
                            "".join("<p>Long paragraph %04d." % i for i in range(6000)) + "\n")

# Sixty pictures on one page, each its own address, for the connections a page takes.
PAGES["pictures-60.html"] = ("<title>Sixty pictures</title><p>Sixty pictures:" +
                             "".join("<img src=\"images/plain.gif?%d\">" % n for n in range(60)) + "\n")
# The corpus pages, served as they are on disk (compressed by nginx on the way).
corpus = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "pages")
for name in sorted(os.listdir(corpus)):
    if name.endswith(".html"):
        with open(os.path.join(corpus, name), "rb") as f:
            PAGES["corpus/" + name] = f.read()

for name, text in PAGES.items():
    path = os.path.join(site, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(text, bytes):
        with open(path, "wb") as f:
            f.write(text)
        continue
    encoding = "latin-1" if name.startswith("latin-1/") else "utf-8"
    with open(path, "w", encoding=encoding, newline="") as f:
        f.write(text)

# A body of 100 MB of spaces that comes as 100 KB of gzip (nginx labels it so): it must stop at
# the document size limit. And an archive stored compressed, which must be saved as it is.
bomb = os.path.join(site, "bomb.html")
if not os.path.exists(bomb):
    packer = zlib.compressobj(9, zlib.DEFLATED, 16 + 15)
    parts = [packer.compress(b"<title>Bomb</title><p>")]
    block = b" " * (1 << 20)
    for _ in range(100):
        parts.append(packer.compress(block))
    parts.append(packer.flush())
    with open(bomb, "wb") as f:
        f.write(b"".join(parts))
with open(os.path.join(site, "archive.tar.gz"), "wb") as f:
    f.write(gzip.compress(b"archive member " * 1000, mtime=0))

images = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
os.makedirs(os.path.join(site, "images"), exist_ok=True)
for name in ("plain.gif", "colours-16.gif", "bitmap-37x11.xbm"):
    shutil.copyfile(os.path.join(images, name), os.path.join(site, "images", name))
for name in ("red-60x40.gif", "blue-40x800.gif"):
    shutil.copyfile(os.path.join(images, name), os.path.join(site, "print", name))

# The form pages of the forms tests (their CGI script is run from outside the site).
forms = os.path.join(os.path.dirname(os.path.abspath(__file__)), "forms")
os.makedirs(os.path.join(site, "forms"), exist_ok=True)
for name in os.listdir(forms):
    if name.endswith(".html"):
        shutil.copyfile(os.path.join(forms, name), os.path.join(site, "forms", name))

path = os.path.join(site, "large.bin")
if not os.path.exists(path) or os.path.getsize(path) != large:
    # Byte i of block k (i = k * 4096 + j) is (j * 7 + k) % 256, since 4096 * 7 is 0 mod 256.
    blocks = [bytes((j * 7 + k) % 256 for j in range(4096)) for k in range(256)]
    with open(path, "wb") as f:
        k = 0
        done = 0
        while done < large:
            n = min(4096, large - done)
            f.write(blocks[k % 256][:n])
            done += n
            k += 1

users = os.path.join(os.path.dirname(os.path.abspath(site)), "site-users")
os.makedirs(users, exist_ok=True)
digest = base64.b64encode(hashlib.sha1(b"open sesame").digest()).decode("ascii")
with open(os.path.join(users, "htpasswd"), "w", encoding="ascii") as f:
    f.write("alice:{SHA}%s\n" % digest)
