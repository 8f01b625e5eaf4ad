#!/usr/bin/python3
"""http_fixture.py --port PORT [--lifetime SECONDS] -- the few HTTP peers no server package is.

A real server will not show us the exact bytes of a request, or answer without a status line,
in lower case, a byte at a time, not at all, or with authentication schemes nobody speaks;
this fixture does, chosen by the request path. It listens on 127.0.0.1 only, every socket
has a timeout, every loop is bounded, and the process ends by itself after --lifetime seconds.

  /echo..., /protected...
                      200, application/octet-stream: the request's bytes exactly as received
                      (header, body by its Content-length, and up to 2 more bytes that follow)
  /nostatus/NAME      the body alone, no status line or header: HTML text, or with "binary"
                      in NAME bytes with the high bit set
  /lower.txt          a reply whose status line is in lower case ("http/1.0 200 OK")
  /trickle?n=N&ms=M   200 text/plain announced as N bytes, sent one byte every M ms (N <= 10000,
                      M <= 1000); stops when the client goes
  /trickle-page?lines=N&ms=M
                      200 text/html titled "Trickle": a heading, then N numbered lines (N <= 400)
                      with a form's text field after the fourth,
                      one every M ms (M <= 1000; 0: the whole page at once); stops when the
                      client goes
  /silent?ms=M        accepts, reads the request, sends nothing for M ms (<= 30000), closes
  /close-at-once      closes without sending anything
  /close-mid          a status line, a header and half the announced body, then closes
  /auth-unknown       401 offering only schemes nobody implements (Digest, NTLM)
  /auth-kerberos      401 offering only KerberosV5, realm "kerb"
  /status/NNN         that status with a short text/html body
  /redirect?to=URL    302 to URL (percent-decoded, as it stands), with a text/html body that
                      must never be shown or saved
  /liar?claim=N       200 text/html announced as N bytes (any size), then 10 bytes and the end

Hostile servers, each ending when the client goes (or at a cap of 8 GB):
  /loop               302 to /loop itself, for ever
  /endless-status     "HTTP/1.0 200 " and then a status line that never ends
  /endless-header     a status line, then one header line that never ends
  /endless-body?type=T  200 of type T (text/html or text/plain), no length, a body without end
  /drip?n=N           200 text/plain whose body of N bytes (N <= 30) comes one byte a second
  /auth-malformed     401 whose challenges are broken: no scheme, unterminated quotes, bare
                      commas, NUL bytes, a realm of 10000 bytes and one that would retitle a
                      terminal (ESC ] 0 ; ... BEL) or clear it
  /raw-headers        200 text/html whose header lines hold NUL bytes and bytes above 127, in
                      names and values, around a Content-Type and a Content-Length that count
"""
import argparse
import re
import socket
import socketserver
import threading
import time
import urllib.parse

IO_TIMEOUT = 10
MAX_REQUEST = 16 << 20
ENDLESS_CAP = 8 << 30


def read_request(sock):
    """The request bytes: the header up to the blank line, the body by its Content-length, and
    whatever follows at once (the client's closing CR LF), at most 2 bytes more."""
    data = b""
    while b"\r\n\r\n" not in data and len(data) < MAX_REQUEST:
        chunk = sock.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    match = re.search(rb"(?im)^content-length:\s*(\d+)", head)
    want = int(match.group(1)) if match else 0
    want = min(want, MAX_REQUEST)
    while len(rest) < want:
        chunk = sock.recv(65536)
        if not chunk:
            break
        rest += chunk
    if match:
        sock.settimeout(0.5)
        try:
            while len(rest) < want + 2:
                chunk = sock.recv(2)
                if not chunk:
                    break
                rest += chunk
        except socket.timeout:
            pass
        sock.settimeout(IO_TIMEOUT)
    return head + b"\r\n\r\n" + rest


def query(path):
    out = {}
    if "?" in path:
        for item in path.split("?", 1)[1].split("&"):
            name, _, value = item.partition("=")
            out[name] = value
    return out


def number(q, name, default, limit):
    try:
        return max(0, min(int(q.get(name, default)), limit))
    except ValueError:
        return default


