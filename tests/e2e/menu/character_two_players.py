#!/usr/bin/env python3
"""Two game processes on one garupa-services daemon: A hosts, B joins by the lobby code and walks
its character forward; A sees B's character move. Usage: character_two_players.py GARUPA
GARUPA_SERVICES WORKDIR"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

garupa, daemon_exe, work = sys.argv[1], sys.argv[2], sys.argv[3]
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
            if self.proc.poll() is not None and not self.proc.stdout.readable():
                break
            time.sleep(0.05)
        fail("%s never logged /%s/" % (self.name, pattern))


def start(name, args):
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
    procs.append(p)
    return Reader(name, p)


def game(name, script_text, seconds):
    path = os.path.join(work, name + ".txt")
    with open(path, "w") as f:
        f.write(script_text)
    return start(name, [garupa, "--headless", "--realtime", "--services", url, "--script", path,
                        "--prefs", os.path.join(work, name + ".prefs.json"), "--seconds", str(seconds)])


services = start("services", [daemon_exe, "--listen", "127.0.0.1:0", "--data", os.path.join(work, "data")])
url = services.wait_for(r"listening on (http://\S+?),").group(1)

a = game("A", """3.2 wait_log "Cleaned up existing lobbies" 60
3.3 type ServerName "Sala_Andar"
3.3 type PlayerAmount "4"
3.4 click HostButton
3.5 expect_field Player_1 KQCharacterController.IsMoving == true within 30
3.5 expect_field Player_1 Animator.Speed > 0.4 within 30
""", 36)
code = a.wait_for(r"Started as Host\. Lobby: ([A-Z0-9]{6})$").group(1)

b = game("B", """3.2 wait_log "Cleaned up existing lobbies" 60
3.3 type LobbyCode "%s"
3.4 click JoinWithCodeButton
3.5 wait_log "SetupPlayerCamera" 60
3.6 key_down W
""" % code, 36)
b.wait_for(r"Started as Client\. Joined Lobby: Sala_Andar$")
b.wait_for(r"^SetupPlayerCamera$")
a.wait_for(r"Player object spawned for client 1$")
a.wait_for(r"\[Script\] all expectations held")

for p in procs:
    p.kill()
print("PASSED")
