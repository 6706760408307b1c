"""Shared pieces of the multi-process e2e runs: a fresh work folder, processes whose output is
collected (and echoed with their name) on a thread, waits for log lines under one deadline, and a
failure that kills every process."""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time


class Run:
    def __init__(self, work, seconds=100):
        os.makedirs(work, exist_ok=True)
        self.work = tempfile.mkdtemp(dir=work)
        self.deadline = time.time() + seconds
        self.procs = []

    def fail(self, why):
        print("FAILED: " + why)
        self.stop()
        sys.exit(1)

    def stop(self):
        for p in self.procs:
            p.kill()

    def path(self, name):
        return os.path.join(self.work, name)

    def script(self, name, text):
        """Writes a game script into the work folder and returns its path."""
        path = self.path(name + ".txt")
        with open(path, "w") as f:
            f.write(text)
        return path

    def start(self, name, args):
        p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.procs.append(p)
        return Reader(self, name, p)

    def services(self, daemon_exe):
        """Starts a garupa-services daemon on a free loopback port; returns its URL."""
        s = self.start("services", [daemon_exe, "--listen", "127.0.0.1:0", "--data", self.path("data")])
        return s.wait_for(r"listening on (http://\S+?),").group(1)


class Reader:
    """Collects a process's output lines on a thread."""

    def __init__(self, run, name, proc):
        self.run_, self.name, self.proc, self.lines = run, name, proc, []
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            self.lines.append(line)
            print("[%s] %s" % (self.name, line), flush=True)

    def wait_for(self, pattern):
        while time.time() < self.run_.deadline:
            for line in list(self.lines):
                m = re.search(pattern, line)
                if m:
                    return m
            time.sleep(0.05)
        self.run_.fail("%s never logged /%s/" % (self.name, pattern))


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port
