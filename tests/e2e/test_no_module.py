"""Why no module was found: once ORMEKDOS has said "MODULE ORMEK SYS
INTROUVABLE" and taken its key, and the terminal is back, one line per port on
stderr names what the port was wired to and why it gave nothing."""

import fcntl
import os
import pty
import shutil
import stat
import termios
import unittest

from session import Session, program, scratch_folder


def pseudo_terminal(test):
    """A pseudo-terminal that nobody answers on; its slave's path."""
    master, slave = pty.openpty()
    test.addCleanup(os.close, master)
    test.addCleanup(os.close, slave)
    return os.ttyname(slave), slave


NOBODY = 65534


def as_nobody():
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def reachable_by_others(path):
    """Every folder above path lets a user who is neither its owner nor in
    its group through."""
    folder = os.path.dirname(os.path.abspath(path))
    while True:
        if not os.stat(folder).st_mode & stat.S_IXOTH:
            return False
        if folder == "/":
            return True
        folder = os.path.dirname(folder)


def program_for_nobody(test):
    """A copy of ORMEKDOS that nobody can run: the build folder may sit in
    a folder only its owner enters (a clone in /root or in mktemp -d)."""
    folder = scratch_folder(test, "ormek-nobody-")
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, "ORMEKDOS")
    shutil.copy(program("ORMEKDOS"), copy)
    if not reachable_by_others(copy):
        test.skipTest(f"the temporary folder {folder} is closed to other users, so nobody cannot run ORMEKDOS")
    return copy


class WhyNoModule(unittest.TestCase):
    def explain(self, com1, com2, preexec_fn=None, name="ORMEKDOS"):
        folder = scratch_folder(self, "ormek-nomodule-")
        os.chmod(folder, 0o777)
        errors = os.path.join(folder, "stderr")
        with open(errors, "w"):
            pass
        os.chmod(errors, 0o666)
        s = Session(name, env={"ORMEK_COM1": com1, "ORMEK_COM2": com2}, cwd=folder,
                    preexec_fn=preexec_fn, stderr=errors)
        s.wait_for("MODULE ORMEK SYS INTROUVABLE")
        with open(errors, "rb") as f:
            self.assertEqual(f.read(), b"", "nothing on stderr while the screen is the program's")
        s.key("x")
        self.assertEqual(s.wait_exit(), 1)
        self.assertTrue(s.terminal_restored())
        with open(errors, "rb") as f:
            return f.read().decode("utf-8").splitlines()

    def test_a_missing_device_and_a_file_that_is_no_terminal(self):
        folder = scratch_folder(self, "ormek-plain-")
        plain = os.path.join(folder, "plain")
        with open(plain, "w"):
            pass
        self.assertEqual(self.explain("/dev/ormek-no-such-device", plain), [
            "COM1 (/dev/ormek-no-such-device) : périphérique inexistant",
            f"COM2 ({plain}) : pas un terminal",
        ])

    def test_a_device_held_by_another_program_and_a_silent_one(self):
        held, held_fd = pseudo_terminal(self)
        fcntl.ioctl(held_fd, termios.TIOCEXCL)
        silent, _ = pseudo_terminal(self)
        self.assertEqual(self.explain(held, silent), [
            f"COM1 ({held}) : occupé par un autre programme (ouverture exclusive refusée)",
            f"COM2 ({silent}) : ouvert, mais aucune réponse ORMEK SYS",
        ])

    def test_a_device_without_permission_names_the_dialout_group(self):
        denied, denied_fd = pseudo_terminal(self)
        os.fchmod(denied_fd, 0o600)
        if os.getuid() == 0:
            lines = self.explain(denied, "none", preexec_fn=as_nobody, name=program_for_nobody(self))
        else:
            lines = self.explain(denied, "none")
        self.assertEqual(lines, [
            f"COM1 ({denied}) : accès refusé (rejoindre le groupe dialout : sudo usermod -aG dialout $USER, "
            "puis ouvrir une nouvelle session)",
            "COM2 : relié à rien (none)",
        ])


if __name__ == "__main__":
    unittest.main()
