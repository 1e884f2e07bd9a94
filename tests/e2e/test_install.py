"""INSTALL as a user runs it: the DOS part and the Windows 3.x part, in a
pseudo-terminal, installing from a package folder into a mapped drive C:."""

import os
import resource
import shutil
import signal
import subprocess
import unittest

from session import BUILD, KEY_DOWN, Session, program, scratch_folder

PACKAGE = ("ORMEKDOS.HLP", "DEMO.BIN", "DEMO.JED")
ALT_F4 = "\x1b[1;3S"


class Installer(unittest.TestCase):
    def setUp(self):
        self.package = scratch_folder(self, "ormek-package-")
        self.drive_c = scratch_folder(self, "ormek-drive-c-")
        for name in PACKAGE:
            shutil.copy(os.path.join(BUILD, name), self.package)
        shutil.copy(os.path.join(BUILD, "bin", "ORMEKDOS"), os.path.join(self.package, "ORMEKDOS.EXE"))

    def check_installed(self):
        target = os.path.join(self.drive_c, "ORMEK")
        self.assertEqual(sorted(os.listdir(target)), sorted(PACKAGE + ("ORMEKDOS.EXE",)))
        for name in os.listdir(target):
            with open(os.path.join(target, name), "rb") as a, open(os.path.join(self.package, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    def test_dos_part_installs_into_the_mapped_drive(self):
        s = Session("INSTALL", env={"ORMEK_DRIVE_C": self.drive_c}, cwd=self.package)
        s.wait_for("Installation du programmateur ORMEK SYS QX3")
        self.assertEqual(s.term.text(10)[32:38], "\\ORMEK")
        s.key(KEY_DOWN)
        s.key(KEY_DOWN)
        s.key("\r")
        s.wait_for("LANCE L'INSTALLATION")
        s.key("\r")
        s.wait_for("Creation du repertoire :C:\\ORMEK")
        s.key("\r")
        s.wait_for("Installation Effectuee avec succes")
        s.key("\r")
        self.check_installed()
        s.lone_escape(shows="Sortie du programme")
        s.key("\r")
        self.assertEqual(s.wait_exit(), 0)
        self.assertTrue(s.terminal_restored())
        self.assertEqual(s.term.unknown, [])

    def test_windows_part_installs_through_its_dialog(self):
        env = {"ORMEK_DRIVE_C": self.drive_c, "ORMEK_WINDOWS": "3.10"}
        s = Session("INSTALL", env=env, cwd=self.package)
        s.wait_for("Installation du ORMEK SYS QX3")
        s.wait_for("C:\\ORMEK")
        s.key("\t")  # from "Fin du programme" to "Lance l'installation"
        s.key("\r")
        s.wait_for("Creation du repertoire :C:\\ORMEK")
        s.key("\r")
        s.wait_for("Installation termin\u00e9e")
        s.key("\r")
        self.check_installed()
        s.key(ALT_F4)
        s.wait_for("Voulez vous quitter le programme")
        s.key("\r")
        self.assertEqual(s.wait_exit(), 0)
        self.assertTrue(s.terminal_restored())
        self.assertEqual(s.term.unknown, [])

    def test_dos_part_under_a_file_size_limit_keeps_the_old_installation_and_says_why(self):
        target = os.path.join(self.drive_c, "ORMEK")
        os.mkdir(target)
        old = {name: f"the installed {name}".encode() for name in PACKAGE + ("ORMEKDOS.EXE",)}
        for name, data in old.items():
            with open(os.path.join(target, name), "wb") as f:
                f.write(data)
        errors = os.path.join(scratch_folder(self, "ormek-errors-"), "stderr")

        def limited():
            # As a shell leaves it: SIGXFSZ at its default, which kills.
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (100000, resource.RLIM_INFINITY))

        s = Session("INSTALL", env={"ORMEK_DRIVE_C": self.drive_c}, cwd=self.package, preexec_fn=limited,
                    stderr=errors)
        s.wait_for("Installation du programmateur ORMEK SYS QX3")
        s.key(KEY_DOWN)
        s.key(KEY_DOWN)
        s.key("\r")
        s.wait_for("LANCE L'INSTALLATION")
        s.key("\r")
        s.wait_for("Installation interrompue")
        s.key("\r")
        s.wait_gone("Installation interrompue")
        # The small files fit under the limit, the program does not: none of
        # them is replaced, and no temporary file is left.
        self.assertEqual(sorted(os.listdir(target)), sorted(old))
        for name, data in old.items():
            with open(os.path.join(target, name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        with open(errors, "rb") as f:
            self.assertEqual(f.read(), b"", "nothing on stderr while the screen is the program's")
        s.lone_escape(shows="Sortie du programme")
        s.key("\r")
        self.assertEqual(s.wait_exit(), 1, "the last installation failed")
        self.assertTrue(s.terminal_restored())
        with open(errors, "rb") as f:
            self.assertEqual(f.read().decode("utf-8").splitlines(),
                             ["C:\\ORMEK\\ORMEKDOS.EXE : taille de fichier limit\u00e9e (ulimit -f)"])

    def test_help_and_arguments(self):
        for args, code, on_stdout in ((["--help"], 0, True), (["--version"], 2, False), (["--help", "x"], 2, False),
                                      (["C:\\ORMEK"], 2, False)):
            with self.subTest(args=args):
                done = subprocess.run([program("INSTALL"), *args], cwd=self.package, capture_output=True, timeout=60,
                                      env={"PATH": os.environ.get("PATH", ""), "ORMEK_WINDOWS": "bad"})
                self.assertEqual(done.returncode, code)
                usage, other = (done.stdout, done.stderr) if on_stdout else (done.stderr, done.stdout)
                self.assertTrue(usage.startswith("Usage : INSTALL\n".encode()), usage)
                self.assertEqual(other, b"")
                self.assertNotIn(b"\x1b", usage, "the screen is never taken")

    def test_windows_before_3_10_refuses_to_start(self):
        for version, starts in (("3.0", False), ("2.11", False), ("3.11", True)):
            with self.subTest(version=version):
                env = {"ORMEK_DRIVE_C": self.drive_c, "ORMEK_WINDOWS": version}
                s = Session("INSTALL", env=env, cwd=self.package)
                if starts:
                    s.wait_for("Installation du ORMEK SYS QX3")
                    s.terminate()
                    continue
                self.assertNotEqual(s.wait_exit(), 0)
                self.assertIn("INSTALL demande Windows 3.10".encode(), bytes(s.output))
                self.assertEqual(bytes(s.output).count(b"\n"), 1, "one line")
                self.assertNotIn(b"\x1b[?1049h", bytes(s.output), "the screen was never taken")


if __name__ == "__main__":
    unittest.main()
