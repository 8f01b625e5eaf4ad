#!/usr/bin/python3
"""make-seeds.py -- writes the hand-made seeds of the fuzz targets into corpus/NAME/seed-*.

The seeds are small, well-formed conversations and files of every kind each target reads, so
the fuzzer starts from inputs that reach deep. Reproducers of faults the fuzzer found sit
beside them (named after the fault) and are never written here. Run from anywhere; it only
rewrites the seed-* files.
"""
import glob
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SEP = b"\n@@NEXT@@\n"


def chunk_byte(index):
    """The first-byte bits that pick FuzzKit's chunk size: 0 one byte, 5 100, 6 511, 7 4096."""
    return index


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def read(path):
    with open(os.path.join(ROOT, path), "rb") as f:
        return f.read()


def address():
    cases = {
        "absolute": b"http://user:secret@host.example:8080/a/b/../c/./d.html?q=1#frag\0http://base/",
        "relative": b"../up/./page.html#part\0http://host/dir/sub/index.html",
        "local": b"file:///C|/dir/a%20b.htm\0file:///C|/other/",
        "news": b"news:article.1@example.org\0http://host/",
        "escapes": b"/path with spaces/%41%2x%\0gopher://h/1/sel%09x",
        "masks": b"ftp://a@b:c:d@host/x\0",
    }
    for name, data in cases.items():
        write("address", name, data)


def html():
    pages = sorted(glob.glob(os.path.join(ROOT, "tests/pages/*.html"))) + \
        sorted(glob.glob(os.path.join(ROOT, "pxinit/*.htm")))
    for path in pages:
        base = os.path.basename(path).split(".")[0]
        body = read(path)
        write("html", base, bytes([6 << 3 | 4]) + body)         # HTML, announced, 511-byte pieces
        write("html", base + "-utf8", bytes([7 << 3 | 1]) + body)  # HTML in UTF-8
    write("html", "forms", bytes([2 << 3]) + b"""<form action="/cgi" method=post>
<input name=a value="x&amp;y" size=10 maxlength=20><input type=checkbox name=c checked>
<select name=s multiple size=3><option value=1 selected>One<option>Two</select>
<textarea name=t rows=3 cols=20>line 1
line 2</textarea><input type=image src=b.gif name=i><input type=submit></form>
<isindex prompt="Search:"><dl><dt>T<dd>D</dl><ol><li>a<ul><li>b</ul></ol><hr><img src=a.gif alt=A ismap>
<a href="#x" name=x>link</a><pre>pre &lt; &#x41; &eacute; &#150;</pre><br><address>ad</address>""")
    write("html", "plain", bytes([6 << 3 | 2]) + b"Plain text\r\nwith lines\tand tabs\x0c\n")
    write("html", "plain-utf8", bytes([6 << 3 | 3]) + "caf\u00e9 \u2014 \u20ac\n".encode("utf-8"))


def http_reply(status, headers, body=b""):
    head = b"HTTP/1.0 " + status + b"\r\n" + b"".join(h + b"\r\n" for h in headers) + b"\r\n"
    return head + body


