#!/usr/bin/python3
"""pxdump_auth.py PXDUMP PEERS_DIR -- pxdump asks for credentials on a real terminal.

Runs `pxdump` on the protected page of the test nginx inside a pseudo-terminal, answers the
user-name prompt and the password prompt as a user would, and checks what the terminal
showed: the prompt names the realm and the host, the password never appears, and the page's
text is printed. Exit status 0 when all holds. Every wait is bounded; the child is killed on
any way out.
"""
import os
import pty
import select
import signal
import sys
import time

PASSWORD = b"open sesame"


def read_until(fd, wanted, seen, timeout=15.0):
    deadline = time.monotonic() + timeout
    while wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("waited for %r, terminal showed %r" % (wanted, seen))
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            chunk = b""
        if not chunk:
            raise EOFError("pxdump ended; terminal showed %r" % seen)
        seen += chunk
    return seen


def read_rest(fd, seen, timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    return seen


def main():
    pxdump, peers = sys.argv[1], sys.argv[2]
    ports = dict(line.strip().split("=", 1) for line in open(os.path.join(peers, "ports.env")))
    url = "http://127.0.0.1:%s/protected/index.html" % ports["NGINX_PORT"]
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(pxdump, [pxdump, url])
    seen = b""
    try:
        seen = read_until(fd, b"Enter username for", seen)
        seen = read_until(fd, b": ", seen)
        os.write(fd, b"alice\n")
        seen = read_until(fd, b"Password: ", seen)
        # Typed only once the terminal's echo is off, as a user would after the prompt.
        time.sleep(0.2)
        os.write(fd, PASSWORD + b"\n")
        seen = read_rest(fd, seen)
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
    text = seen.decode("latin-1")
    problems = []
    if "Document is protected. Enter username for Vorlan Test Realm at 127.0.0.1" not in text:
        problems.append("no prompt naming the realm and the host")
    if PASSWORD.decode() in text:
        problems.append("the password was shown")
    if "Secret index." not in text:
        problems.append("the protected page was not printed")
    if problems:
        print("pxdump_auth: " + "; ".join(problems))
        print(text)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
