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
HELP_KEYS = "ESC : SORTIE DE L AIDE"  # the key line of every help page

# The longest a wait for the program may last. The tests run on starved
# machines too (two cores under load, a sanitizer build): every wait ends
# as soon as what it waits for is there, and this only bounds a fault.
DEADLINE = 60.0
# The same for a whole operation on a chip at line rate.
OPERATION_DEADLINE = 300.0


def line_paced(test):
    """Marks a test case, or every case of a class, whose time is the serial
    line's, not the sanitizers': cases.py lists it for the normal build only."""
    test.line_paced = True
    return test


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

    def wait_until(self, condition, what, timeout=DEADLINE):
        """Reads the program's output until condition() holds; returns its value."""
        end = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            ended = not self.pump(0.05)
            if ended or time.monotonic() >= end:
                value = condition()
                if value:
                    return value
                why = "the program ended" if ended else f"after {timeout:g} s"
                raise AssertionError(f"{what} ({why}); screen:\n{self.term.screen_text()}")

    def wait_for(self, needle, timeout=DEADLINE):
        """Waits until needle shows on the screen; returns its (x, y)."""
        return self.wait_until(lambda: self.term.find(needle), f"{needle!r} never showed", timeout)

    def wait_gone(self, needle, timeout=DEADLINE):
        self.wait_until(lambda: not self.term.find(needle), f"{needle!r} stayed", timeout)

    def wait_bells(self, count, timeout=DEADLINE):
        """Waits until the terminal has rung count bells in all."""
        self.wait_until(lambda: self.term.bells >= count, f"{count} bells never rang", timeout)

    def wait_output(self, needle, timeout=DEADLINE):
        """Waits until the program has written the bytes needle."""
        self.wait_until(lambda: needle in self.output, f"{needle!r} never written", timeout)

    def resize(self, rows, columns):
        """The pseudo-terminal takes a new size; the program gets SIGWINCH."""
        self.child.setwinsize(rows, columns)

    def key(self, keys):
        """Sends keys. The program queues what it has not read yet, so the
        next keys need not wait, unless these end in a lone Escape: that
        one goes by lone_escape()."""
        if keys.endswith(ESC_ALONE):
            raise ValueError("a lone Escape is sent by lone_escape(), which waits until it is taken")
        self.child.send(keys)

    def lone_escape(self, gone=None, shows=None, timeout=DEADLINE):
        """Sends Escape on its own, then waits until gone has left the screen
        and shows is on it. The program takes Escape only when no byte
        follows it within 50 ms: a key sent after a fixed pause could reach
        a starved program in the same read (ESC q is Alt+q), so nothing is
        sent before the Escape's effect is seen. Name text that only the
        Escape can remove or bring."""
        if gone is None and shows is None:
            raise ValueError("lone_escape needs what shows that the Escape was taken")
        self.child.send(ESC_ALONE)
        if gone is not None:
            self.wait_gone(gone, timeout)
        if shows is not None:
            self.wait_for(shows, timeout)

    def leave_help(self, shows):
        """Leaves the help with a lone Escape; shows is on the screen after it."""
        self.wait_for(HELP_KEYS)
        self.lone_escape(gone=HELP_KEYS, shows=shows)

    def wait_exit(self, timeout=DEADLINE):
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.pump(0.05):
            pass
        self.child.expect(pexpect.EOF, timeout=max(0.1, end - time.monotonic()))
        self.terminal_after = termios.tcgetattr(self.child.child_fd)
        # The terminal may end a moment before the process can be waited
        # for; close() would kill a process it still finds alive.
        while self.child.isalive() and time.monotonic() < end:
            time.sleep(0.01)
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
        self.process.wait(timeout=DEADLINE)
        self.process.stdout.close()
        self.process.stderr.close()
        os.unlink(self.log)
