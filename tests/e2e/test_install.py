"""INSTALL as a user runs it: the DOS part and the Windows 3.x part, in a
pseudo-terminal, installing from a package folder into a mapped drive C:."""

import os
import shutil
import unittest

from session import BUILD, ESC_ALONE, KEY_DOWN, Session, scratch_folder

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
        s.key(ESC_ALONE)
        s.wait_for("Sortie du programme")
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


if __name__ == "__main__":
    unittest.main()
