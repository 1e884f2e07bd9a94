"""Runs a built program in a pseudo-terminal (80x25 unless asked) and reads its screen."""

import os
import shutil
import signal
import subprocess
import tempfile
import termios
import time

import pexpect

from vt import Terminal

BIN = os.environ.get("ORMEK_BIN", os.path.join(os.path.dirname(__file__), "../../build/bin"))
BUILD = os.environ.get("ORMEK_BUILD", os.path.join(BIN, ".."))

KEY_UP, KEY_DOWN, KEY_F1, KEY_F3 = "\x1b[A", "\x1b[B", "\x1bOP", "\x1bOR"
ESC_ALONE = "\x1b"  # the program takes it after 50 ms without a further byte


def program(name):
    return os.path.abspath(os.path.join(BIN, name))


def scratch_folder(test, prefix):
    """A new folder under the temporary directory, removed when the test ends."""
    folder = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    return folder


class Session:
    """One program in a pseudo-terminal; the screen as a terminal shows it."""

    def __init__(self, name, env=None, cwd=None, rows=25, columns=80, preexec_fn=None, args=(), stderr=None):
        """stderr: a file that receives the program's standard error apart
        from the terminal."""
        full_env = {k: v for k, v in os.environ.items() if not k.startswith("ORMEK_") or k in ("ORMEK_BIN", "ORMEK_BUILD")}
        full_env.update({"TERM": "xterm", "LANG": "C"})
        full_env.update(env or {})
        self.term = Terminal()
        self.output = bytearray()  # every byte the program wrote
        command, argv = program(name), list(args)
        if stderr:
            command, argv = "/bin/sh", ["-c", 'f="$1"; shift; exec "$0" "$@" 2>"$f"', program(name), stderr, *args]
        self.child = pexpect.spawn(command, argv, env=full_env, cwd=cwd, dimensions=(rows, columns),
                                   preexec_fn=preexec_fn)
        self.exit_code = None

    def pump(self, seconds=0.05):
        end = time.monotonic() + seconds
        while True:
            try:
                data = self.child.read_nonblocking(65536, timeout=max(0.0, min(0.05, end - time.monotonic())))
                self.output += data
                self.term.feed(data)
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                return False
            if time.monotonic() >= end:
                return True

    def wait_for(self, needle, timeout=10.0):
        """Waits until needle shows on the screen; returns its (x, y)."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            where = self.term.find(needle)
            if where:
                return where
            if not self.pump(0.05) and not self.term.find(needle):
                break
        raise AssertionError(f"{needle!r} never showed; screen:\n{self.term.screen_text()}")

    def wait_gone(self, needle, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if not self.term.find(needle):
                return
            self.pump(0.05)
        raise AssertionError(f"{needle!r} stayed; screen:\n{self.term.screen_text()}")

    def wait_output(self, needle, timeout=10.0):
        """Waits until the program has written the bytes needle."""
        end = time.monotonic() + timeout
        while needle not in self.output and time.monotonic() < end:
            if not self.pump(0.01):
                break
        if needle not in self.output:
            raise AssertionError(f"{needle!r} never written")

    def resize(self, rows, columns):
        """The pseudo-terminal takes a new size; the program gets SIGWINCH."""
        self.child.setwinsize(rows, columns)

    def send(self, keys, settle=0.0):
        self.child.send(keys)
        if settle:
            self.pump(settle)

    def key(self, keys):
        """Sends keys and gives the program a moment (a lone ESC needs 50 ms)."""
        self.send(keys, settle=0.15)

    def wait_exit(self, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.pump(0.05):
            pass
        self.child.expect(pexpect.EOF, timeout=max(0.1, end - time.monotonic()))
        self.terminal_after = termios.tcgetattr(self.child.child_fd)
        self.child.close()
        self.exit_code = self.child.exitstatus if self.child.exitstatus is not None else -self.child.signalstatus
        return self.exit_code

    def terminate(self):
        self.child.kill(signal.SIGTERM)
        return self.wait_exit()

    def terminal_restored(self):
        """The pseudo-terminal is back in its normal mode: line editing, echo,
        signals, output processing and CR to NL on input."""
        iflag, oflag, _, lflag = self.terminal_after[:4]
        return (lflag & (termios.ICANON | termios.ECHO | termios.ISIG) == termios.ICANON | termios.ECHO | termios.ISIG
                and oflag & termios.OPOST and iflag & termios.ICRNL)


class Simulator:
    """qx3sim on a pseudo-terminal of its own; .path is the side a client opens."""

    def __init__(self, *options):
        self.log = tempfile.NamedTemporaryFile(prefix="qx3sim-", suffix=".log", delete=False).name
        self.process = subprocess.Popen([program("qx3sim"), "--log", self.log, *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.path = self.process.stdout.readline().strip()
        if not self.path.startswith("/dev/"):
            raise AssertionError(f"qx3sim printed {self.path!r}: {self.process.stderr.read()}")

    def commands(self):
        with open(self.log, encoding="latin-1") as f:
            return f.read()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=5)
        self.process.stdout.close()
        self.process.stderr.close()
        os.unlink(self.log)