def endless(sock, piece):
    """Sends piece again and again until the client goes (or ENDLESS_CAP bytes went out)."""
    sent = 0
    while sent < ENDLESS_CAP:
        sock.sendall(piece)
        sent += len(piece)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        sock.settimeout(IO_TIMEOUT)
        try:
            raw = read_request(sock)
            line = raw.split(b"\r\n", 1)[0].decode("latin-1")
            parts = line.split(" ")
            path = parts[1] if len(parts) > 1 else "/"
            # A proxied request names the whole address.
            path = re.sub(r"^[a-z]+://[^/]*", "", path) or "/"
            self.answer(sock, path, raw)
        except (OSError, socket.timeout):
            pass

    def answer(self, sock, path, raw):
        q = query(path)
        if path.startswith("/echo") or path.startswith("/protected"):
            sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                         b"Content-Length: %d\r\n\r\n" % len(raw) + raw)
        elif path.startswith("/nostatus/"):
            if "binary" in path:
                sock.sendall(bytes(range(128, 256)) * 4)
            else:
                sock.sendall(b"<title>No status</title><p>Body without a status line.</p>\n")
        elif path.startswith("/lower.txt"):
            sock.sendall(b"http/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nlower case reply\n")
        elif path.startswith("/trickle-page"):
            lines = number(q, "lines", 60, 400)
            ms = number(q, "ms", 300, 1000)
            sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                         b"<title>Trickle</title>\n<h1>A page that trickles in</h1>\n")
            for i in range(lines):
                if ms:
                    time.sleep(ms / 1000.0)
                sock.sendall(b"<b>%03d</b> Line %d of a page that arrives a line at a time.<br>\n"
                             % (i, i))
                if i == 3:
                    sock.sendall(b"<form action=/echo>A field: <input name=q value=typed></form>\n")
        elif path.startswith("/trickle"):
            n = number(q, "n", 100, 10000)
            ms = number(q, "ms", 50, 1000)
            sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n"
                         b"Content-Length: %d\r\n\r\n" % n)
            for i in range(n):
                time.sleep(ms / 1000.0)
                sock.sendall(b"%c" % (ord("a") + i % 26))
        elif path.startswith("/silent"):
            time.sleep(number(q, "ms", 5000, 30000) / 1000.0)
        elif path.startswith("/close-at-once"):
            pass
        elif path.startswith("/close-mid"):
            sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n"
                         b"Content-Length: 100\r\n\r\n" + b"x" * 50)
        elif path.startswith("/auth-unknown"):
            sock.sendall(b"HTTP/1.0 401 Unauthorized\r\n"
                         b"WWW-Authenticate: Digest realm=\"digest\", nonce=\"abc\"\r\n"
                         b"WWW-Authenticate: NTLM\r\n"
                         b"Content-Type: text/html\r\n\r\n<p>Not for you.</p>\n")
        elif path.startswith("/auth-kerberos"):
            sock.sendall(b"HTTP/1.0 401 Unauthorized\r\n"
                         b"WWW-Authenticate: KerberosV5 realm=\"kerb\"\r\n"
                         b"Content-Type: text/html\r\n\r\n<p>Not for you.</p>\n")
        elif path.startswith("/status/"):
            code = path[len("/status/"):len("/status/") + 3]
            if not code.isdigit():
                code = "400"
            sock.sendall(b"HTTP/1.0 " + code.encode("ascii") + b" Status\r\n"
                         b"Content-Type: text/html\r\n\r\n<p>Status " + code.encode("ascii") +
                         b".</p>\n")
        elif path.startswith("/redirect"):
            target = urllib.parse.unquote(q.get("to", "/"))
            sock.sendall(b"HTTP/1.0 302 Found\r\nLocation: " + target.encode("latin-1") +
                         b"\r\nContent-Type: text/html\r\n\r\n"
                         b"<p>The body of a redirection.</p>\n")
        elif path.startswith("/liar"):
            claim = q.get("claim", "0")
            if not claim.isdigit():
                claim = "0"
            sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n"
                         b"Content-Length: " + claim.encode("ascii") + b"\r\n\r\n<p>Ten 10\n")
        elif path == "/loop":
            sock.sendall(b"HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n")
        elif path.startswith("/endless-status"):
            sock.sendall(b"HTTP/1.0 200 ")
            endless(sock, b"a" * 65536)
        elif path.startswith("/endless-header"):
            sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX-Endless: ")
            endless(sock, b"a" * 65536)
        elif path.startswith("/endless-body"):
            kind = "text/plain" if q.get("type") == "text/plain" else "text/html"
            sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: " + kind.encode("ascii") + b"\r\n\r\n")
            endless(sock, b"<p>An endless page, paragraph after paragraph of it.\n" * 1024)
        elif path.startswith("/drip"):
            n = number(q, "n", 5, 30)
            sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n"
                         b"Content-Length: %d\r\n\r\n" % n)
            for i in range(n):
                time.sleep(1)
                sock.sendall(b"%c" % (ord("a") + i % 26))
        elif path.startswith("/auth-malformed"):
            sock.sendall(b"HTTP/1.0 401 Unauthorized\r\n"
                         b"WWW-Authenticate:\r\n"
                         b"WWW-Authenticate: \"Basic\r\n"
                         b"WWW-Authenticate: Basic realm=\"unterminated\r\n"
                         b"WWW-Authenticate: Basic ,,, =, realm=, \"\"\r\n"
                         b"WWW-Authenticate: Basic realm=\"" + b"r" * 10000 + b"\"\r\n"
                         b"WWW-Authenticate: Basic realm=\"\x1b]0;retitled\x07\x1b[2J\x9b31m\"\r\n"
                         b"WWW-Authenticate: Basic realm=\"nul\x00byte\"\r\n"
                         b"Content-Type: text/html\r\n\r\n<p>Not for you.</p>\n")
        elif path.startswith("/raw-headers"):
            body = b"<p>Raw headers.</p>\n"
            sock.sendall(b"HTTP/1.0 200 OK\r\n"
                         b"X-\x00Name\xff: \x80\x00value\r\n"
                         b"Content-Type: text/html\r\n"
                         b"X-High: \xe9\xff\xfe\x00\x01\x1b[2J\r\n"
                         b"Content-\x00Type: image/gif\r\n"
                         b"Content-Length: %d\r\n"
                         b"\x00\r\n"
                         b"\r\n" % len(body) + body)
        else:
            sock.sendall(b"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n"
                         b"<p>No such fixture.</p>\n")


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--lifetime", type=int, default=3600)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    threading.Timer(args.lifetime, server.shutdown).start()
    server.serve_forever(poll_interval=0.2)
    server.server_close()


if __name__ == "__main__":
    main()
