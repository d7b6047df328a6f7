"""Shared by scripts/bench-forward and scripts/forward-reliability: the SMS simulator on 127.0.0.1, a settings
file for it, and quillmote-tool send."""
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(ROOT, "build", "bin", "quillmote-tool")
SIMULATOR = os.path.join(ROOT, "tests", "servers", "sms_sim.py")
SCRIPT_NAME = "SMS Local Simulator Logon Script.txt"


class Simulator:
    """sms_sim.py on a free port, writing its provider script and its message log into a temporary folder.
    It stops when this object is closed, and by itself after `lifetime` seconds at the latest."""

    def __init__(self, lifetime=1800):
        self.folder = tempfile.mkdtemp(prefix="quillmote_forward_")
        self.log = os.path.join(self.folder, "messages.jsonl")
        self.process = subprocess.Popen(
            [sys.executable, SIMULATOR, "--port", "0", "--write-script", self.folder, "--log", self.log,
             "--stop-on-eof", "--lifetime", str(lifetime)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        ready = self.process.stdout.readline().split()
        if len(ready) != 3 or ready[0] != "READY":
            self.close()
            raise RuntimeError("the simulator did not start")
        self.port = int(ready[1])
        self.script = os.path.join(self.folder, SCRIPT_NAME)
        # Its request lines are not needed; keep the pipe from filling up.
        self.drain = subprocess.Popen(["cat"], stdin=self.process.stdout, stdout=subprocess.DEVNULL)

    def messages(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as log:
            return [json.loads(line) for line in log if line.strip()]

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if getattr(self, "drain", None):
            self.drain.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def write_settings(folder, user, password, destination):
    """A settings file with the three logon values, quoted as the settings store reads them."""
    def quoted(value):
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
    path = os.path.join(folder, "Quillmote.ini")
    with open(path, "w", encoding="utf-8") as ini:
        ini.write("[Configuration]\n")
        ini.write(f"UserName={quoted(user)}\nPassword={quoted(password)}\nDestination={quoted(destination)}\n")
    os.chmod(path, 0o600)
    return path


TIMING = re.compile(r"^timing (.*)$")


def send(script, settings, messages, timeout):
    """Runs one quillmote-tool send for all messages, in a row through one browser. Returns the result texts
    and one dict of timing figures per forwarding."""
    command = [TOOL, "send", "--script", script, "--settings", settings, "--timing"]
    for message in messages:
        command += ["--message", message]
    done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    results = done.stdout.splitlines()
    timings = []
    for line in done.stderr.splitlines():
        match = TIMING.match(line)
        if match:
            timings.append({key: float(value) for key, value in
                            (pair.split("=") for pair in match.group(1).split())})
    return results, timings
