"""A module on another machine, as users reach one: qx3sim's pseudo-terminal
served over TCP by ser2net on 127.0.0.1, and socat making a local
pseudo-terminal of that TCP port; .path is what ORMEKDOS opens."""

import os
import socket
import subprocess
import time

from session import DEADLINE, Simulator


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(ready, what, timeout=DEADLINE):
    end = time.monotonic() + timeout
    while not ready():
        if time.monotonic() > end:
            raise AssertionError(f"{what} never came")
        time.sleep(0.02)


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


class Bridge:
    def __init__(self, folder, *sim_options):
        self.processes = []
        self.sim = Simulator(*sim_options)
        try:
            port = free_port()
            # The workshop side: /etc/ser2net.yaml holds the same three lines.
            self.start(["ser2net", "-n", "-u", "-P", os.path.join(folder, "ser2net.pid"),
                        "-Y", "connection: &qx3",
                        "-Y", f"  accepter: tcp,127.0.0.1,{port}",
                        "-Y", f"  connector: serialdev,{self.sim.path},9600n81,local"])
            wait_until(lambda: listening(port), "ser2net's port")
            # The desk side.
            self.path = os.path.join(folder, "qx3")
            self.start(["socat", f"pty,link={self.path},raw,echo=0", f"tcp:127.0.0.1:{port}"])
            wait_until(lambda: os.path.exists(self.path), "socat's pseudo-terminal")
        except BaseException:
            self.stop()
            raise

    def start(self, command):
        self.processes.append(subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))

    def stop(self):
        for process in reversed(self.processes):
            process.terminate()
            process.wait(timeout=DEADLINE)
        self.processes = []
        self.sim.stop()
