#!/usr/bin/python3
"""make_gopher_tree.py ROOT -- the tree the Gopher servers of the client's tests serve.

Both gophernicus and pygopherd read the same gophermap format, so each gets a copy of this
tree: a root menu (a title and an information line, then a page, a text, a picture, binary
data, a folder, a file whose name holds a space, a search, a terminal session and an item on
port 0), the files those items name, and the search behind type 7, an executable script that
answers with a menu naming the words it was sent and one result.
"""
import os
import shutil
import sys

root = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))

MENU = (
    "!Vorlan test tree\n"
    "Welcome to the test tree.\n"
    "hA page\t/page.html\n"
    "0About this tree\t/about.txt\n"
    "gA picture\t/picture.gif\n"
    "9Some data\t/data.bin\n"
    "1A folder\t/sub\n"
    "0Two words\t/sub/two words.txt\n"
    "7Search the tree\t/cgi-bin/search\n"
    "8A terminal\tguest\tterminal.test\t23\n"
    "1Port zero\t/sub\t127.0.0.1\t0\n"
)

FILES = {
    "gophermap": MENU,
    "about.txt": "About the test tree.\r\nSecond line.\r\n",
    # The picture's address is relative to the server: the page works on either of them.
    "page.html": "<html><head><title>Gopher page</title></head><body><h1>Gopher page</h1>"
                 "<p>A page served by Gopher. <img src=\"/g/picture.gif\" alt=\"picture\"></p>"
                 "</body></html>\n",
    "sub/two words.txt": "Two words in a name.\n",
    "cgi-bin/search": "#!/bin/sh\n"
                      "# A search: what was asked for, and one result on this server.\n"
                      "printf 'iResults for: %s\\tfake\\t(NULL)\\t0\\r\\n' \"$SEARCHREQUEST\"\n"
                      "printf '0About this tree\\t/about.txt\\t%s\\t%s\\r\\n' \"$SERVER_NAME\" \"$SERVER_PORT\"\n"
                      "printf '.\\r\\n'\n",
}

for name, text in FILES.items():
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write(text)
os.chmod(os.path.join(root, "cgi-bin", "search"), 0o755)

shutil.copyfile(os.path.join(here, "images", "plain.gif"), os.path.join(root, "picture.gif"))
with open(os.path.join(root, "data.bin"), "wb") as f:
    f.write(bytes(range(256)) * 16)
