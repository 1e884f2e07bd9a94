"""ORMEKDOS on a module that hangs on another machine, through ser2net and
socat: a 2764 read and a program-and-verify."""

import os
import shutil
import unittest

from bridge import Bridge
from session import BUILD, OPERATION_DEADLINE, Session, line_paced, scratch_folder

CHIP = 8192
# Each byte's echo crosses two TCP hops: a program-and-verify takes about
# 40 s here, and much longer on a loaded machine or in the sanitizer build.


def read(path):
    with open(path, "rb") as f:
        return f.read()


@line_paced
class ThroughTheBridge(unittest.TestCase):
    def test_a_2764_read_and_a_program_and_verify(self):
        folder = scratch_folder(self, "ormek-bridge-")
        for name in ("ORMEKDOS.HLP", "DEMO.BIN"):
            shutil.copy(os.path.join(BUILD, name), folder)
        source = bytes((i * 5 + (i >> 8)) & 0xFF for i in range(CHIP))
        with open(os.path.join(folder, "source.bin"), "wb") as f:
            f.write(source)
        bridge = Bridge(folder, "pace=fast", "type=2764", f"source={folder}/source.bin", f"dest={folder}/dest.bin")
        self.addCleanup(bridge.stop)
        s = Session("ORMEKDOS", env={"ORMEK_COM1": bridge.path, "ORMEK_COM2": "none"}, cwd=folder)
        self.addCleanup(lambda: s.child.isalive() and s.terminate())
        s.leave_help("version programmateur : 3.00")

        s.key("x")
        s.key("\r")
        s.wait_for("EPROM SOURCE LUE", timeout=OPERATION_DEADLINE)
        s.wait_for("FICHIER EPROM CHECKSUM : %04X" % (sum(source) & 0xFFFF))

        s.key("l")
        s.key("\r")
        s.wait_for("Fichier eprom")
        s.key("DEMO.BIN\r")
        s.wait_for("FICHIER EPROM CHARGE")
        s.key("y")
        s.key("\r")
        s.wait_for("EPROM DESTINATION VERIFIEE", timeout=OPERATION_DEADLINE)
        demo = read(os.path.join(folder, "DEMO.BIN"))
        self.assertEqual(read(os.path.join(folder, "dest.bin")), demo[:CHIP].ljust(CHIP, b"\xff"))

        s.key("q")
        s.key("\r")
        self.assertEqual(s.wait_exit(), 0)
        self.assertIn("Yr", bridge.sim.commands())


if __name__ == "__main__":
    unittest.main()
