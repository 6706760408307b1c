#!/usr/bin/env python3
"""A dedicated server stops cleanly on SIGINT and on SIGTERM: it logs the port it really bound,
tells its connected client, logs "Dedicated server stopped" and exits 0.
Usage: server_signals.py GARUPA NET_PROBE WORKDIR"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

garupa, probe_exe, work = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(work, exist_ok=True)
work = tempfile.mkdtemp(dir=work)
procs = []


def fail(why):
    print("FAILED: " + why)
    for p in procs:
        p.kill()
    sys.exit(1)


class Reader:
    def __init__(self, name, args):
        self.name, self.lines = name, []
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        procs.append(self.proc)
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))
            print("[%s] %s" % (self.name, line.rstrip("\n")), flush=True)

    def wait_for(self, pattern, seconds):
        end = time.time() + seconds
        while time.time() < end:
            for line in list(self.lines):
                m = re.search(pattern, line)
                if m:
                    return m
            time.sleep(0.02)
        fail("%s never logged /%s/ within %g s" % (self.name, pattern, seconds))


for sig in (signal.SIGINT, signal.SIGTERM):
    name = sig.name
    server = Reader("server " + name, [garupa, "--server", "--listen", "127.0.0.1:0",
                                       "--prefs", os.path.join(work, name + ".prefs.json")])
    port = server.wait_for(r"Dedicated server listening on 127\.0\.0\.1:(\d+)$", 20).group(1)
    if port == "0":
        fail("the log names port 0, not the port bound")
    server.wait_for(r"\[Network\] Server started on 127\.0\.0\.1:%s$" % port, 1)
    probe = Reader("probe " + name, [probe_exe, "127.0.0.1", port])
    probe.wait_for(r"^PROBE approved$", 15)
    server.proc.send_signal(sig)
    try:
        rc = server.proc.wait(10)
    except subprocess.TimeoutExpired:
        fail("the server did not stop on " + name)
    if rc != 0:
        fail("the server exited with %d on %s" % (rc, name))
    time.sleep(0.1)  # the reader thread takes the last lines
    server.wait_for(r"Dedicated server stopped$", 1)
    # ENet notices a silent peer only after many seconds: a quick notice means it was told.
    told = float(probe.wait_for(r"^PROBE told after ([0-9.e-]+) s$", 5).group(1))
    if told > 3:
        fail("the client learnt of the stop only by timeout (%.1f s)" % told)
    probe.proc.wait(5)

print("PASSED")
