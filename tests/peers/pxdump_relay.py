#!/usr/bin/python3
"""pxdump_relay.py HTTP_PEERS RELAY_PEERS BUILD PXDUMP_EXE PXWARD_DLL WINE_RUN CLOSEBOX_EXE

End to end.

pxdump.exe, with pxward.dll beside it and a settings file that sets Use_PX_Ward, loads a page
of the test nginx under Wine: the shim is bound in place of the platform's socket library and
carries the connection through the relay peer, whose log must show the request for nginx's
port. The same program without the setting reaches nginx directly, leaving the relay's log as
it was. socks32.ini goes to the prefix's Windows folder, where the shim reads it (the CTest
entry holds that file's lock). The shim greets the program with an "INTERNET Relay" box naming
the relay; closebox.exe, running beside it, reads and answers it as a user would. Exit status 0 when all holds; every run has a time limit.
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


def main():
    http_peers, relay_peers, build, pxdump, shim, wine_run, closebox = sys.argv[1:8]
    ports = dict(line.strip().split("=", 1) for line in open(os.path.join(http_peers, "ports.env")))
    with open(os.path.join(relay_peers, "ports.json"), encoding="utf-8") as f:
        relay = json.load(f)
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
            before = len([r for r in relay_records(relay_peers) if r.get("port") == nginx])
            code, out = run([wine_run, exe, "-ini", windows_path(os.path.join(tmp, "ward.ini")), address])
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

    for p in problems:
        print("pxdump_relay: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