def http():
    page = b"<title>T</title><p>Hello <a href=next.html>next</a>.\n"
    ok = http_reply(b"200 OK", [b"Server: fuzz", b"Content-Type: text/html; charset=utf-8",
                                b"Content-Length: %d" % len(page)], page)
    write("http", "page", bytes([7 << 3]) + ok)
    write("http", "page-bytewise", bytes([0]) + ok)
    write("http", "redirect", bytes([6 << 3]) + http_reply(
        b"302 Found", [b"Location: /moved/page.html", b"Content-Type: text/html"],
        b"<p>moved") + SEP + ok)
    write("http", "login", bytes([6 << 3 | 1]) + http_reply(
        b"401 Unauthorized", [b'WWW-Authenticate: Basic realm="Test Realm"',
                              b"WWW-Protection-Template: /protected/*"]) + SEP + ok)
    write("http", "login-fails", bytes([6 << 3 | 1 | 2]) + http_reply(
        b"401 Unauthorized", [b'WWW-Authenticate: Basic realm="R"']) + SEP + http_reply(
        b"401 Unauthorized", [b'WWW-Authenticate: Basic realm="R"']) + SEP + ok)
    write("http", "no-status", bytes([6 << 3]) + b"<p>No status line, just a page.\n")
    write("http", "plain-short", bytes([6 << 3 | 6]) + http_reply(
        b"200 OK", [b"Content-Type: text/plain", b"Content-Length: 1000"], b"short"))
    write("http", "gif", bytes([7 << 3 | 4]) + http_reply(
        b"200 OK", [b"Content-Type: image/gif"], read("tests/peers/images/colours-4.gif")))
    write("http", "not-found", bytes([6 << 3]) + http_reply(
        b"404 Not Found", [b"Content-Type: text/html"], b"<p>gone"))
    write("http", "folded", bytes([3 << 3]) + b"HTTP/1.0 200 OK\r\nContent-Type:\r\n text/html\r\n"
          b"X-Long: " + b"v" * 300 + b"\r\nLocation: /x\r\n\r\n<p>body")


def mime():
    write("mime", "basic", bytes([6]) + b"Content-Type: text/html\r\nContent-Length: 5\r\n\r\nhello")
    write("mime", "charset", bytes([0]) + b"content-type: Text/HTML; charset=\"UTF-8\"\nLocation: http://x/y\n\nbody")
    write("mime", "folded", bytes([2]) + b"Content-Type:\n text/plain\nContent-Transfer-Encoding: 8bit\n"
          b"Content-Length:   12\n\n0123456789AB")
    write("mime", "empty", bytes([1]) + b"\r\nbody right away")


def auth():
    write("auth", "basic", b"alice\nopen sesame\nWWW-Authenticate: Basic realm=\"Test Realm\"\r\n\r\n")
    write("auth", "schemes", b"bob\n\nWWW-Authenticate: KerberosV5 realm=kerb\r\n"
          b"WWW-Authenticate: Basic realm=\"two words\", other=1, bare\r\n"
          b"WWW-Protection-Template: /dir/*\r\n\r\n")
    write("auth", "folded", b"u\np\nwww-authenticate: basic\r\n realm=\"folded\"\r\nX: y\r\n\r\n")


def images():
    for path in sorted(glob.glob(os.path.join(ROOT, "tests/peers/images/*.gif"))):
        write("gif", os.path.basename(path).split(".")[0], read(path))
    for path in sorted(glob.glob(os.path.join(ROOT, "tests/peers/images/*.xbm"))):
        write("xbm", os.path.basename(path).split(".")[0], read(path))


def relay():
    granted = bytes([0, 90, 0, 80, 10, 1, 2, 3, 0, 0, 0, 0])
    write("relay", "granted", bytes([2 | 3 << 2]) + granted +
          b"220 ftp ready\r\nPASS secret\r\nAuthorization: Basic abc\r\n" + SEP + b"USER anonymous\r\n")
    write("relay", "refused", bytes([1 | 1 << 2]) + bytes([0, 91, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]))
    write("relay", "short", bytes([0]) + bytes([0, 90, 0]))
    write("relay", "gateway", bytes([2]) + bytes([4, 93] + [0] * 10) + SEP + b"user someone\n")


