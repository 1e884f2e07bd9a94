"""qx3 as scripts and people run it: against qx3sim on a pseudo-terminal, with
pipes for stdin and stdout, and once with its stderr on a terminal."""

import json
import os
import subprocess
import termios
import time
import unittest

from session import BUILD, OPERATION_DEADLINE, Session, Simulator, line_paced, program, scratch_folder


def objcopy(*args):
    subprocess.run(["objcopy", *args], check=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run_qx3(*args, cwd=None, settings=None):
    """qx3 with no terminal at all: stdin empty, stdout and stderr pipes."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("ORMEK_")}
    env.update(settings or {})
    done = subprocess.run([program("qx3"), *args], stdin=subprocess.DEVNULL, capture_output=True, cwd=cwd, env=env,
                          timeout=OPERATION_DEADLINE)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class Pipes(unittest.TestCase):
    def setUp(self):
        self.dir = scratch_folder(self, "qx3-e2e-")
        self.dest = os.path.join(self.dir, "dest.bin")
        # At line pace, as a real module: the PC's UART drops what a burst
        # brings beyond a second of line time.
        self.sim = Simulator("type=2764", "pace=line", f"dest={self.dest}")
        self.addCleanup(self.sim.stop)

    @line_paced
    def test_program_verify_and_read_a_hex_file(self):
        image = bytes((i * 7 + (i >> 8)) & 0xFF for i in range(5000))
        source = os.path.join(self.dir, "image.bin")
        with open(source, "wb") as f:
            f.write(image)
        hex_file = os.path.join(self.dir, "image.hex")
        objcopy("-I", "binary", "-O", "ihex", "--change-addresses", "0x400", source, hex_file)

        code, out, err = run_qx3("--port", self.sim.path, "--json", "program", hex_file)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "")  # no progress bar without a terminal
        result = json.loads(out)
        chip = b"\xff" * 0x400 + image + b"\xff" * (8192 - 0x400 - len(image))
        self.assertEqual((result["command"], result["result"], result["eprom"], result["bytes"], result["checksum"]),
                         ("program", "ok", "2764", 8192, f"{sum(chip) & 0xFFFF:04X}"))
        self.assertEqual(result["port"], self.sim.path)
        self.assertEqual(read(self.dest), chip)

        self.assertEqual(run_qx3("--port", self.sim.path, "--quiet", "verify", hex_file), (0, "", ""))

        back = os.path.join(self.dir, "back.srec")
        code, out, err = run_qx3("--port", self.sim.path, "read", "dest", back)
        self.assertEqual(code, 0, err)
        objcopy("-I", "srec", "-O", "binary", back, os.path.join(self.dir, "back.bin"))
        self.assertEqual(read(os.path.join(self.dir, "back.bin")), chip)

        code, out, err = run_qx3("--port", self.sim.path, "blank")
        self.assertEqual((code, out, err), (1, "", "qx3: the destination EPROM is not blank\n"))

    @line_paced
    def test_copy_and_the_mach_commands(self):
        demo = os.path.join(BUILD, "DEMO.JED")
        code, out, err = run_qx3("--port", self.sim.path, "copy")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(read(self.dest), b"\xff" * 8192)

        code, out, err = run_qx3("--port", self.sim.path, "--json", "mach", "program", demo)
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out)["result"], "ok")
        self.assertEqual(run_qx3("--port", self.sim.path, "--quiet", "mach", "verify", demo), (0, "", ""))
        back = os.path.join(self.dir, "back.jed")
        code, out, err = run_qx3("--port", self.sim.path, "mach", "read", back)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(back), read(demo))  # both from ORMEKDOS's writer
        code, out, err = run_qx3("--port", self.sim.path, "mach", "blank")
        self.assertEqual((code, err), (1, "qx3: the MACH is not blank\n"))
        self.assertEqual(run_qx3("--port", self.sim.path, "--quiet", "mach", "erase")[0], 0)
        self.assertEqual(run_qx3("--port", self.sim.path, "--quiet", "mach", "protect"), (0, "", ""))
        self.assertIn("Zp1", self.sim.commands())

    def test_without_port_the_settings_wire_com1_and_com2(self):
        trace = os.path.join(self.dir, "trace.txt")
        code, out, err = run_qx3("--json", "info",
                                 settings={"ORMEK_COM1": "none", "ORMEK_COM2": self.sim.path, "ORMEK_TRACE": trace})
        self.assertEqual(code, 0, err)
        result = json.loads(out)
        self.assertEqual((result["com"], result["port"], result["eprom"]), (2, self.sim.path, "2764"))
        self.assertIn("COM2 PC->line 48 H", read(trace).decode())

    def test_no_module(self):
        code, out, err = run_qx3("--port", "none", "--json", "info")
        self.assertEqual(code, 3)
        self.assertEqual(json.loads(out)["result"], "no_module")
        self.assertEqual(err.count("\n"), 1)


@line_paced
class ProgressOnATerminal(unittest.TestCase):
    """At line pace a 2764 read takes about 9 s: time for the bar to move."""

    def test_the_bar_moves_on_stderr_and_the_terminal_is_left_alone(self):
        folder = scratch_folder(self, "qx3-e2e-")
        sim = Simulator("type=2764", "pace=line")
        self.addCleanup(sim.stop)
        out = os.path.join(folder, "chip.hex")
        s = Session("qx3", cwd=folder, args=["--port", sim.path, "read", "dest", out])
        modes = []
        end = time.monotonic() + OPERATION_DEADLINE
        while s.child.isalive() and time.monotonic() < end:
            s.pump(0.5)
            try:
                modes.append(termios.tcgetattr(s.child.child_fd)[3])
            except termios.error:
                break
        self.assertEqual(s.wait_exit(), 0)
        text = s.output.decode("utf-8")
        self.assertIn("Reading the destination EPROM (2764)\r\n", text)
        self.assertIn("] 100%    8192/8192 bytes", text)
        self.assertIn("left", text)
        self.assertGreater(text.count("\r["), 10)
        self.assertIn("read the destination EPROM (2764, 8192 bytes, checksum E000)", text)
        self.assertNotIn("\x1b", text)  # no alternate screen, no cursor moves, no colours
        self.assertTrue(modes)
        self.assertTrue(all(lflag & termios.ICANON and lflag & termios.ECHO for lflag in modes))
        self.assertTrue(s.terminal_restored())

    def test_quiet_draws_no_bar(self):
        folder = scratch_folder(self, "qx3-e2e-")
        sim = Simulator("type=2764", "pace=line")
        self.addCleanup(sim.stop)
        s = Session("qx3", cwd=folder, args=["--port", sim.path, "--quiet", "copy"])
        self.assertEqual(s.wait_exit(timeout=OPERATION_DEADLINE), 0)
        self.assertEqual(bytes(s.output), b"")


if __name__ == "__main__":
    unittest.main()
