"""Settings and files that would hang, blind or take over a program, tried as
a user makes them: a trace file or a chip file that is a link, a FIFO, a
terminal or a device; a trace that cannot be written to its end; text with
terminal controls; the program's own terminal as a serial port."""

import os
import pty
import resource
import signal
import subprocess
import termios
import unittest

import pexpect

from session import BUILD, DEADLINE, Session, program, scratch_folder

REFUSED = "valeur refusée"


def run(name, *args, env=None, preexec_fn=None):
    """The program with no terminal: stdin empty, stdout and stderr pipes."""
    full_env = {k: v for k, v in os.environ.items() if not k.startswith("ORMEK_")}
    full_env.update(env or {})
    done = subprocess.run([program(name), *args], stdin=subprocess.DEVNULL, capture_output=True, env=full_env,
                          timeout=DEADLINE, preexec_fn=preexec_fn)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def terminal_path(test):
    """The path of a pseudo-terminal's slave that stays open for the test."""
    master, slave = pty.openpty()
    test.addCleanup(os.close, master)
    test.addCleanup(os.close, slave)
    return os.ttyname(slave)


def file_size_limit(limit):
    """For a child: writes past limit bytes fail (EFBIG) instead of killing it."""
    def limit_writes():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return limit_writes


class FileKinds(unittest.TestCase):
    def setUp(self):
        self.dir = scratch_folder(self, "ormek-kinds-")
        self.victim = os.path.join(self.dir, "victim")
        with open(self.victim, "w") as f:
            f.write("keep")

    def path(self, name):
        return os.path.join(self.dir, name)

    def kinds(self):
        """Name, path and the refusal's reason of each kind that is no trace
        file, in French and in qx3's English."""
        link = self.path("planted")
        os.symlink(self.victim, link)
        dangling = self.path("dangling")
        os.symlink(self.path("nowhere"), dangling)
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        not_regular = ("pas un fichier ordinaire : FIFO, terminal ou périphérique",
                       "not a regular file: a FIFO, a terminal or a device")
        a_link = ("lien symbolique, jamais suivi", "a symbolic link, never followed")
        return [
            ("link", link, a_link),
            ("dangling link", dangling, a_link),
            ("FIFO", fifo, not_regular),
            ("terminal", terminal_path(self), not_regular),
            ("device", "/dev/null", not_regular),
        ]

    def test_a_trace_that_is_no_regular_file_is_refused_at_start(self):
        commands = {"qx3": ("--port", "sim:pace=fast,type=2764", "info"), "ORMEKDOS": ()}
        for kind, path, (french, english) in self.kinds():
            for name, args in commands.items():
                with self.subTest(kind=kind, program=name):
                    code, out, err = run(name, *args, env={"ORMEK_TRACE": path, "ORMEK_COM1": "sim:pace=fast",
                                                           "ORMEK_COM2": "none"})
                    self.assertEqual(code, 2, err)
                    self.assertEqual(out, "")
                    refusal = (f'ORMEK_TRACE: value "{path}" refused ({english})' if name == "qx3"
                               else f'ORMEK_TRACE : {REFUSED} "{path}" ({french})')
                    self.assertIn(refusal, err)
                    self.assertEqual(err.count("\n"), 1, err)
        with open(self.victim) as f:
            self.assertEqual(f.read(), "keep")
        self.assertFalse(os.path.lexists(self.path("nowhere")))

    def test_a_chip_file_that_is_no_regular_file_is_refused_before_it_is_read(self):
        zero_link = self.path("zero")
        os.symlink("/dev/zero", zero_link)
        fifo = self.path("chip-fifo")
        os.mkfifo(fifo)
        for kind, path in [("FIFO", fifo), ("terminal", terminal_path(self)), ("/dev/zero", "/dev/zero"),
                           ("link to /dev/zero", zero_link)]:
            for name, args in {"qx3": ("--port", f"sim:source={path}", "info"), "qx3sim": (f"source={path}",)}.items():
                with self.subTest(kind=kind, program=name):
                    code, out, err = run(name, *args)
                    self.assertEqual(code, 2, err)
                    self.assertEqual(out, "")
                    self.assertIn(f"source: {path} is not a regular file" if name == "qx3"
                                  else f"source : {path} n'est pas un fichier ordinaire", err)
                    self.assertEqual(err.count("\n"), 1, err)

    def test_a_fast_27256_read_with_the_trace_on_gets_every_byte(self):
        chip = bytes((i * 7 + (i >> 8)) & 0xFF for i in range(32768))
        source = self.path("source.bin")
        with open(source, "wb") as f:
            f.write(chip)
        trace = self.path("trace")
        with open(trace, "w") as f:
            f.write("an old trace\n" * 100000)
        out_file = self.path("out.bin")
        code, out, err = run("qx3", "--port", f"sim:pace=fast,source={source}", "read", "source", out_file,
                             env={"ORMEK_TRACE": trace})
        self.assertEqual((code, err), (0, ""))
        with open(out_file, "rb") as f:
            self.assertTrue(f.read() == chip)
        with open(trace) as f:
            lines = f.read().splitlines()
        self.assertNotIn("an old trace", lines)
        self.assertGreater(sum(" line->PC " in line for line in lines), 32768)

    def test_a_trace_that_cannot_be_written_to_its_end_is_reported_once_at_exit(self):
        trace = self.path("trace")
        code, out, err = run("qx3", "--port", "sim:pace=fast,type=2764", "info", env={"ORMEK_TRACE": trace},
                             preexec_fn=file_size_limit(1000))
        self.assertEqual(code, 2)
        self.assertIn("version: 3.00", out)
        self.assertEqual(err, f'qx3: ORMEK_TRACE: a write to "{trace}" failed, the trace is incomplete\n')

        errors = self.path("stderr")
        s = Session("ORMEKDOS", env={"ORMEK_TRACE": trace, "ORMEK_COM1": "sim:pace=fast", "ORMEK_COM2": "none"},
                    cwd=self.dir, preexec_fn=file_size_limit(1000), stderr=errors)
        s.wait_for("J: CHARGER BUFFER JEDEC")
        s.key("q")
        s.key("\r")
        self.assertEqual(s.wait_exit(), 0)
        self.assertTrue(s.terminal_restored())
        with open(errors, encoding="utf-8") as f:
            self.assertEqual(f.read(), f'ORMEK_TRACE : écriture impossible dans "{trace}", la trace est incomplète\n')


