#!/usr/bin/python3
"""tls_fixture.py --ports FILE --cert PEM --key KEY [--lifetime SECONDS] -- hostile secure servers.

The secure servers no package is, each on a free loopback port named in FILE (NAME=PORT lines,
written once all listen):
  TLS_MIDSHAKE_PORT  reads the client's hello, sends the start of a handshake record, closes
  TLS_GARBAGE_PORT   reads the client's hello, answers in plain HTTP as a misconfigured server
  TLS_SILENT_PORT    reads the client's hello and never answers (until the client goes)
  TLS_OLD_PORT       a real TLS server that speaks nothing newer than TLS 1.1
Every socket has a timeout, every loop is bounded, and the process ends by itself after
--lifetime seconds.
"""
import argparse
import socket
import ssl
import threading
import time

IO_TIMEOUT = 10
SILENT_MOST = 120


def read_hello(conn):
    conn.settimeout(IO_TIMEOUT)
    try:
        return conn.recv(16384)
    except OSError:
        return b""


def midshake(conn):
    if read_hello(conn):
        # A handshake record announcing 128 bytes, of which 20 come.
        conn.sendall(b"\x16\x03\x03\x00\x80" + b"\x02" + b"\x00" * 19)


def garbage(conn):
    if read_hello(conn):
        conn.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\n"
                     b"Content-Length: 20\r\n\r\n<p>Plain HTTP.</p>\n")


def silent(conn):
    read_hello(conn)
    conn.settimeout(1)
    end = time.monotonic() + SILENT_MOST
    while time.monotonic() < end:
        try:
            if not conn.recv(4096):
                return
        except socket.timeout:
            continue
        except OSError:
            return


def make_old(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    context.set_ciphers("DEFAULT:@SECLEVEL=0")
    context.minimum_version = ssl.TLSVersion.TLSv1
    context.maximum_version = ssl.TLSVersion.TLSv1_1

    def old(conn):
        conn.settimeout(IO_TIMEOUT)
        try:
            with context.wrap_socket(conn, server_side=True) as tls:
                tls.recv(4096)
        except (OSError, ssl.SSLError):
            pass
    return old


def serve(listener, handler):
    while True:
        conn, _ = listener.accept()

        def run(c=conn):
            try:
                handler(c)
            except OSError:
                pass
            finally:
                c.close()
        threading.Thread(target=run, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ports", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--lifetime", type=float, default=3600)
    args = parser.parse_args()
    handlers = [("TLS_MIDSHAKE_PORT", midshake), ("TLS_GARBAGE_PORT", garbage),
                ("TLS_SILENT_PORT", silent), ("TLS_OLD_PORT", make_old(args.cert, args.key))]
    lines = []
    for name, handler in handlers:
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        lines.append("%s=%d\n" % (name, listener.getsockname()[1]))
        threading.Thread(target=serve, args=(listener, handler), daemon=True).start()
    with open(args.ports + ".tmp", "w") as f:
        f.writelines(lines)
    import os
    os.rename(args.ports + ".tmp", args.ports)
    time.sleep(args.lifetime)


if __name__ == "__main__":
    main()
