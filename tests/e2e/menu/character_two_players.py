#!/usr/bin/env python3
"""Two game processes on one garupa-services daemon: A hosts, B joins by the lobby code and walks
its character forward; A sees B's character move. Usage: character_two_players.py GARUPA
GARUPA_SERVICES WORKDIR"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Run  # noqa: E402

garupa, daemon_exe = sys.argv[1], sys.argv[2]
run = Run(sys.argv[3])
url = run.services(daemon_exe)


def game(name, script_text, seconds):
    return run.start(name, [garupa, "--headless", "--realtime", "--services", url, "--script",
                            run.script(name, script_text), "--prefs", run.path(name + ".prefs.json"),
                            "--seconds", str(seconds)])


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

run.stop()
print("PASSED")
