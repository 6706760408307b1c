#!/usr/bin/env python3
"""Two game processes on the bike test scene over UDP: the host rides its bike (throttle, a turn,
a wheelie, a stop); the client watches it move, lean and wheelie and sees it rest where the host
left it. Usage: bike_two_peers.py GARUPA WORKDIR"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Run, free_udp_port  # noqa: E402

garupa = sys.argv[1]
run = Run(sys.argv[2])


def game(name, role, script_text):
    return run.start(name, [garupa, "--headless", "--realtime", "--scene", "bike_test", role,
                            "127.0.0.1:%d" % port, "--script", run.script(name, script_text),
                            "--prefs", run.path(name + ".prefs.json")])


port = free_udp_port()
# Times after the client connected: throttle, a right turn, a held wheelie, brakes, rest.
host = game("host", "--host", """0.1 expect_log [Bike] Spawned Bike for the local client
0.2 wait_log "[Network] Client 1 connected" 30
1.0 key_down W
3.0 key_down D
4.5 key_up D
5.0 key_down LeftShift
6.5 key_up LeftShift
7.0 key_up W
7.0 key_down S
9.0 key_up S
13.0 wait_log "[Bike] Local bike at rest at" 20
17.0 quit
""")
host.wait_for(r"\[Network\] Host started")
client = game("client", "--join", "0.1 wait_log \"[Bike] Remote bike at rest at\" 40\n1.0 quit\n")

client.wait_for(r"\[Bike\] Remote bike moved")
client.wait_for(r"\[Bike\] Remote bike leaned")
client.wait_for(r"\[Bike\] Remote bike wheelied")
remote = client.wait_for(r"\[Bike\] Remote bike at rest at \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\)")
local = host.wait_for(r"\[Bike\] Local bike at rest at \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\)")
for p in run.procs:
    try:
        p.wait(timeout=max(1, run.deadline - time.time()))
    except subprocess.TimeoutExpired:
        run.fail("a game did not quit")
gap = sum((float(a) - float(b)) ** 2 for a, b in zip(remote.groups(), local.groups())) ** 0.5
if gap > 0.05:
    run.fail("the client's copy rests %.3f m from the host's bike" % gap)
for reader in (host, client):
    for bad in ("[Network] Dropped", "Refused", "Non-finite"):
        if any(bad in line for line in reader.lines):
            run.fail("%s logged %s" % (reader.name, bad))
    if reader.proc.returncode != 0:
        run.fail("%s exited with %d" % (reader.name, reader.proc.returncode))
print("PASSED")
