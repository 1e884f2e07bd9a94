"""Every way out of each program, at each moment a user leaves it: Ctrl+C
typed at the keyboard (the byte 0x03 through the pseudo-terminal, ISIG on),
signals sent by another process, Q; with the terminal reading, and with a
terminal that has stopped reading."""

import fcntl
import os
import resource
import select
import shutil
import signal
import struct
import termios
import threading
import time
import unittest

from session import BUILD, DEADLINE, KEY_DOWN, Session, Simulator, scratch_folder

CTRL_C = "\x03"
# Stops the terminal's output while the line discipline's IXON is on.
XOFF = "\x13"
# Every way out ends within 2 s; the rest is room for a loaded machine.
EXIT_LIMIT = 2.0 + 1.0
TIOCGEXCL = 0x80045440
# A 27256 at line pace: a read lasts about 34 s.
LINE_PACED = "sim:type=27256,pace=line"


def make_demo_folder(test):
    folder = scratch_folder(test, "ormek-e2e-")
    for name in ("ORMEKDOS.HLP", "DEMO.BIN", "DEMO.JED"):
        shutil.copy(os.path.join(BUILD, name), folder)
    return folder


def no_core_dump():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def leave(s, way):
    """Leaves by way: a key string typed, or a signal sent by this process."""
    if isinstance(way, str):
        s.key(way)
    else:
        s.child.kill(way)


def expected_status(way):
    return -signal.SIGINT if way == CTRL_C else 0 if isinstance(way, str) else -way


def way_name(way):
    return {CTRL_C: "Ctrl+C", "q\r": "Q"}.get(way) or signal.Signals(way).name


def modes_back(test, s, what):
    iflag, oflag, _, lflag = s.terminal_after[:4]
    for flag in ("ICANON", "ECHO", "ISIG", "IEXTEN"):
        test.assertTrue(lflag & getattr(termios, flag), f"{what}: {flag} off after exit")
    test.assertTrue(oflag & termios.OPOST and iflag & termios.ICRNL, what)


# What the reading side of a pseudo-terminal holds at most.
TERMINAL_HOLDS = 4095


def stall(test, s):
    """Stops reading the terminal, and fills it: each resize has the program
    draw its whole screen again, many times what a pseudo-terminal holds."""
    for i in range(40):
        s.resize(*((26, 81) if i % 2 == 0 else (25, 80)))
        time.sleep(0.02)
    end = time.monotonic() + DEADLINE
    while unread(s.child.child_fd) < TERMINAL_HOLDS and time.monotonic() < end:
        time.sleep(0.01)
    test.assertGreaterEqual(unread(s.child.child_fd), TERMINAL_HOLDS, "the terminal was never full")


