#!/usr/bin/env python3
"""Three game processes on one garupa-services daemon talk to each other. A, B and C save their
names in the menus; A hosts, B and C join by the lobby code. Every panel lists every name, B's
chat line and C's masked one reach every chat panel, A sees B's name plate, B crosses its arms
and A and C see it. C, in a window under Xvfb, takes a screenshot (the lobby panel's and the name
plate's text colours are found in it) and quits; A and B then see C leave the lobby panel.
Usage: chat_three_players.py GARUPA GARUPA_SERVICES PNGCHECK WORKDIR"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Run  # noqa: E402

garupa, daemon_exe, pngcheck = sys.argv[1], sys.argv[2], sys.argv[3]
run = Run(sys.argv[4], seconds=140)
url = run.services(daemon_exe)
xvfb = shutil.which("xvfb-run")
if not xvfb:
    run.fail("xvfb-run is missing: C's screenshot cannot be taken (install xvfb)")

# Colours of the lobby panel's entries and of the name plates (content/templates).
PANEL_RGB = ("0", "255", "120")
PLATE_RGB = ("0", "219", "255")


def game(name, script_text, windowed=False):
    args = [garupa, "--realtime", "--services", url, "--script", run.script(name, script_text),
            "--prefs", run.path(name + ".prefs.json"), "--seconds", "130"]
    if windowed:
        args = [xvfb, "-a", "-s", "-screen 0 1280x720x24"] + args
    else:
        args.insert(1, "--headless")
    return run.start(name, args)


def save_name(name):
    return """3.2 wait_log "Cleaned up existing lobbies" 60
3.3 type NomeJogador "%s"
3.4 click SalvarNome
3.5 expect_log "? Nome salvo: %s"
""" % (name, name)


def listed(me):
    return """0.1 wait_log "[PlayerListUI] Nome enviado para o lobby: %s" 60
0.2 expect_text PlayerListPanel "Ana" within 30
0.2 expect_text PlayerListPanel "Bia" within 30
0.2 expect_text PlayerListPanel "Cau" within 30
0.2 expect_text ChatHUD "Bia: oi pessoal" within 30
0.2 expect_text ChatHUD "Cau: que ***** é essa" within 30
""" % me


def after(lines, seconds):
    """Moves every step of a script by `seconds`."""
    out = []
    for line in lines.strip().splitlines():
        t, rest = line.split(" ", 1)
        out.append("%.2f %s" % (float(t) + seconds, rest))
    return "\n".join(out) + "\n"


a = game("A", save_name("Ana") + """3.6 type ServerName "Sala_Chat"
3.6 type PlayerAmount "4"
3.7 click HostButton
3.8 wait_log "Player object spawned for client 2" 90
""" + after(listed("Ana"), 3.8) + """4.0 expect_text Player_1 "Bia" within 30
4.5 expect_field Player_1 QM_EmoteIKPass_Hybrid_NetFix_OwnerUI.currentLocal == 1 within 30
4.6 wait_log "[Network] Client 2 disconnected" 90
4.7 expect_no_text PlayerListPanel "Cau" within 5
""")
code = a.wait_for(r"Started as Host\. Lobby: ([A-Z0-9]{6})$").group(1)

b = game("B", save_name("Bia") + """3.6 type LobbyCode "%s"
3.7 click JoinWithCodeButton
3.8 wait_log "[QM_EmoteIKPass] Botões conectados ao owner." 60
3.9 wait_log "Player object spawned for client 2" 90
4.0 submit ChatInput "oi pessoal"
""" % code + after(listed("Bia"), 4.0) + """7.0 click EmoteCross
12.0 expect_no_text PlayerListPanel "Cau" within 60
""")
b.wait_for(r"Started as Client\. Joined Lobby: Sala_Chat$")

shot = run.path("chat.png")
c = game("C", save_name("Cau") + """3.6 type LobbyCode "%s"
3.7 click JoinWithCodeButton
3.8 wait_log "[PlayerListUI] Nome enviado para o lobby: Cau" 60
5.0 submit ChatInput "que porra é essa"
""" % code + after(listed("Cau"), 5.0) + """9.0 expect_field Player_1 QM_EmoteIKPass_Hybrid_NetFix_OwnerUI.currentLocal == 1 within 30
15.0 screenshot "%s"
16.0 quit
""" % shot, windowed=True)
c.wait_for(r"Started as Client\. Joined Lobby: Sala_Chat$")

for p in (c, b, a):
    p.wait_for(r"\[Script\] all expectations held")

for rgb in (PANEL_RGB, PLATE_RGB):
    check = subprocess.run([pngcheck, shot, "1280", "720", "--find-anywhere", *rgb], capture_output=True, text=True)
    print(check.stdout + check.stderr, end="")
    if check.returncode != 0:
        run.fail("the screenshot lacks the colour %s" % " ".join(rgb))

run.stop()
print("PASSED")
