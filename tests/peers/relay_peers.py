#!/usr/bin/python3
"""relay_peers.py --dir DIR [--lifetime SECONDS] -- the peers of the relay shim's tests.

No package speaks the version-8 relay protocol or the FTP gateway's user@host convention, so
these two are ours. Beside them run real servers from Debian's packages: Python's http.server
(pages fetched through the relay) and pyftpdlib (the FTP server behind the gateway).

Everything listens on 127.0.0.1 on ports the system chooses; they are written to DIR/ports.json
once all servers answer. The relay records every request in DIR/relay.log and the gateway
every login in DIR/gateway.log (JSON lines). The process ends by itself after --lifetime
seconds, and on SIGTERM.

Relay behaviour, chosen by the destination of the request:
  127.0.0.0/8       connect there; reply 90 and relay data both ways, or 91 when that fails.
  192.0.2.CODE      (a documentation network, never dialled) reply CODE, delivered by the
                    destination port: 1 whole, 2 one byte per write, 3 five bytes then close,
                    4 silence until the client goes (at most 30 s), 5 close at once. After
                    code 90 the connection echoes what the client sends.
  anything else     reply 91 without dialling.
A request with another version or command, a bad check value or no user name gets 92.

Gateway: greets with 220, wants "USER name@a.b.c.d" first (else 530 and close), forwards to
a.b.c.d (loopback only) on the FTP server's port, logs in as name there, then passes
everything through unchanged (PASS included).
"""
import argparse
import functools
import http.server
import logging
import os
import select
import socket
import socketserver
import struct
import sys
import threading
import time

from peer_common import Log, publish_ports, wait_for_the_end

IO_TIMEOUT = 10       # seconds any peer socket may wait for its other side
PIPE_IDLE = 60        # seconds a relayed or gateway connection may stay idle
SILENT_HOLD = 30      # seconds the silent relay keeps a connection open
CHECK_KEY = 0x50585744
CHECK_SKEW = 300


def check_value_ok(check, address, now=None):
    """The client sends unix_seconds ^ address ^ CHECK_KEY (all 32-bit, network order)."""
    now = time.time() if now is None else now
    sent_time = check ^ address ^ CHECK_KEY
    return abs(sent_time - int(now)) <= CHECK_SKEW


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise EOFError("peer closed")
        data += chunk
    return data


def recv_text(sock, limit=256):
    data = b""
    while len(data) < limit:
        c = sock.recv(1)
        if not c:
            raise EOFError("peer closed")
        if c == b"\0":
            return data.decode("latin-1")
        data += c
    raise ValueError("text too long")


def recv_line(sock, limit=1024):
    data = b""
    while len(data) < limit:
        c = sock.recv(1)
        if not c:
            break
        data += c
        if c == b"\n":
            break
    return data


def pipe(a, b):
    """Copies both ways until either side closes or nothing moves for PIPE_IDLE seconds."""
    socks = [a, b]
    deadline = time.monotonic() + PIPE_IDLE
    while time.monotonic() < deadline:
        readable, _, _ = select.select(socks, [], [], 0.5)
        for s in readable:
            other = b if s is a else a
            try:
                data = s.recv(65536)
            except OSError:
                return
            if not data:
                return
            other.sendall(data)
            deadline = time.monotonic() + PIPE_IDLE


def echo(sock):
    deadline = time.monotonic() + PIPE_IDLE
    while time.monotonic() < deadline:
        readable, _, _ = select.select([sock], [], [], 0.5)
        if readable:
            data = sock.recv(65536)
            if not data:
                return
            sock.sendall(data)
            deadline = time.monotonic() + PIPE_IDLE


def reply_bytes(code):
    # Version byte 0, as relays in use answer: clients must ignore it.
    return struct.pack(">BBHII", 0, code, 0, 0, 0)


class RelayHandler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        sock.settimeout(IO_TIMEOUT)
        record = {"time": time.time()}
        try:
            head = recv_exact(sock, 12)
            version, command, port, address, check = struct.unpack(">BBHII", head)
            record.update(raw=head.hex(), version=version, command=command, port=port,
                          address=socket.inet_ntoa(head[4:8]),
                          check_ok=check_value_ok(check, address))
            record["user"] = recv_text(sock)
            record["program"] = recv_text(sock)
        except (EOFError, ValueError, OSError) as e:
            record["error"] = str(e)
            self.server.log.write(record)
            return
        ok_request = (version == 8 and command == 1 and record["check_ok"]
                      and record["user"] != "")
        first = address >> 24
        if not ok_request:
            record["answer"] = 92
            self.server.log.write(record)
            sock.sendall(reply_bytes(92))
            return
        if first == 127:
            self.relay(sock, record)
        elif address >> 8 == 0xC00002:  # 192.0.2.0/24
            self.scripted(sock, record, address & 0xFF, port)
        else:
            record["answer"] = 91
            self.server.log.write(record)
            sock.sendall(reply_bytes(91))

    def relay(self, sock, record):
        try:
            target = socket.create_connection((record["address"], record["port"]),
                                              timeout=IO_TIMEOUT)
        except OSError:
            record["answer"] = 91
            self.server.log.write(record)
            sock.sendall(reply_bytes(91))
            return
        record["answer"] = 90
        self.server.log.write(record)
        with target:
            sock.sendall(reply_bytes(90))
            pipe(sock, target)

    def scripted(self, sock, record, code, mode):
        record["answer"] = code
        record["mode"] = mode
        self.server.log.write(record)
        reply = reply_bytes(code)
        if mode == 1:
            sock.sendall(reply)
        elif mode == 2:
            for i in range(len(reply)):
                sock.sendall(reply[i:i + 1])
                time.sleep(0.05)
        elif mode == 3:
            sock.sendall(reply[:5])
            return
        elif mode == 4:
            sock.settimeout(SILENT_HOLD)
            try:
                sock.recv(1)
            except OSError:
                pass
            return
        else:
            return
        if code == 90:
            echo(sock)


