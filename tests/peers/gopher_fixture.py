#!/usr/bin/python3
"""gopher_fixture.py --port PORT [--lifetime SECONDS] -- the Gopher and CSO peers no package is.

No CSO phone-book server is packaged, and a real Gopher server shows neither the exact bytes
it was sent nor menus with the lines a client must survive; this fixture does both, chosen by
the request line. It listens on 127.0.0.1 only, every socket has a timeout, every loop is
bounded, and the process ends by itself after --lifetime seconds.

CSO (a request line "query WORDS"), answered the way a phone-book server does, which then
waits for the next command until the client closes:
  query two       records 1 and 2, two fields each
  query eleven    records 1 and 11 (told apart only by the whole number)
  query nobody    "501:No matches to your query."
  query long      record 1 with a field of 5000 characters
  query ANYTHING  record 1 whose field "query" holds the words exactly as received

Gopher (any other request line):
  /echo..., or an empty selector
                  a menu of one information line: "request=" and the bytes received, every
                  byte outside printable ASCII (and space, backslash, < and >) written as \\xHH
  /count          a menu of one information line: "count=" and the number of connections
                  this fixture accepted before
  /menu/edges     information, error and pseudo-host lines, lines without TABs or host, ports
                  0, 70 and none, extra fields, 'w', '8' and 'T' items, and lines after "."
  /menu/escapes   selectors with bytes the escape set writes as %xx
  /menu/long      a line of 3000 bytes, one of 70000 bytes, then an ordinary line
  /menu/noend     two items and no "." line: the server just closes
  /slow?n=N&ms=M  N menu lines (N <= 2000), one every M ms (M <= 1000)
  /reset          two menu lines, then the connection is reset
  anything else   the text "Fixture document for SELECTOR." and CR LF
"""
import argparse
import socket
import socketserver
import struct
import threading
import time

IO_TIMEOUT = 10
MAX_REQUEST = 1 << 16


def read_line(sock):
    """The request bytes up to and including the first LF (or whatever came before EOF)."""
    data = b""
    while b"\n" not in data and len(data) < MAX_REQUEST:
        chunk = sock.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


def shown(data):
    out = []
    for b in data:
        out.append(chr(b) if 32 < b < 127 and b not in b"\\<>" else "\\x%02X" % b)
    return "".join(out)


def number(query, name, default, limit):
    for item in query.split("&"):
        key, _, value = item.partition("=")
        if key == name and value.isdigit():
            return min(int(value), limit)
    return default


def record(number, field, value):
    return b"-200:%d:%12s: %s\r\n" % (number, field.encode("ascii"), value.encode("latin-1"))


EDGES = (
    b"iAn information line\t\terror.host\t1\r\n"
    b"iAn information line with a selector\tTITLE\tnull.host\t1\r\n"
    b"3An error line\t\terror.host\t1\r\n"
    b"0A pseudo-host document\t/x\t(NULL)\t0\r\n"
    b"0A fake host\t/x\tfake\t0\r\n"
    b"0No host at all\t/nohost\r\n"
    b"0An empty host\t/x\t\t70\r\n"
    b"A line without any TAB\r\n"
    b"\r\n"
    b"0About\t/about.txt\tH\t70\r\n"
    b"1Port zero\t/dir\tH\t0\r\n"
    b"1No port\t/dir\tH\r\n"
    b"0Extra fields\t/extra\tH\t70\t+\tmore\r\n"
    b"0A strange port\t/x\tH\t70x\r\n"
    b"wA web page\thttp://example.test/a page.html\t\t0\r\n"
    b"8A terminal\tguest\tterminal.test\t23\r\n"
    b"8A bare terminal\t\tterminal.test\t23\r\n"
    b"8A slashed user\t/guest\tterminal.test\t23\r\n"
    b"TA mainframe\tops\tmainframe.test\t0\r\n"
    b".\r\n"
    b"0After the end\t/after\tH\t70\r\n"
)