def unread(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


def dead_within(s, timeout, start):
    """Seconds from start until the program has ended, without reading the
    terminal."""
    while s.child.isalive() and time.monotonic() - start < timeout:
        time.sleep(0.01)
    return time.monotonic() - start


class WayOutTable:
    """One program at its moments; each moment() brings a fresh session to it."""

    def every_way(self, moment, ways, stopped=False):
        for way in ways:
            with self.subTest(way=way_name(way)):
                self.check(moment, way, stopped)

    def check(self, moment, way, stopped):
        what = f"{moment.__name__[3:]} by {way_name(way)}{' while stopped' if stopped else ''}"
        s = moment()
        if stopped:
            stall(self, s)
            self.assertTrue(s.child.isalive(), f"{what}: the program died of a full terminal")
        # What a stopped terminal has not taken in time is dropped.
        self.check_leaving(s, way, what, screen_left=not stopped)

    def check_leaving(self, s, way, what, screen_left=True):
        start = time.monotonic()
        leave(s, way)
        if hasattr(s, "go_on"):
            s.go_on()
        taken = dead_within(s, 10 * EXIT_LIMIT, start)
        self.assertEqual(s.wait_exit(), expected_status(way), what)
        self.assertLess(taken, EXIT_LIMIT, what)
        modes_back(self, s, what)
        if screen_left:
            self.assertFalse(s.term.alternate, f"{what}: the alternate screen stayed")
        if hasattr(s, "left_behind"):
            self.assertEqual(s.left_behind(), [], f"{what}: files left behind")


class Ormekdos(WayOutTable, unittest.TestCase):
    def setUp(self):
        self.folder = make_demo_folder(self)

    def start(self):
        s = Session("ORMEKDOS", env={"ORMEK_COM1": LINE_PACED, "ORMEK_COM2": "none"}, cwd=self.folder,
                    preexec_fn=no_core_dump)
        self.addCleanup(lambda: s.child.isalive() and s.terminate())
        return s

    def at_help(self):
        s = self.start()
        s.wait_for("ESC : SORTIE DE L AIDE")
        return s

    def at_menu(self):
        s = self.start()
        s.leave_help("CONTENU DU BUFFER : VIDE")
        return s

    def at_prompt(self):
        s = self.at_menu()
        s.key("l\r")
        s.wait_for("Fichier eprom \u00e0 lire:")
        return s

    def at_read(self):
        s = self.at_menu()
        s.key("x\r")
        s.wait_for("PROGRESSION DE LA LECTURE EPROM SOURCE")
        return s

    def at_program(self):
        s = self.at_prompt()
        s.key("DEMO.BIN\r")
        s.wait_for("FICHIER EPROM CHARGE")
        s.key("y\r")
        s.wait_for("PROGRESSION PROGRAMMATION EPROM DESTINATION")
        return s

    WAYS = (CTRL_C, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)

    def test_every_way_out_at_the_help(self):
        self.every_way(self.at_help, self.WAYS)

    def test_every_way_out_at_the_menu(self):
        self.every_way(self.at_menu, self.WAYS)

    def test_every_way_out_at_a_prompt(self):
        self.every_way(self.at_prompt, self.WAYS)

    def test_every_way_out_during_a_read(self):
        self.every_way(self.at_read, self.WAYS)

    def test_every_way_out_during_a_programming(self):
        self.every_way(self.at_program, self.WAYS)

    def test_every_way_out_at_the_menu_while_the_terminal_reads_nothing(self):
        self.every_way(self.at_menu, ("q\r", CTRL_C, signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1), stopped=True)

    def test_every_way_out_during_a_read_while_the_terminal_reads_nothing(self):
        self.every_way(self.at_read, (CTRL_C, signal.SIGTERM, signal.SIGHUP), stopped=True)

    def test_typed_keys_beyond_the_buffer_are_dropped_and_memory_stays_bounded(self):
        s = self.at_read()
        peak_before = peak_rss_kib(s.child.pid)
        # Keys that no menu entry takes, far more than a user would type.
        typed = 8 << 20
        self.assertEqual(flood(s, b"w" * 4096, typed), typed, "the program stopped taking keys")
        self.assertTrue(s.child.isalive())
        # Each key kept would cost more than a byte.
        self.assertLess(peak_rss_kib(s.child.pid) - peak_before, typed >> 10, f"{typed} bytes of keys")
        s.key(CTRL_C)
        self.assertEqual(s.wait_exit(), -signal.SIGINT)


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM")


def flood(s, chunk, total):
    """Types total bytes as keys, chunk after chunk, while the screen is
    read; the number of bytes the terminal took before the deadline."""
    written = 0
    end = time.monotonic() + DEADLINE
    stop = threading.Event()

    def reader():
        while not stop.is_set():
            s.pump(0.05)

    thread = threading.Thread(target=reader)
    thread.start()
    # A program that stops reading its keys must not hold the test.
    os.set_blocking(s.child.child_fd, False)
    try:
        while written < total and time.monotonic() < end:
            if select.select([], [s.child.child_fd], [], 0.1)[1]:
                try:
                    written += os.write(s.child.child_fd, chunk[:total - written])
                except BlockingIOError:
                    pass
    finally:
        os.set_blocking(s.child.child_fd, True)
        stop.set()
        thread.join()
    return written


class Install(WayOutTable, unittest.TestCase):
    def setUp(self):
        self.package = scratch_folder(self, "ormek-package-")
        for name in ("ORMEKDOS.HLP", "DEMO.BIN", "DEMO.JED"):
            shutil.copy(os.path.join(BUILD, name), self.package)
        shutil.copy(os.path.join(BUILD, "bin", "ORMEKDOS"), os.path.join(self.package, "ORMEKDOS.EXE"))

    def start(self, env=None):
        # Each session installs afresh: the target folder is yet to be made.
        self.drive_c = scratch_folder(self, "ormek-drive-c-")
        s = Session("INSTALL", env={"ORMEK_DRIVE_C": self.drive_c, **(env or {})}, cwd=self.package,
                    preexec_fn=no_core_dump)
        self.addCleanup(lambda: s.child.isalive() and s.terminate())
        return s

    def at_menu(self):
        s = self.start()
        s.wait_for("Installation du programmateur ORMEK SYS QX3")
        return s

    def at_prompt(self):
        s = self.at_menu()
        s.key(KEY_DOWN + KEY_DOWN + "\r")
        s.wait_for("LANCE L'INSTALLATION")
        return s

    def at_question(self):
        """The installation started: the target folder is to be made."""
        s = self.at_prompt()
        s.key("\r")
        s.wait_for("Creation du repertoire :C:\\ORMEK")
        return s

    def at_copy(self):
        """Half-way through the copy of a program file large enough to take
        a while. The installer is stopped there, so that the way out finds
        it copying however the machine is loaded; it goes on once left."""
        with open(os.path.join(self.package, "ORMEKDOS.EXE"), "r+b") as f:
            f.truncate(32 << 20)
        s = self.at_question()
        s.key("\r")
        source = os.path.realpath(os.path.join(self.package, "ORMEKDOS.EXE"))
        wait_open(self, s.child.pid, source)
        os.kill(s.child.pid, signal.SIGSTOP)
        self.addCleanup(lambda: s.child.isalive() and os.kill(s.child.pid, signal.SIGCONT))
        self.assertIn(source, open_files(s.child.pid), "the copy ended before the installer was stopped")
        s.go_on = lambda: os.kill(s.child.pid, signal.SIGCONT)
        # Nothing is put in place before every file is written in full.
        target = os.path.join(self.drive_c, "ORMEK")
        s.left_behind = lambda: os.listdir(target)
        return s

    def at_dialog(self):
        s = self.start({"ORMEK_WINDOWS": "3.10"})
        s.wait_for("C:\\ORMEK")
        return s

    WAYS = (CTRL_C, signal.SIGTERM, signal.SIGHUP)

    def test_every_way_out_at_the_menu(self):
        self.every_way(self.at_menu, self.WAYS)

    def test_every_way_out_at_a_prompt(self):
        self.every_way(self.at_prompt, self.WAYS)

    def test_every_way_out_at_a_question(self):
        self.every_way(self.at_question, self.WAYS)

    def test_every_way_out_during_a_copy(self):
        self.every_way(self.at_copy, self.WAYS)

    def test_every_way_out_at_the_windows_dialog(self):
        self.every_way(self.at_dialog, self.WAYS)

    def test_every_way_out_while_the_terminal_reads_nothing(self):
        self.every_way(self.at_menu, (CTRL_C, signal.SIGTERM), stopped=True)


class Qx3(WayOutTable, unittest.TestCase):
    def setUp(self):
        self.folder = scratch_folder(self, "qx3-e2e-")

    def start(self, port):
        s = Session("qx3", cwd=self.folder, args=["--port", port, "read", "source", os.path.join(self.folder, "o.bin")],
                    preexec_fn=no_core_dump)
        self.addCleanup(lambda: s.child.isalive() and s.terminate())
        return s

    def at_read(self):
        sim = Simulator("type=27256", "pace=line")
        self.addCleanup(sim.stop)
        s = self.start(sim.path)
        s.wait_for("Reading the source EPROM")
        return s

    def test_every_way_out_during_a_read(self):
        self.every_way(self.at_read, (CTRL_C, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT))

    def test_every_way_out_while_the_terminal_takes_no_output(self):
        """qx3 leaves the terminal's modes alone: XOFF (Ctrl+S) stops its
        output, and the next progress line blocks in write()."""
        for way in (CTRL_C, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(way=way_name(way)):
                s = self.at_read()
                s.key(XOFF)
                wait_blocked_in_write(self, s.child.pid)
                self.check_leaving(s, way, way_name(way) + " after XOFF")

    def test_every_way_out_gives_the_port_back(self):
        for way in (CTRL_C, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1):
            with self.subTest(way=way_name(way)):
                master, line = os.openpty()
                self.addCleanup(os.close, master)
                self.addCleanup(os.close, line)
                s = self.start(os.ttyname(line))
                # Its first byte: the port is open and waits for the module.
                ready = readable(master, DEADLINE)
                self.assertTrue(ready, "qx3 never wrote to the port")
                self.assertEqual(exclusive(line), 1, "the port is held exclusively while in use")
                leave(s, way)
                self.assertEqual(s.wait_exit(), expected_status(way))
                self.assertEqual(exclusive(line), 0, f"{way_name(way)}: the port stayed exclusive")


def open_files(pid):
    """The paths of the files pid has open."""
    paths = set()
    folder = f"/proc/{pid}/fd"
    for fd in os.listdir(folder):
        try:
            paths.add(os.readlink(os.path.join(folder, fd)))
        except FileNotFoundError:
            pass
    return paths


def wait_open(test, pid, path):
    end = time.monotonic() + DEADLINE
    while path not in open_files(pid):
        if time.monotonic() > end:
            test.fail(f"{path} was never opened")
        time.sleep(0.001)


# The number of write() in /proc/PID/syscall.
WRITE_SYSCALL = {"x86_64": 1, "aarch64": 64}.get(os.uname().machine)


def wait_blocked_in_write(test, pid):
    if WRITE_SYSCALL is None:
        test.skipTest(f"write's system call number on {os.uname().machine}")
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        with open(f"/proc/{pid}/syscall") as f:
            if f.read().split()[0] == str(WRITE_SYSCALL):
                return
        time.sleep(0.05)
    test.fail("the program never blocked writing to the stopped terminal")


def exclusive(fd):
    return struct.unpack("i", fcntl.ioctl(fd, TIOCGEXCL, b"\0" * 4))[0]


def readable(fd, timeout):
    return bool(select.select([fd], [], [], timeout)[0])


if __name__ == "__main__":
    unittest.main()
