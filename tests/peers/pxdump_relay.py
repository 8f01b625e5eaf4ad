#!/usr/bin/python3
"""pxdump_relay.py [--ftp] HTTP_PEERS RELAY_PEERS BUILD PXDUMP_EXE PXWARD_DLL WINE_RUN CLOSEBOX_EXE

End to end.

pxdump.exe, with pxward.dll beside it and a settings file that sets Use_PX_Ward, loads a page
of the test nginx under Wine: the shim is bound in place of the platform's socket library and
carries the connection through the relay peer, whose log must show the request for nginx's
port. The same program without the setting reaches nginx directly, leaving the relay's log as
it was. socks32.ini goes to the prefix's Windows folder, where the shim reads it (the CTest
entry holds that file's lock). The shim greets the program with an "INTERNET Relay" box naming
the relay; closebox.exe, running beside it, reads and answers it as a user would. Exit status 0 when all holds; every run has a time limit.

With --ftp, pxdump.exe loads ftp://127.0.0.1/page.html through the shim instead: the control
connection (port 21) goes to the FTP gateway peer, which must see the client's first command
rewritten to "USER anonymous@127.0.0.1" and then the retrieval; the data connection goes
through the relay, whose log must show the request for the FTP server's passive port.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile


def run(command, timeout=120):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)
    return done.returncode, done.stdout.decode("latin-1")


def relay_records(peers):
    try:
        with open(os.path.join(peers, "relay.log"), encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def wine_prefix(build):
    with open(os.path.join(build, "wine", "session"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("export WINEPREFIX="):
                return line.split("=", 1)[1].strip().strip("'")
    raise SystemExit("pxdump_relay: no Wine prefix in the session of " + build)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def gateway_records(peers):
    try:
        with open(os.path.join(peers, "gateway.log"), encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def through_gateway(run_ward, relay_peers, relay):
    """The FTP load through the shim; the problems found."""
    problems = []
    before_gateway = len(gateway_records(relay_peers))
    before_relay = len(relay_records(relay_peers))
    code, out = run_ward("ftp://127.0.0.1/page.html")
    if code != 0 or "Fetched through the relay" not in out:
        problems.append("ftp through the gateway: status %d, printed %r" % (code, out[:300]))
    records = gateway_records(relay_peers)[before_gateway:]
    logins = [r for r in records if "user_line" in r]
    sent = "".join(r.get("client_sent", "") for r in records)
    if len(logins) != 1 or logins[0].get("user_line") != "USER anonymous@127.0.0.1\r\n" or \
            logins[0].get("answer") != "forwarded":
        problems.append("the gateway saw the logins %r" % logins)
    if "PASV\r\n" not in sent or "RETR /page.html\r\n" not in sent:
        problems.append("the gateway passed on %r" % sent)
    data = [r for r in relay_records(relay_peers)[before_relay:] if r.get("port") != relay["http"]]
    if len(data) != 1 or data[0].get("answer") != 90 or data[0].get("address") != "127.0.0.1":
        problems.append("the relay carried the data connections %r" % data)
    return problems


def main():
    ftp = sys.argv[1:2] == ["--ftp"]
    args = sys.argv[2:] if ftp else sys.argv[1:]
    http_peers, relay_peers, build, pxdump, shim, wine_run, closebox = args[0:7]
    with open(os.path.join(relay_peers, "ports.json"), encoding="utf-8") as f:
        relay = json.load(f)
    if not ftp:
        ports = dict(line.strip().split("=", 1) for line in open(os.path.join(http_peers, "ports.env")))
        nginx = int(ports["NGINX_PORT"])
        address = "http://127.0.0.1:%d/page.html" % nginx
    problems = []

    ini = os.path.join(wine_prefix(build), "drive_c", "windows", "socks32.ini")
    with open(ini, "w", newline="") as f:
        f.write("[Debug]\r\nFlag=0\r\n[SocksServer]\r\nHost=127.0.0.1\r\nPort=%d\r\n"
                "[FTPServer]\r\nHost=127.0.0.1\r\nPort=%d\r\n" % (relay["relay"], relay["gateway"]))
    try:
        with tempfile.TemporaryDirectory(dir=build) as tmp:
            exe = os.path.join(tmp, "pxdump.exe")
            shutil.copyfile(pxdump, exe)
            shutil.copyfile(shim, os.path.join(tmp, "pxward.dll"))
            for name, ward in (("ward.ini", "yes"), ("direct.ini", "no")):
                with open(os.path.join(tmp, name), "w", newline="") as f:
                    f.write("[Services]\r\nUse_PX_Ward=%s\r\n" % ward)

            stop, boxes = os.path.join(tmp, "stop"), os.path.join(tmp, "boxes.txt")
            closer = subprocess.Popen([wine_run, closebox, "INTERNET Relay", windows_path(stop),
                                       windows_path(boxes)], stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            ward = os.path.join(tmp, "ward.ini")
            run_ward = lambda target: run([wine_run, exe, "-ini", windows_path(ward), target])
            if ftp:
                problems += through_gateway(run_ward, relay_peers, relay)
                open(stop, "w").close()
                closer.wait(timeout=60)
                return report(problems)
            before = len([r for r in relay_records(relay_peers) if r.get("port") == nginx])
            code, out = run_ward(address)
            if code != 0 or "The page." not in out:
                problems.append("through the relay: status %d, printed %r" % (code, out[:300]))
            through = [r for r in relay_records(relay_peers) if r.get("port") == nginx]
            if len(through) != before + 1:
                problems.append("the relay logged %d requests for nginx's port, wanted %d"
                                % (len(through), before + 1))
            elif through[-1].get("address") != "127.0.0.1" or through[-1].get("user", "") == "":
                problems.append("the relay request was %r" % through[-1])

            open(stop, "w").close()
            closer.wait(timeout=60)
            shown = open(boxes, encoding="latin-1").read() if os.path.exists(boxes) else ""
            if "Using relay 127.0.0.1 for Internet services" not in shown:
                problems.append("the shim's greeting box was not seen: %r" % shown)

            code, out = run([wine_run, exe, "-ini", windows_path(os.path.join(tmp, "direct.ini")), address])
            if code != 0 or "The page." not in out:
                problems.append("direct: status %d, printed %r" % (code, out[:300]))
            after = [r for r in relay_records(relay_peers) if r.get("port") == nginx]
            if len(after) != len(through):
                problems.append("without Use_PX_Ward the load went through the relay")
    finally:
        os.remove(ini)

    return report(problems)


def report(problems):
    for p in problems:
        print("pxdump_relay: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
