"""What qx3 reports, as scripts read it: JSON that every parser takes, ports
that cannot be a module refused at once, a module still sending an
interrupted transfer waited for, and several modules at once."""

import json
import os
import re
import signal
import subprocess
import time
import unittest

from session import BUILD, DEADLINE, OPERATION_DEADLINE, Session, Simulator, line_paced, program, scratch_folder


def qx3(*args):
    """qx3 with no terminal: its exit code, stdout and stderr as bytes."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("ORMEK_")}
    done = subprocess.run([program("qx3"), *args], stdin=subprocess.DEVNULL, capture_output=True, env=env,
                          timeout=OPERATION_DEADLINE)
    return done.returncode, done.stdout, done.stderr


def parsed(out):
    """The JSON on stdout, which must be UTF-8 to the last byte."""
    return json.loads(out.decode("utf-8", errors="strict"))


FIELDS = {"command", "port", "com", "version", "eprom", "result", "message", "bytes", "checksum", "duration",
          "exit_code"}


@line_paced
class Json(unittest.TestCase):
    def setUp(self):
        self.dir = os.fsencode(scratch_folder(self, "qx3-json-"))
        self.sim = Simulator("type=2764", "pace=fast")
        self.addCleanup(self.sim.stop)

    def name(self, text):
        """A path in the scratch folder whose name holds the ISO-8859-1 byte
        of e-acute, which is not UTF-8, before an extension kept as it is."""
        stem, extension = os.path.splitext(text)
        return os.path.join(self.dir, (stem.replace("e", "\xe9") + extension).encode("latin-1"))

    def test_every_eprom_command_prints_one_object_in_utf8(self):
        image = self.name("image.bin")
        with open(image, "wb") as f:
            f.write(bytes(range(256)) * 2)
        other = self.name("other.bin")
        with open(other, "wb") as f:
            f.write(b"\x00" * 512)
        self.check_reports([
            (["info"], 0, "ok", None),
            (["blank"], 0, "ok", None),
            (["copy"], 0, "ok", None),
            (["program", image], 0, "ok", image),
            (["verify", image], 0, "ok", image),
            (["verify", other], 1, "mismatch", other),
            (["read", "dest", self.name("back.hex")], 0, "ok", self.name("back.hex")),
            (["read", "source", self.name("source.bin")], 0, "ok", self.name("source.bin")),
            (["verify", self.name("missing.bin")], 2, "file_error", self.name("missing.bin")),
        ])

    # The MACH on a module of its own: its commands leave the EPROMs alone,
    # so the two series run side by side.
    def test_every_mach_command_prints_one_object_in_utf8(self):
        design = os.path.join(BUILD, "DEMO.JED").encode()
        self.check_reports([
            (["mach", "erase"], 0, "ok", None),
            (["mach", "blank"], 0, "ok", None),
            (["mach", "program", design], 0, "ok", design),
            (["mach", "verify", design], 0, "ok", design),
            (["mach", "read", self.name("back.jed")], 0, "ok", self.name("back.jed")),
            (["mach", "blank"], 1, "not_blank", None),
            (["convert", design, self.name("design.bin")], 0, "ok", self.name("design.bin")),
            (["mach", "protect"], 0, "ok", None),
            (["mach", "read", self.name("hidden.jed")], 1, "read_protected", self.name("hidden.jed")),
        ])

    def check_reports(self, rows):
        """Runs each command in turn on the module; each prints one JSON
        object with its result and exit code, naming its file if it has one."""
        for args, code, result, named in rows:
            with self.subTest(args=args):
                done, out, err = qx3("--port", self.sim.path, "--json", *args)
                self.assertEqual(done, code, err)
                report = parsed(out)
                self.assertLessEqual(FIELDS, set(report))
                self.assertEqual((report["result"], report["exit_code"]), (result, code))
                if named:
                    # Each byte that is not UTF-8 as \xNN, the rest as it is.
                    shown = os.path.basename(named).decode("latin-1").replace("\xe9", "\\xE9")
                    self.assertIn(shown, report["message"])
                self.assertEqual(err.count(b"\n"), 0 if code == 0 else 1, err)

    def test_bytes_and_checksum_match_the_text_line(self):
        back = os.path.join(self.dir, b"back.bin")
        code, out, err = qx3("--port", self.sim.path, "read", "dest", back)
        self.assertEqual(code, 0, err)
        code, json_out, err = qx3("--port", self.sim.path, "--json", "read", "dest", back)
        report = parsed(json_out)
        self.assertEqual((report["bytes"], report["checksum"]), (8192, "E000"))
        self.assertIn(f"8192 bytes, checksum {report['checksum']}", out.decode())


class Ports(unittest.TestCase):
    def test_what_cannot_be_a_module_is_refused_at_once(self):
        folder = scratch_folder(self, "qx3-ports-")
        plain = os.path.join(folder, "plain")
        with open(plain, "w"):
            pass
        missing = os.path.join(folder, "ttyUSB9")
        rows = [
            (plain, 2, f"qx3: --port {plain}: a regular file, not a serial device\n"),
            (folder, 2, f"qx3: --port {folder}: a directory, not a serial device\n"),
            (missing, 3, f"qx3: no module found: COM1 ({missing}): no such device\n"),
        ]
        for port, code, line in rows:
            with self.subTest(port=port):
                began = time.monotonic()
                self.assertEqual(qx3("--port", port, "info"), (code, b"", line.encode()))
                # The search of a port takes 2 s.
                self.assertLess(time.monotonic() - began, 1.5)


@line_paced
class AfterAnInterruption(unittest.TestCase):
    def test_an_interrupted_read_is_waited_for_then_info_succeeds(self):
        folder = scratch_folder(self, "qx3-interrupted-")
        env = {k: v for k, v in os.environ.items() if not k.startswith("ORMEK_")}

        def by_signal(args):
            """SIGTERM from another process."""
            reader = subprocess.Popen([program("qx3"), *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, env=env)
            return lambda: (reader.send_signal(signal.SIGTERM), reader.wait(timeout=DEADLINE))

        def by_ctrl_c(args):
            """Ctrl+C typed on the terminal qx3 runs on."""
            s = Session("qx3", cwd=folder, args=args)
            return lambda: (s.key("\x03"), s.wait_exit())

        for way in (by_signal, by_ctrl_c):
            with self.subTest(way.__doc__):
                # At line pace a 2764 read streams for about 9 s.
                sim = Simulator("type=2764", "pace=line")
                self.addCleanup(sim.stop)
                interrupt = way(["--port", sim.path, "read", "dest", os.path.join(folder, "x.bin")])
                end = time.monotonic() + DEADLINE
                while "Yr 8192" not in sim.commands() and time.monotonic() < end:
                    time.sleep(0.05)
                time.sleep(1.0)  # well into the stream
                interrupt()
                code, out, err = qx3("--port", sim.path, "--json", "info")
                self.assertEqual(code, 0, err)
                self.assertEqual(err, b"qx3: the module is still sending an interrupted transfer; waiting\n")
                self.assertEqual(parsed(out)["eprom"], "2764")
                self.assertFalse(os.path.exists(os.path.join(folder, "x.bin")))


@line_paced
class Gang(unittest.TestCase):
    def test_three_modules_at_once_one_of_them_failing(self):
        folder = scratch_folder(self, "qx3-gang-")
        sims = [Simulator("type=2764", "pace=fast", *faults) for faults in ([], ["bad_sum=1"], [])]
        for sim in sims:
            self.addCleanup(sim.stop)
        image = os.path.join(folder, "image.bin")
        with open(image, "wb") as f:
            f.write(bytes(range(256)) * 4)
        ports = [arg for sim in sims for arg in ("--port", sim.path)]

        code, out, err = qx3(*ports, "--json", "program", image)
        self.assertEqual(code, 4, err)
        reports = parsed(out)
        self.assertEqual([r["port"] for r in reports], [sim.path for sim in sims])
        self.assertEqual([r["exit_code"] for r in reports], [0, 4, 0])
        self.assertEqual([r["result"] for r in reports], ["ok", "communication_error", "ok"])
        self.assertEqual(err.decode().splitlines(), [f"qx3: {sims[1].path}: " + reports[1]["message"]])
        for sim in (sims[0], sims[2]):
            self.assertEqual(sim.commands().count("Yw"), 4)  # each non-uniform block once

        code, out, err = qx3(*ports, "verify", image)
        self.assertEqual(code, 4)
        lines = out.decode().splitlines()
        self.assertEqual([line.split(": ")[0] for line in lines], [sims[0].path, sims[2].path])
        self.assertTrue(all(" matches " in line for line in lines), lines)

        # A file refused once, before any module is looked for.
        logs = [sim.commands() for sim in sims]
        bad = os.path.join(folder, "bad.hex")
        with open(bad, "w") as f:
            f.write(":0100000041BE\n")
        code, out, err = qx3(*ports, "--json", "program", bad)
        self.assertEqual((code, parsed(out)["result"], parsed(out)["port"]), (2, "file_error", None))
        # It belongs to no one port.
        self.assertEqual(err.decode(), f"qx3: {bad}: no end-of-file record (the file may be cut short)\n")
        self.assertEqual([sim.commands() for sim in sims], logs)


TRACE_LINE = re.compile(r" *\d+\.\d{3} (.+) (PC->line|line->PC) ([0-9A-F]{2}) .")


def traced(lines):
    """The bytes each port sent, by the port its trace lines name; a line
    that is not a whole trace line fails."""
    sent = {}
    for line in lines:
        match = TRACE_LINE.fullmatch(line)
        if not match:
            raise AssertionError(f"not a trace line: {line!r}")
        port, way, byte = match.groups()
        sent.setdefault(port, b"")
        if way == "PC->line":
            sent[port] += bytes.fromhex(byte)
    return sent


class GangTrace(unittest.TestCase):
    def setUp(self):
        self.folder = scratch_folder(self, "qx3-gang-trace-")
        self.trace = os.path.join(self.folder, "trace")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("ORMEK_")}
        self.env["ORMEK_TRACE"] = self.trace
        self.ports = [f"sim:type={chip},pace=fast" for chip in ("2764", "27128", "27256")]

    def qx3(self, *args):
        done = subprocess.run([program("qx3"), *args], stdin=subprocess.DEVNULL, capture_output=True, env=self.env,
                              timeout=OPERATION_DEADLINE)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def trace_lines(self):
        with open(self.trace) as f:
            return f.read().splitlines()

    def test_the_ports_share_one_trace_each_line_naming_its_port(self):
        # What one port alone sends for info, as its COM number names it.
        self.qx3("--port", self.ports[0], "info")
        alone = traced(self.trace_lines())
        self.assertEqual(list(alone), ["COM1"])
        with open(self.trace, "a") as f:
            f.write("left by an earlier run\n")

        gang = ["--port" if i % 2 == 0 else self.ports[i // 2] for i in range(2 * len(self.ports))]
        self.qx3(*gang, "info")
        # Emptied once, then every port's exchange whole, none written over.
        self.assertEqual(traced(self.trace_lines()), {port: alone["COM1"] for port in self.ports})

        # With -v each port's lines come on stderr as one block, in the
        # order of the ports.
        err = self.qx3("-v", *gang, "info").stderr.decode().splitlines()
        self.assertEqual(traced(err), {port: alone["COM1"] for port in self.ports})
        blocks = [TRACE_LINE.fullmatch(line).group(1) for line in err]
        self.assertEqual([port for i, port in enumerate(blocks) if i == 0 or blocks[i - 1] != port], self.ports)

    def test_a_trace_that_cannot_be_opened_is_refused_once_before_any_port(self):
        self.env["ORMEK_TRACE"] = os.path.join(self.folder, "missing", "trace")
        done = subprocess.run([program("qx3"), "--port", self.ports[0], "--port", self.ports[1], "--json", "info"],
                              stdin=subprocess.DEVNULL, capture_output=True, env=self.env, timeout=DEADLINE)
        self.assertEqual(done.returncode, 2)
        report = parsed(done.stdout)
        self.assertEqual((report["result"], report["port"]), ("usage_error", None))
        self.assertEqual(done.stderr.decode(), f"qx3: ORMEK_TRACE: value \"{self.env['ORMEK_TRACE']}\" refused (a "
                                               "file that cannot be opened)\n")


if __name__ == "__main__":
    unittest.main()