def descriptor_limit(limit):
    """For a child: no more than limit descriptors open at once."""
    def lower():
        resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    return lower


def sanitized_build():
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        return "ORMEK_SANITIZE:BOOL=ON\n" in f.read()


class DescriptorLimit(unittest.TestCase):
    """A program started with too few descriptors says so, at the start or
    when it opens a file, instead of blaming the terminal or the file."""

    LIMIT_TEXT = "trop de fichiers ouverts : plus aucun descripteur libre (limite ulimit -n atteinte)"
    LIMIT_ENGLISH = "too many open files: no free descriptor left (the ulimit -n limit)"

    def setUp(self):
        # UBSan's vptr check opens a pipe to probe memory: with no descriptor
        # free it reports every virtual call as one on a bad object.
        if sanitized_build():
            self.skipTest("the sanitizers' runtime needs free descriptors of its own")

    def test_ormekdos_tells_the_limit_at_start_and_at_a_load(self):
        folder = scratch_folder(self, "ormek-descriptors-")
        with open(os.path.join(folder, "X.BIN"), "wb") as f:
            f.write(b"\xff" * 16)
        env = {"ORMEK_COM1": "sim:pace=fast", "ORMEK_COM2": "none"}
        # The fewest descriptors the program starts with: one fewer is
        # refused (on the terminal, stderr being the terminal), and at that
        # many no file can be opened besides.
        for limit in range(4, 32):
            s = Session("ORMEKDOS", env=env, cwd=folder, preexec_fn=descriptor_limit(limit))
            s.wait_until(lambda: s.term.find("J: CHARGER") or not s.child.isalive(), "neither a start nor an exit")
            if s.term.find("J: CHARGER"):
                break
            self.assertEqual(s.wait_exit(), 2)
            refusal = s.output.decode("utf-8", "replace")
        else:
            self.fail("ORMEKDOS never started")
        self.assertGreater(limit, 4)
        self.assertEqual(refusal, f"Le terminal ne peut pas être pris : {self.LIMIT_TEXT}\r\n")

        s.key("l\r")
        s.wait_for("Fichier eprom")
        s.key("X.BIN\r")
        s.wait_for("Trop de fichiers ouverts")
        self.assertFalse(s.term.find("Fichier introuvable"))
        s.key(" ")  # dismisses the error frame
        s.key("q")
        s.wait_for("SORTIE DU PROGRAMME")
        s.key("\r")
        self.assertEqual(s.wait_exit(), 0)
        self.assertTrue(s.terminal_restored())

    def test_qx3sim_and_qx3_tell_the_limit_for_a_chip_file_and_a_trace(self):
        folder = scratch_folder(self, "ormek-descriptors-")
        chip = os.path.join(folder, "chip.bin")
        trace = os.path.join(folder, "trace")
        cases = [
            ("qx3sim", (f"source={chip}",), {}, f"qx3sim: source : lecture impossible de {chip} ({self.LIMIT_TEXT})\n"),
            ("qx3", ("--port", "sim:pace=fast", "info"), {"ORMEK_TRACE": trace},
             f'qx3: ORMEK_TRACE: value "{trace}" refused ({self.LIMIT_ENGLISH})\n'),
        ]
        for name, args, env, said in cases:
            with self.subTest(name):
                code, out, err = run(name, *args, env=env, preexec_fn=descriptor_limit(4))
                self.assertEqual((code, out, err), (2, "", said))
        self.assertFalse(os.path.lexists(chip))
        self.assertFalse(os.path.lexists(trace))


