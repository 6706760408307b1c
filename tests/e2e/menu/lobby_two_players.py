#!/usr/bin/env python3
"""Three game processes on one garupa-services daemon: A hosts, B joins by the lobby code read
from A's log, C refreshes the lobby list. Usage: lobby_two_players.py GARUPA GARUPA_SERVICES WORKDIR"""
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
3.3 type ServerName "Sala_E2E"
3.3 type PlayerAmount "4"
3.4 click HostButton
""", 40)
code = a.wait_for(r"Started as Host\. Lobby: ([A-Z0-9]{6})$").group(1)

b = game("B", """3.2 wait_log "Cleaned up existing lobbies" 60
3.3 type LobbyCode "%s"
3.4 click JoinWithCodeButton
""" % code.lower(), 30)
b.wait_for(r"Started as Client\. Joined Lobby: Sala_E2E$")
b.wait_for(r"Player object spawned for client 1 \(local\)")
b.wait_for(r"Player object spawned for client 0$")
a.wait_for(r"Player object spawned for client 1$")

c = game("C", """3.2 wait_log "Cleaned up existing lobbies" 60
3.3 click RefreshButton
""", 8)
c.wait_for(r"Refreshed lobbies: 1 found")
c.wait_for(r"Lobby row: Sala_E2E 2/4$")

run.stop()
print("PASSED")
