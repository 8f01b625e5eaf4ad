#!/usr/bin/python3
"""ftp_fixture.py --dir DIR --site SITE [--lifetime SECONDS] -- the FTP client's own test server.

pyftpdlib (Debian's python3-pyftpdlib) with what vsftpd does not do on demand: a greeting of
three lines, 421 in the middle of a session, an account asked for after the password, and
replies no sound server sends. Every behaviour is chosen by the user name, so tests never
disturb each other:

  anonymous            SITE/anon, read only
  alice / wonderland   SITE/home
  acct / pw            PASS is answered 332; "ACCT noaccount" then logs in
  drop421 / x          the second PASV of a session gets 421 and the session ends
  drop / x             the second PASV of a session ends the session without a reply
  always421 / x        every PASV gets 421 and the session ends
  pasv-range / x       PASV names a port byte of 256
  pasv-zero / x        PASV names port 0
  pasv-short / x       PASV gives five numbers
  pasv-elsewhere / x   PASV names 10.9.8.7 with the real port (clients must ignore the address)
  byte255 / x          the login reply carries bytes of value 255
  long-reply / x       the login reply has lines of 1000 characters
  slow-login / x       PASS is answered after 20 s
  slow / x             data connections send 32 KB a second
  fail226 / x          the reply after a transfer is 451 instead of 226
(the quirk users see SITE/anon).

Also listening, never answering: a "black hole" port whose accept queue is full, so that a
connect to it waits (for the cancel tests).

Every command line received is written to DIR/commands.log as a JSON line {"session": N,
"line": TEXT} (a session is one control connection, numbered from 1), PASS lines as sent. The
ports go to DIR/ports.json once all listen. The process ends after --lifetime seconds or on
SIGTERM. Loopback only.
"""
import argparse
import asynchat
import itertools
import logging
import os
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import ThreadedFTPServer

from peer_common import Log, publish_ports, wait_for_the_end

QUIRKS = ("drop421", "drop", "always421", "pasv-range", "pasv-zero", "pasv-short",
          "pasv-elsewhere", "byte255", "long-reply", "slow-login", "slow",
          "fail226")
IDLE_TIMEOUT = 120


class SlowDTP(ThrottledDTPHandler):
    write_limit = 32 * 1024


class Handler(FTPHandler):
    sessions = itertools.count(1)
    commands = None
    proto_cmds = dict(FTPHandler.proto_cmds)
    proto_cmds["ACCT"] = dict(perm=None, auth=False, arg=True, help="Syntax: ACCT <SP> account.")
    timeout = IDLE_TIMEOUT

    def raw(self, data):
        asynchat.async_chat.push(self, data)

    def handle(self):
        self.session = next(Handler.sessions)
        self.pasv_count = 0
        self.pending_account = None
        self.on_connect()
        self.raw(b"220-Vorlan's FTP fixture.\r\n"
                 b"220-The greeting has three lines and is read to its end.\r\n"
                 b"220 Ready.\r\n")

    def pre_process_command(self, line, cmd, arg):
        Handler.commands.write({"session": self.session, "line": line})
        return super().pre_process_command(line, cmd, arg)

    def respond(self, resp, logfun=logging.debug):
        who = self.username
        if resp.startswith("230") and who == "byte255":
            self.raw(b"230-Welcome \xff\xff to the fixture.\r\n230 Logged in \xff.\r\n")
            return
        if resp.startswith("230") and who == "long-reply":
            self.raw(b"230-" + b"x" * 1000 + b"\r\n230 " + b"y" * 1000 + b"\r\n")
            return
        if resp.startswith("226") and who == "fail226":
            resp = "451 Transfer not completed."
        if resp.startswith("227") and who == "pasv-elsewhere":
            numbers = resp[resp.index("(") + 1:resp.index(")")].split(",")
            resp = "227 Entering passive mode (10,9,8,7,%s,%s)." % (numbers[4], numbers[5])
        super().respond(resp, logfun)

    def ftp_PASS(self, line):
        if self.username == "slow-login":
            self.ioloop.call_later(20, lambda: self._closed or FTPHandler.ftp_PASS(self, line))
            return
        if self.username == "acct" and not self.authenticated:
            try:
                self.authorizer.validate_authentication(self.username, line, self)
            except Exception:
                self.respond("530 Authentication failed.")
                return
            self.pending_account = line
            self.respond("332 Need account for login.")
            return
        super().ftp_PASS(line)

    def ftp_ACCT(self, line):
        if self.pending_account is None:
            self.respond("503 Login with USER and PASS first.")
        elif line != "noaccount":
            self.respond("530 Unknown account.")
        else:
            password, self.pending_account = self.pending_account, None
            FTPHandler.ftp_PASS(self, password)

    def ftp_PASV(self, line):
        self.pasv_count += 1
        who = self.username
        if who == "always421" or (who == "drop421" and self.pasv_count == 2):
            self.raw(b"421 Service not available, closing control connection.\r\n")
            self.close_when_done()
            return
        if who == "drop" and self.pasv_count == 2:
            self.close()
            return
        if who == "pasv-range":
            self.respond("227 Entering passive mode (127,0,0,1,256,1).")
            return
        if who == "pasv-zero":
            self.respond("227 Entering passive mode (127,0,0,1,0,0).")
            return
        if who == "pasv-short":
            self.respond("227 Entering passive mode (127,0,0,1,4).")
            return
        if who == "slow":
            self.dtp_handler = SlowDTP
        super().ftp_PASV(line)


def black_hole():
    """A listening socket whose accept queue is full: further connects wait."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    port = listener.getsockname()[1]
    fillers = []
    for _ in range(3):
        c = socket.socket()
        c.setblocking(False)
        try:
            c.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        fillers.append(c)
    return listener, fillers, port


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--lifetime", type=float, default=3600)
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    for name in ("ports.json", "commands.log"):
        try:
            os.remove(os.path.join(args.dir, name))
        except FileNotFoundError:
            pass
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

    authorizer = DummyAuthorizer()
    anon, home = os.path.join(args.site, "anon"), os.path.join(args.site, "home")
    authorizer.add_anonymous(anon, perm="elr")
    authorizer.add_user("alice", "wonderland", home, perm="elr")
    authorizer.add_user("acct", "pw", home, perm="elr")
    for name in QUIRKS:
        authorizer.add_user(name, "x", anon, perm="elr")
    Handler.authorizer = authorizer
    Handler.commands = Log(os.path.join(args.dir, "commands.log"))
    server = ThreadedFTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.5}, daemon=True).start()
    hole, fillers, hole_port = black_hole()

    ports = {"fixture": server.socket.getsockname()[1], "black_hole": hole_port}
    publish_ports(args.dir, ports)

    wait_for_the_end(args.lifetime)
    server.close_all()
    for s in fillers + [hole]:
        s.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
