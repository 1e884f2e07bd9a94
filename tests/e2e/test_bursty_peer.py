"""ORMEKDOS against a module on a pseudo-terminal that answers in bursts:
each reply leaves in one write together with its echo, and the activation's
"OK" comes with stray bytes behind it. The PC takes bytes at line rate from
the time they reached it, so the flush before the next command drops the
strays and no exchange goes out of step."""

import os
import select
import shutil
import tempfile
import threading
import unittest

from session import BUILD, OPERATION_DEADLINE, Session

STRAYS = b"\x00\xff#stray!\x11\x13\r\n"[:12]

# The last bytes of a command, and what the module sends in the same write
# as the echo of that byte.
REPLIES = {
    b"Hr": b"ORMEK SYS",
    b"V": b"\x00\x03OK",
    b"J1": b"OK" + STRAYS,
    b"J2": b"OK",
    b"J0": b"OK",
    b"Zi": b"OK",
    b"Zb": b"G",
}


class BurstyModule(threading.Thread):
    """Echoes every byte; a byte that completes a command gets its reply in the same write."""

    def __init__(self):
        super().__init__(daemon=True)
        self.master, slave = os.openpty()
        self.path = os.ttyname(slave)
        os.close(slave)
        self.stop_pipe = os.pipe()
        self.received = bytearray()
        self.commands = []

    def run(self):
        while True:
            ready, _, _ = select.select([self.master, self.stop_pipe[0]], [], [])
            if self.stop_pipe[0] in ready:
                return
            try:
                data = os.read(self.master, 256)
            except OSError:
                continue
            for b in data:
                self.received.append(b)
                out = bytes([b])
                for tail, reply in REPLIES.items():
                    if self.received.endswith(tail):
                        out += reply
                        self.commands.append(tail)
                        self.received.clear()
                        break
                os.write(self.master, out)

    def stop(self):
        os.write(self.stop_pipe[1], b"x")
        self.join(timeout=5)
        os.close(self.master)
        for fd in self.stop_pipe:
            os.close(fd)


class BurstyPeer(unittest.TestCase):
    def test_strays_after_an_acknowledgement_are_flushed_and_no_error_frame_shows(self):
        folder = tempfile.mkdtemp(prefix="ormek-e2e-")
        shutil.copy(os.path.join(BUILD, "ORMEKDOS.HLP"), folder)
        module = BurstyModule()
        module.start()
        try:
            s = Session("ORMEKDOS", env={"ORMEK_COM1": module.path, "ORMEK_COM2": "none"}, cwd=folder)
            s.leave_help("version programmateur : 3.00")
            s.key("g")
            s.key("\r")
            s.wait_for("REUSSITE TEST VIRGINITE MACH", timeout=OPERATION_DEADLINE)
            self.assertNotIn("Erreur de communication", s.term.screen_text())
            # Every command came whole and in order, the strays never taken
            # for an echo.
            s.wait_until(lambda: module.commands[-1:] == [b"J0"], "the deactivation never came")
            self.assertEqual(module.commands[-5:], [b"J1", b"J2", b"Zi", b"Zb", b"J0"])
            s.key("q")
            s.key("\r")
            self.assertEqual(s.wait_exit(), 0)
            self.assertTrue(s.terminal_restored())
        finally:
            module.stop()
            shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main()
