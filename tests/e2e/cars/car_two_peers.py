#!/usr/bin/env python3
"""Two game processes on the car test scene over UDP: the host drives its car (a drift, the siren
on and off, a stop); the client watches it. Usage: car_two_peers.py GARUPA WORKDIR"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

garupa, work = sys.argv[1], sys.argv[2]
os.makedirs(work, exist_ok=True)
work = tempfile.mkdtemp(dir=work)
deadline = time.time() + 100
procs = []


def fail(why):
    print("FAILED: " + why)
    for p in procs:
        p.kill()
    sys.exit(1)


class Reader:
    """Collects a process's output lines on a thread."""

    def __init__(self, name, proc):
        self.name, self.proc, self.lines = name, proc, []
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            self.lines.append(line)
            print("[%s] %s" % (self.name, line), flush=True)

    def wait_for(self, pattern):
        while time.time() < deadline:
            for line in list(self.lines):
                m = re.search(pattern, line)
                if m:
                    return m
            time.sleep(0.05)
        fail("%s never logged /%s/" % (self.name, pattern))


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def game(name, role, script_text):
    path = os.path.join(work, name + ".txt")
    with open(path, "w") as f:
        f.write(script_text)
    args = [garupa, "--headless", "--realtime", "--scene", "car_test", role, "127.0.0.1:%d" % port,
            "--script", path, "--prefs", os.path.join(work, name + ".prefs.json")]
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
    procs.append(p)
    return Reader(name, p)


port = free_udp_port()
host = game("host", "--host", """0.1 expect_log [Car] Spawned Car for the local client
3.0 key_down W
6.5 key_down D
6.5 key_down Space
8.0 key_up Space
8.0 key_up D
8.0 key_up W
8.5 key_tap G
11.0 key_tap G
11.5 key_down S
12.5 key_up S
12.5 key_down Space
15.0 key_up Space
21.0 quit
""")
host.wait_for(r"\[Network\] Host started")
client = game("client", "--join", "20.5 quit\n")

client.wait_for(r"\[Car\] Remote car moved")
client.wait_for(r"\[Car\] Remote car skidded")
client.wait_for(r"\[Car\] Remote siren on")
client.wait_for(r"\[Car\] Remote siren off")
remote = client.wait_for(r"\[Car\] Remote car at rest at \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\)")
local = host.wait_for(r"\[Car\] Local car at rest at \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\)")
for p in procs:
    try:
        p.wait(timeout=max(1, deadline - time.time()))
    except subprocess.TimeoutExpired:
        fail("a game did not quit")
gap = sum((float(a) - float(b)) ** 2 for a, b in zip(remote.groups(), local.groups())) ** 0.5
if gap > 0.05:
    fail("the client's copy rests %.3f m from the host's car" % gap)
for reader in (host, client):
    for bad in ("[Network] Dropped", "Refused", "Non-finite"):
        if any(bad in line for line in reader.lines):
            fail("%s logged %s" % (reader.name, bad))
    if reader.proc.returncode != 0:
        fail("%s exited with %d" % (reader.name, reader.proc.returncode))
print("PASSED")
