#!/usr/bin/env python3
"""Two game processes on the car test scene over UDP: the host drives its car (a drift, the siren
on and off, a stop); the client watches it. Usage: car_two_peers.py GARUPA WORKDIR"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Run, free_udp_port  # noqa: E402

garupa = sys.argv[1]
run = Run(sys.argv[2])


def game(name, role, script_text):
    return run.start(name, [garupa, "--headless", "--realtime", "--scene", "car_test", role,
                            "127.0.0.1:%d" % port, "--script", run.script(name, script_text),
                            "--prefs", run.path(name + ".prefs.json")])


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
for p in run.procs:
    try:
        p.wait(timeout=max(1, run.deadline - time.time()))
    except subprocess.TimeoutExpired:
        run.fail("a game did not quit")
gap = sum((float(a) - float(b)) ** 2 for a, b in zip(remote.groups(), local.groups())) ** 0.5
if gap > 0.05:
    run.fail("the client's copy rests %.3f m from the host's car" % gap)
for reader in (host, client):
    for bad in ("[Network] Dropped", "Refused", "Non-finite"):
        if any(bad in line for line in reader.lines):
            run.fail("%s logged %s" % (reader.name, bad))
    if reader.proc.returncode != 0:
        run.fail("%s exited with %d" % (reader.name, reader.proc.returncode))
print("PASSED")
