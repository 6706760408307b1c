#!/usr/bin/env python3
"""The README's example: the built-in demo played headless against a garupa-services daemon,
exactly as the README writes it (no pacing option: such runs are real time by default).
Usage: services_demo.py GARUPA GARUPA_SERVICES DEMO_SCRIPT WORKDIR [RUNS]"""
import os
import re
import subprocess
import sys
import tempfile
import time

garupa, daemon_exe, demo, work = sys.argv[1:5]
runs = int(sys.argv[5]) if len(sys.argv) > 5 else 1
os.makedirs(work, exist_ok=True)
work = tempfile.mkdtemp(dir=work)
daemon = subprocess.Popen([daemon_exe, "--listen", "127.0.0.1:0", "--data", os.path.join(work, "data")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
url = None
end = time.time() + 20
while url is None and time.time() < end:
    line = daemon.stdout.readline()
    if not line:
        break
    m = re.search(r"listening on (http://\S+?),", line)
    if m:
        url = m.group(1)
if url is None:
    daemon.kill()
    print("FAILED: the daemon never said where it listens")
    sys.exit(1)

failures = 0
for i in range(runs):
    prefs = os.path.join(work, "demo%d.prefs.json" % i)
    r = subprocess.run([garupa, "--headless", "--services", url, "--script", demo, "--prefs", prefs],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    ok = r.returncode == 0 and "[Script] all expectations held" in r.stdout
    print("run %d: %s" % (i + 1, "ok" if ok else "FAILED (exit %d)" % r.returncode))
    if not ok:
        failures += 1
        print(r.stdout)
daemon.kill()
print("PASSED" if failures == 0 else "FAILED: %d of %d runs" % (failures, runs))
sys.exit(1 if failures else 0)