class WhatReachesTheTerminal(unittest.TestCase):
    def test_controls_in_a_setting_or_a_port_name_are_shown_as_hex(self):
        csi = "\u009b31m\u001b]0;owned\u0007"
        shown = "\\xc2\\x9b31m\\x1b]0;owned\\x07"
        cases = [
            ("ORMEKDOS drive", "ORMEKDOS", (), {"ORMEK_DRIVE_C": csi}),
            ("ORMEKDOS port", "ORMEKDOS", (), {"ORMEK_COM1": "sim:type=" + csi}),
            ("qx3 port", "qx3", ("--port", "/dev/" + csi, "info"), {}),
            ("qx3sim option", "qx3sim", ("type=" + csi,), {}),
            ("qx3sim tty", "qx3sim", ("--tty", "/dev/" + csi), {}),
        ]
        for name, prog, args, env in cases:
            with self.subTest(name):
                done = subprocess.run([program(prog), *args], stdin=subprocess.DEVNULL, capture_output=True,
                                      env={**{k: v for k, v in os.environ.items() if not k.startswith("ORMEK_")},
                                           **env}, timeout=DEADLINE)
                self.assertNotEqual(done.returncode, 0)
                err = done.stderr
                for control in (b"\x1b", b"\x07", b"\xc2\x9b"):
                    self.assertNotIn(control, err)
                self.assertIn(shown.encode(), err)
                self.assertEqual(err.count(b"\n"), 1 if prog != "qx3sim" or "--tty" in args else 2, err)

    def test_a_port_name_in_the_no_module_report_is_shown_as_hex(self):
        self.assertEqual(self.no_module_report("/dev/\u009b31m"), "COM1 (/dev/\\xc2\\x9b31m) : périphérique inexistant")

    def no_module_report(self, port):
        """The first line ORMEKDOS writes on stderr when COM1 is wired to port."""
        folder = scratch_folder(self, "ormek-report-")
        errors = os.path.join(folder, "stderr")
        s = Session("ORMEKDOS", env={"ORMEK_COM1": port, "ORMEK_COM2": "none"}, cwd=folder, stderr=errors)
        s.wait_for("MODULE ORMEK SYS INTROUVABLE")
        s.key("x")
        self.assertEqual(s.wait_exit(), 1)
        self.assertTrue(s.terminal_restored())
        self.assertNotIn(b"Hr", s.output)
        with open(errors, encoding="utf-8") as f:
            return f.read().splitlines()[0]

    def test_the_programs_own_terminal_is_no_serial_port(self):
        own = "c'est le terminal du programme lui-même"
        self.assertEqual(self.no_module_report("/dev/tty"), f"COM1 (/dev/tty) : {own}")
        folder = scratch_folder(self, "ormek-ownterm-")
        errors = os.path.join(folder, "stderr")
        # qx3 and qx3sim on /dev/tty; qx3 on its controlling terminal by that
        # terminal's own name, with none of its standard streams on it (fd 3
        # holds the terminal, so that it is not hung up meanwhile).
        # qx3 says it in English.
        qx3_own = "the terminal qx3 itself runs on"
        cases = [
            ("qx3 on /dev/tty", 'exec "$0" --port /dev/tty info 2>"$1"', program("qx3"), qx3_own),
            ("qx3sim on /dev/tty", 'exec "$0" --tty /dev/tty 2>"$1"', program("qx3sim"), own),
            ("qx3 on its terminal's name",
             'p=$(tty); exec "$0" --port "$p" info 3<&0 </dev/null >/dev/null 2>"$1"', program("qx3"), qx3_own),
        ]
        for name, script, binary, said in cases:
            with self.subTest(name):
                child = pexpect.spawn("/bin/sh", ["-c", script, binary, errors], dimensions=(25, 80),
                                      env={k: v for k, v in os.environ.items() if not k.startswith("ORMEK_")})
                child.expect(pexpect.EOF, timeout=DEADLINE)
                after = termios.tcgetattr(child.child_fd)
                child.close()
                self.assertNotEqual(child.exitstatus, 0)
                self.assertNotIn(b"Hr", child.before)
                self.assertTrue(after[3] & termios.ICANON and after[3] & termios.ECHO)
                with open(errors, encoding="utf-8") as f:
                    self.assertIn(said, f.read())

if __name__ == "__main__":
    unittest.main()
