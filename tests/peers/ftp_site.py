#!/usr/bin/python3
"""ftp_site.py DIR LARGE_BYTES -- the files the FTP client's test servers serve.

DIR/anon is what anonymous users see (vsftpd's anon_root, and the fixture's anonymous root);
DIR/home what a named user sees (vsftpd's local user, the fixture's "alice"). Each holds
whoami.txt naming whose tree it is, so a test can tell which login served a load.

In DIR/anon/pub: a text file (text type: no TYPE I), an HTML page with an inline picture, every
byte value with CR LF pairs among them (binary: must arrive unchanged), a file of LARGE_BYTES
whose byte i is (i * 7 + i // 4096) % 256, a directory whose names sort differently with and
without regard to case and need escaping in a link, and an empty directory. The fixture's
anonymous root also holds slow/, whose files it sends slowly.
"""
import os
import shutil
import sys

root = sys.argv[1]
large = int(sys.argv[2])
images = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode("latin-1") if isinstance(data, str) else data)


ANON = {
    "whoami.txt": "anonymous\n",
    "pub/readme.txt": "Plain text served by FTP.\nSecond line.\n",
    "pub/page.html": "<html><head><title>FTP page</title></head><body><h1>Served by FTP</h1>"
                     "<p>A picture: <img src=\"plain.gif\" alt=\"plain\"></p></body></html>\n",
    "pub/bytes.bin": bytes(range(256)) * 4 + b"\r\n\r\r\n\n\xff\x00",
    "pub/Listing/beta.txt": "b\n",
    "pub/Listing/Alpha.txt": "a\n",
    "pub/Listing/zeta": "z\n",
    "pub/Listing/Gamma dir/inner.txt": "inside\n",
    "pub/Listing/a b+c&d.txt": "escaped\n",
    "slow/ten.txt": "".join("slow line %02d\n" % i for i in range(10)),
}
HOME = {
    "whoami.txt": "local user\n",
    "private.txt": "Only for a named user.\n",
}

for name, data in ANON.items():
    write(os.path.join(root, "anon", name), data)
for name, data in HOME.items():
    write(os.path.join(root, "home", name), data)
os.makedirs(os.path.join(root, "anon", "pub", "empty"), exist_ok=True)
shutil.copyfile(os.path.join(images, "plain.gif"), os.path.join(root, "anon", "pub", "plain.gif"))

path = os.path.join(root, "anon", "pub", "large.bin")
if not os.path.exists(path) or os.path.getsize(path) != large:
    # Byte i of block k (i = k * 4096 + j) is (j * 7 + k) % 256, since 4096 * 7 is 0 mod 256.
    blocks = [bytes((j * 7 + k) % 256 for j in range(4096)) for k in range(256)]
    with open(path, "wb") as f:
        left, k = large, 0
        while left > 0:
            piece = blocks[k % 256][:left]
            f.write(piece)
            left -= len(piece)
            k += 1
