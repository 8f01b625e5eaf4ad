#!/usr/bin/python3
"""pxdump_hostile.py PEERS_DIR PXDUMP [--sanitized] -- pxdump against hostile servers.

Runs pxdump on the hostile paths of our HTTP fixture (http_fixture.py) with a settings file of
short limits (a read timeout of 3 seconds, documents of at most 8 MB) and checks, for each: the
exit status, the message on standard error, that the run ended by itself within its time
bound, and that its peak resident memory stayed within a fixed budget. Under the sanitizers
(--sanitized) the memory budget is not checked: their shadow memory and quarantine outweigh
the program's own. Nothing a server sends may reach the terminal as a control character.
Exit status 0 when all holds.
"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

SETTINGS = "[Main]\nDocument_Size_Limit=8\n[Services]\nRead_Timeout=3\n"
# What pxdump itself needs to run (its code, the C++ runtime, the library's tables), and what a
# document may cost per byte of its size limit beyond that. Measured: about 12 MB and 1.6x.
BASE_MB = 40
PER_LIMIT_MB = 3
HARD_LIMIT_SECONDS = 120

CONTROL = re.compile(rb"[\x00-\x08\x0b-\x1f\x7f]|\xc2[\x80-\x9f]")


def run(command):
    """Runs command with no input; returns (status, stdout, stderr, seconds, cpu seconds, peak MB)."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    killer = threading.Timer(HARD_LIMIT_SECONDS, child.kill)
    killer.start()
    out = []
    readers = [threading.Thread(target=lambda s=s: out.append((s, s.read())))
               for s in (child.stdout, child.stderr)]
    for r in readers:
        r.start()
    _, status, usage = os.wait4(child.pid, 0)
    for r in readers:
        r.join()
    killer.cancel()
    child.returncode = os.waitstatus_to_exitcode(status)
    texts = dict(out)
    return (child.returncode, texts[child.stdout], texts[child.stderr], time.monotonic() - start,
            usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0)


def main():
    peers, pxdump = sys.argv[1], sys.argv[2]
    sanitized = "--sanitized" in sys.argv[3:]
    ports = dict(line.strip().split("=", 1) for line in open(os.path.join(peers, "ports.env")))
    base = "http://127.0.0.1:%s" % ports["FIXTURE_PORT"]
    budget = BASE_MB + PER_LIMIT_MB * 8
    # path, exit status, message wanted on standard error, at most seconds, text wanted on
    # standard output (exact, None for any), at most CPU seconds
    cases = [
        ("/loop", 1, "too many redirections", 10, None, None),
        ("/liar?claim=2000000000", 1, "closed unexpectedly", 10, None, None),
        ("/endless-status", 1, "line longer than", 30, None, None),
        ("/endless-header", 1, "header is longer than", 30, None, None),
        ("/endless-body", 1, "larger than 8 MB", 60, None, None),
        ("/endless-body?type=text/plain", 1, "larger than 8 MB", 60, None, None),
        ("/silent?ms=30000", 1, "didn't send its data within the allotted time", 3 + 7, None, None),
        ("/drip?n=5", 0, "", 5 + 7, "abcde\n", 2.0),
        ("/auth-malformed", 1, "asks for a login", 10, None, None),
        ("/raw-headers", 0, "", 10, "Raw headers.\n", None),
    ]
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        ini = os.path.join(tmp, "hostile.ini")
        with open(ini, "w") as f:
            f.write(SETTINGS)
        for path, want_status, want_message, seconds, want_text, cpu in cases:
            status, out, err, took, used, peak = run([pxdump, "-ini", ini, base + path])
            shown = err.decode("latin-1")
            what = "%s: status %d in %.1f s, %.1f s CPU, %.0f MB; said %r" % (
                path, status, took, used, peak, shown[-400:])
            print(what)
            if status != want_status:
                problems.append(what + " (wanted status %d)" % want_status)
            if want_message not in shown:
                problems.append(what + " (wanted %r)" % want_message)
            if took > seconds:
                problems.append(what + " (took longer than %d s)" % seconds)
            if cpu is not None and used > cpu:
                problems.append(what + " (used more than %.1f s of CPU)" % cpu)
            if not sanitized and peak > budget:
                problems.append(what + " (more than %d MB)" % budget)
            if want_text is not None and out.replace(b"\r\n", b"\n").decode("utf-8", "replace").strip() != want_text.strip():
                problems.append(what + " (printed %r, wanted %r)" % (out[:200], want_text))
            if CONTROL.search(err.replace(b"\r", b"").replace(b"\n", b"").replace(b"\t", b"")):
                problems.append(what + " (a control character reached the terminal)")
    for p in problems:
        print("pxdump_hostile: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