ESCAPES = (
    b"0Spaced\t/a b.txt\tH\t70\r\n"
    b"0Latin\t/caf\xe9\tH\t70\r\n"
    b"0Marks\t/q?x=1&y#z%25+~\tH\t70\r\n"
    b"0Safe\t/Az09./-_$\tH\t70\r\n"
    b".\r\n"
)


class Handler(socketserver.BaseRequestHandler):
    accepted = 0
    lock = threading.Lock()

    def handle(self):
        with Handler.lock:
            before = Handler.accepted
            Handler.accepted += 1
        self.before = before
        sock = self.request
        sock.settimeout(IO_TIMEOUT)
        try:
            raw = read_line(sock)
            line = raw.split(b"\r\n", 1)[0].split(b"\n", 1)[0]
            if line.startswith(b"query "):
                self.cso(sock, line[len(b"query "):].decode("latin-1"))
            else:
                self.gopher(sock, line.decode("latin-1"), raw)
        except (OSError, socket.timeout):
            pass

    def cso(self, sock, words):
        if words == "two":
            body = (b"102:2:There were 2 matches to your request.\r\n" +
                    record(1, "name", "Ada Lovelace") + record(1, "email", "ada@example.test") +
                    record(2, "name", "Alan Turing") + record(2, "email", "alan@example.test"))
        elif words == "eleven":
            body = (record(1, "name", "Record One") + record(1, "phone", "111") +
                    record(11, "name", "Record Eleven") + record(11, "phone", "1111"))
        elif words == "nobody":
            sock.sendall(b"501:No matches to your query.\r\n")
            return
        elif words == "long":
            body = record(1, "name", "Long Field") + record(1, "notes", "n" * 5000)
        else:
            body = record(1, "query", words)
        sock.sendall(body + b"200:Ok.\r\n")
        # A phone-book server waits for the next command: the client must not wait for the end.
        deadline = time.time() + IO_TIMEOUT
        while time.time() < deadline and sock.recv(4096):
            pass

    def gopher(self, sock, selector, raw):
        path, _, query = selector.partition("?")
        if selector.startswith("/echo") or selector == "":
            sock.sendall(b"irequest=" + shown(raw).encode("ascii") + b"\t\terror.host\t1\r\n.\r\n")
        elif selector == "/count":
            sock.sendall(b"icount=%d\t\terror.host\t1\r\n.\r\n" % self.before)
        elif selector == "/menu/edges":
            sock.sendall(EDGES)
        elif selector == "/menu/escapes":
            sock.sendall(ESCAPES)
        elif selector == "/menu/long":
            sock.sendall(b"0" + b"L" * 2990 + b"\t/long\tH\t70\r\n" +
                         b"0" + b"M" * 69970 + b"\t/longer\tH\t70\r\n" +
                         b"0After the long lines\t/after\tH\t70\r\n.\r\n")
        elif selector == "/menu/noend":
            sock.sendall(b"0First\t/first\tH\t70\r\n0Second\t/second\tH\t70\r\n")
        elif path == "/slow":
            n = number(query, "n", 100, 2000)
            ms = number(query, "ms", 50, 1000)
            for i in range(n):
                time.sleep(ms / 1000.0)
                sock.sendall(b"0Item %d\t/item%d\tH\t70\r\n" % (i, i))
            sock.sendall(b".\r\n")
        elif selector == "/reset":
            sock.sendall(b"0First\t/first\tH\t70\r\n0Second\t/second\tH\t70\r\n")
            time.sleep(0.2)
            # A linger of 0 makes the close a reset: the client's next read fails.
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
        else:
            sock.sendall(b"Fixture document for " + selector.encode("latin-1") + b".\r\n")


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--lifetime", type=int, default=3600)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    timer = threading.Timer(args.lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever(poll_interval=0.2)
    server.server_close()


if __name__ == "__main__":
    main()