class GatewayHandler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        sock.settimeout(IO_TIMEOUT)
        record = {"time": time.time()}
        try:
            sock.sendall(b"220 FTP gateway ready\r\n")
            line = recv_line(sock)
            record["user_line"] = line.decode("latin-1")
            text = line.rstrip(b"\r\n").decode("latin-1")
            name, host = self.parse_user(text)
            if name is None:
                record["answer"] = 530
                self.server.log.write(record)
                sock.sendall(b"530 USER must name user@a.b.c.d\r\n")
                return
            upstream = socket.create_connection((host, self.server.ftp_port), timeout=IO_TIMEOUT)
        except (OSError, ValueError) as e:
            record["error"] = str(e)
            self.server.log.write(record)
            return
        with upstream:
            upstream.settimeout(IO_TIMEOUT)
            greeting = recv_line(upstream)
            record["upstream_greeting"] = greeting.decode("latin-1")
            upstream.sendall(b"USER " + name.encode("latin-1") + b"\r\n")
            record["answer"] = "forwarded"
            record["host"] = host
            record["name"] = name
            self.server.log.write(record)
            # Everything after the login passes through unchanged, the PASS line too; what the
            # client sent is logged for the tests.
            self.pipe_logged(sock, upstream)

    @staticmethod
    def parse_user(text):
        if not text[:5].upper() == "USER ":
            return None, None
        rest = text[5:]
        if "@" not in rest:
            return None, None
        name, host = rest.rsplit("@", 1)
        parts = host.split(".")
        if len(parts) != 4 or not all(p.isdigit() and int(p) < 256 for p in parts):
            return None, None
        if parts[0] != "127":  # loopback only
            return None, None
        return name, host

    def pipe_logged(self, client, upstream):
        socks = [client, upstream]
        deadline = time.monotonic() + PIPE_IDLE
        while time.monotonic() < deadline:
            readable, _, _ = select.select(socks, [], [], 0.5)
            for s in readable:
                other = upstream if s is client else client
                try:
                    data = s.recv(65536)
                except OSError:
                    return
                if not data:
                    return
                if s is client:
                    self.server.log.write({"client_sent": data.decode("latin-1")})
                other.sendall(data)
                deadline = time.monotonic() + PIPE_IDLE


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def start_ftp(root):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import ThreadedFTPServer
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elr")
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "timeout": PIPE_IDLE})
    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.5}, daemon=True).start()
    return server, server.socket.getsockname()[1]


def write_site(root):
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "page.html"), "w", encoding="ascii") as f:
        f.write("<html><head><title>Relayed</title></head>"
                "<body><h1>Fetched through the relay</h1></body></html>\n")
    with open(os.path.join(root, "big.txt"), "w", encoding="ascii") as f:
        for i in range(20000):
            f.write("line %05d\n" % i)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--lifetime", type=float, default=1800)
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    for name in ("ports.json", "relay.log", "gateway.log"):
        try:
            os.remove(os.path.join(args.dir, name))
        except FileNotFoundError:
            pass
    www = os.path.join(args.dir, "www")
    write_site(www)

    relay = Server(("127.0.0.1", 0), RelayHandler)
    relay.log = Log(os.path.join(args.dir, "relay.log"))
    ftp, ftp_port = start_ftp(www)
    gateway = Server(("127.0.0.1", 0), GatewayHandler)
    gateway.log = Log(os.path.join(args.dir, "gateway.log"))
    gateway.ftp_port = ftp_port

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *a):
            pass

    web = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                          functools.partial(Quiet, directory=www))
    for server in (relay, gateway, web):
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2},
                         daemon=True).start()

    ports = {"relay": relay.server_address[1], "gateway": gateway.server_address[1],
             "ftp": ftp_port, "http": web.server_address[1], "www": www}
    publish_ports(args.dir, ports)

    wait_for_the_end(args.lifetime)
    for server in (relay, gateway, web):
        server.shutdown()
    ftp.close_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