def ftp():
    greeting = b"220 Fuzz FTP ready\r\n331 Password please\r\n230 Logged in\r\n"
    passive = b"227 Entering Passive Mode (127,0,0,1,19,137)\r\n"
    write("ftp", "file", bytes([0 | 6 << 2]) + greeting + passive +
          b"150 Opening ASCII data connection (12 bytes)\r\n226 Transfer complete\r\n" + SEP + b"Hello there\n")
    write("ftp", "directory", bytes([1 | 6 << 2]) + greeting + passive +
          b"550 Not a plain file\r\n250 Directory changed\r\n150 Here comes the list\r\n226 Done\r\n" +
          SEP + b"b.txt\r\na file.html\r\nsub\r\n\r\nZ\n")
    write("ftp", "multiline", bytes([2 | 2 << 2]) + b"220-Welcome\r\n220-to fuzz\r\n220 ready\r\n"
          b"331 pw\r\n332 account\r\n230 ok\r\n" + passive +
          b"200 Type set to I\r\n150 go\r\n226 ok\r\n" + SEP + b"<p>page")
    write("ftp", "refused", bytes([3]) + b"220 hi\r\n530 Not logged in\r\n")
    write("ftp", "closing", bytes([0 | 7 << 2]) + b"220 hi\r\n331 pw\r\n230 ok\r\n421 Service closing\r\n" +
          SEP + b"220 again\r\n331 pw\r\n230 ok\r\n227 (1,2,3,4,0,21)\r\n150 go\r\n226 ok\r\n" + SEP + b"text")


def gopher():
    menu = (b"iWelcome\tfake\t(NULL)\t0\r\n0About\t/about.txt\t127.0.0.1\t70\r\n"
            b"1Sub menu\t/sub\tother.example\t7070\r\n7Search\t/search\t127.0.0.1\t70\r\n"
            b"2Phone book\t\t127.0.0.1\t105\r\nIPicture\t/p.gif\t127.0.0.1\t70\r\n"
            b"hPage\tURL:http://example.org/\t127.0.0.1\t70\r\n3Error\t\terror.host\t1\r\n.\r\n")
    write("gopher", "menu", bytes([0 | 6 << 3]) + menu)
    write("gopher", "menu-bytewise", bytes([6]) + menu)
    write("gopher", "text", bytes([1 | 6 << 3]) + b"Line one\r\nLine <two> & three\r\n..dotted\r\n.\r\n")
    write("gopher", "search", bytes([2 | 6 << 3]) + menu)
    write("gopher", "cso", bytes([3 | 6 << 3]) + b"102:2 matches to your query.\r\n"
          b"-200:1:         name: Smith, J.\r\n-200:1:        phone: 555\r\n"
          b"-200:2:         name: Smith, K.\r\n-200:2:        email: k@example.org\r\n200:Ok.\r\n")
    write("gopher", "cso-none", bytes([3 | 2 << 3]) + b"501:No matches to your query.\r\n")
    write("gopher", "picture", bytes([4 | 7 << 3]) + read("tests/peers/images/colours-2.gif"))
    write("gopher", "page", bytes([5 | 6 << 3]) + b"<title>G</title><p>html over gopher")


def news():
    greeting = b"200 news.example ready\r\n"
    write("news", "groups", bytes([0 | 6 << 2]) + greeting + b"215 Descriptions follow\r\n"
          b"comp.test\tTesting.\r\nalt.fuzz\tFuzzing <things> & more\r\n..dot.group\tdotted\r\n.\r\n")
    head = (b"221 3 <a3@example.org> head\r\nSubject: Third\r\nFrom: A N Other <a@example.org>\r\n"
            b"Message-ID: <a3@example.org>\r\n.\r\n")
    write("news", "group", bytes([1 | 6 << 2]) + greeting + b"211 3 1 3 comp.test\r\n" +
          head + b"423 no such article\r\n" + head)
    write("news", "range", bytes([2 | 6 << 2]) + greeting + b"211 10 1 10 comp.test\r\n" + head * 5)
    write("news", "article", bytes([3 | 6 << 2]) + greeting + b"220 1 <article.1@example.org>\r\n"
          b"Subject: Hello\r\nFrom: someone@example.org (Some One)\r\nNewsgroups: comp.test,alt.fuzz\r\n"
          b"References: <a@b> <c@d>\r\nDate: today\r\n\r\nBody line\r\n..leading dot\r\n"
          b"see <news:other@host> and http://example.org/\r\n.\r\n")
    write("news", "no-group", bytes([1 | 7 << 2]) + greeting + b"411 No such group\r\n")


if __name__ == "__main__":
    address()
    html()
    http()
    mime()
    auth()
    images()
    relay()
    ftp()
    gopher()
    news()
