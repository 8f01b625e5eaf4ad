"""peer_common.py -- what our test servers (relay_peers.py, ftp_fixture.py) share: a log of JSON
lines written from many threads, the ports file the start scripts wait for, and the wait for
the end of a server's life (its lifetime, or SIGTERM or SIGINT).
"""
import json
import os
import signal
import threading


class Log:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, record):
        with self.lock, open(self.path, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")


def publish_ports(folder, ports):
    """Writes folder/ports.json at once, so that whoever waits for it never reads half of it."""
    tmp = os.path.join(folder, "ports.json.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(ports, f)
    os.replace(tmp, os.path.join(folder, "ports.json"))


def wait_for_the_end(lifetime):
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: stop.set())
    signal.signal(signal.SIGINT, lambda *a: stop.set())
    stop.wait(lifetime)
