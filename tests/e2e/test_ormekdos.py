"""ORMEKDOS as a user runs it: in a pseudo-terminal, with qx3sim on another one."""

import os
import shutil
import unittest

from session import (BUILD, HELP_KEYS, KEY_DOWN, KEY_F1, OPERATION_DEADLINE, Session, Simulator, line_paced,
                     scratch_folder)

# The bytes that a fresh demo folder holds, from the build tree.
DEMO_FILES = ("ORMEKDOS.HLP", "DEMO.BIN", "DEMO.JED")


def make_demo_folder(test):
    folder = scratch_folder(test, "ormek-e2e-")
    for name in DEMO_FILES:
        shutil.copy(os.path.join(BUILD, name), folder)
    return folder


def read(path):
    with open(path, "rb") as f:
        return f.read()


def jedec_fuse_map(path):
    """The 61x72 fuse bytes that a JEDEC file of the program's own writer describes."""
    rows = [[0x0F] * 72 for _ in range(61)]
    for line in read(path).decode("latin-1").splitlines():
        if not line.startswith("L"):
            continue
        number, fuses = line[1:].split(" ", 1)
        first = int(number)
        block, n = divmod(first, 3888)
        for k, ch in enumerate(fuses.split("*")[0]):
            if ch != "0":
                continue
            if n < 3744:
                rows[k][n // 52] &= ~(1 << block) & 0xFF
            else:
                group, row = divmod(n + k - 3744, 9)
                for c in range(4 + 4 * group, 8 + 4 * group):
                    rows[52 + row][c] &= ~(1 << block) & 0xFF
    return rows


def converted_image(rows, protect):
    image = bytearray(b"\xff" * 32768)
    header = b"ORMEK SYS JEDEC EPROM MACH 130/131 VERSION 01.00"
    image[0:48] = header
    image[48] = image[49] = 0
    for r in range(61):
        for j in range(72):
            image[50 + 144 * r + 2 * j] = rows[r][j]
            image[51 + 144 * r + 2 * j] = rows[r][71 - j]
    image[8834] = ord("P")
    image[8835] = ord("2" if protect else "0")
    return bytes(image)


# The line of the entry selected at start, on the last row.
FIRST_STATUS = "CHARGEMENT DU BUFFER A PARTIR D'UN FICHIER JEDEC PC"


def cells(term):
    """Every cell's character and attribute."""
    return [[(c.ch, c.attr()) for c in row] for row in term.cells]


class TerminalSize(unittest.TestCase):
    """An 80x24 terminal, as most open, is asked for the 25th row."""

    REQUEST = b"\x1b[8;25;80t"
    BACK = b"\x1b[8;24;80t"
    LEAVE = b"\x1b[?1049l"

    def setUp(self):
        self.sim = Simulator("pace=fast")
        self.s = Session("ORMEKDOS", env={"ORMEK_COM1": self.sim.path, "ORMEK_COM2": "none"},
                         cwd=make_demo_folder(self), rows=24)

    def tearDown(self):
        if self.s.child.isalive():
            self.s.terminate()
        self.sim.stop()

    def quit(self):
        s = self.s
        s.leave_help("CONTENU DU BUFFER : VIDE")
        s.key("q")
        s.key("\r")
        self.assertEqual(s.wait_exit(), 0)
        self.assertTrue(s.terminal_restored())

    def test_a_terminal_that_grows_shows_the_screen_and_is_given_its_size_back(self):
        s = self.s
        s.wait_output(self.REQUEST)
        self.assertEqual(s.output.count(self.REQUEST), 1)
        s.resize(25, 80)
        s.wait_for(HELP_KEYS)
        self.assertNotIn(b"Terminal trop petit", s.output)
        self.quit()
        self.assertIn(self.BACK, s.output[s.output.rindex(self.LEAVE):])

    def test_a_terminal_that_stays_small_gets_the_notice_and_no_size_back(self):
        s = self.s
        s.wait_output(self.REQUEST)
        s.wait_for("Terminal trop petit")
        self.assertIn("(80 x 24)", s.term.screen_text())
        self.assertIn("80 x 25", s.term.screen_text())
        s.terminate()
        self.assertTrue(s.terminal_restored())
        self.assertEqual(s.output.count(self.REQUEST), 1)
        self.assertNotIn(b"\x1b[8;", s.output[s.output.rindex(self.LEAVE):])


class Discovery(unittest.TestCase):
    def test_no_module_ends_with_code_1_after_the_two_lines(self):
        s = Session("ORMEKDOS", env={"ORMEK_COM1": "none", "ORMEK_COM2": "none"}, cwd=make_demo_folder(self))
        s.wait_for("Recherche port COM :")
        s.wait_for("MODULE ORMEK SYS INTROUVABLE")
        s.wait_for("VERIFIEZ VOS CABLES ET/OU SON ALIMENTATION")
        self.assertIn("COM2: en cours", s.term.screen_text())
        s.key("x")
        self.assertEqual(s.wait_exit(), 1)
        self.assertTrue(s.terminal_restored())

    def check_found_on(self, com):
        sim = Simulator("pace=fast")
        try:
            other = "ORMEK_COM2" if com == 1 else "ORMEK_COM1"
            s = Session("ORMEKDOS", env={f"ORMEK_COM{com}": sim.path, other: "none"}, cwd=make_demo_folder(self))
            s.leave_help("FONCTIONS MACH")
            s.wait_for("version programmateur : 3.00")
            x, y = s.wait_for("J: CHARGER BUFFER JEDEC")
            self.assertEqual((x, y), (6, 8))
            self.assertEqual(s.term.cell(x, y).attr(), 0x9E, "the selected entry blinks yellow on blue")
            self.assertEqual(s.term.cell(1, 1).ch, "\u2554")
            self.assertEqual(s.term.cell(1, 1).attr(), 0x1F)
            s.key("q")
            s.key("\r")
            self.assertEqual(s.wait_exit(), 0)
            self.assertTrue(s.terminal_restored())
            self.assertEqual(s.term.unknown, [])
        finally:
            sim.stop()

    def test_module_on_com1(self):
        self.check_found_on(1)

    def test_module_on_com2_only(self):
        self.check_found_on(2)


# The pseudo-terminal carries the module's bytes at 9600 bit/s, as a real
# line would: a 2764 keeps the session's transfers to about a minute.
CHIP = 8192


class WorkingSession(unittest.TestCase):
    def setUp(self):
        self.folder = make_demo_folder(self)
        self.source = bytes((i * 7 + (i >> 8)) & 0xFF for i in range(CHIP))
        with open(os.path.join(self.folder, "source.bin"), "wb") as f:
            f.write(self.source)
        chips = [f"source={self.folder}/source.bin", f"dest={self.folder}/dest.bin", f"mach={self.folder}/mach.bin"]
        self.sim = Simulator("pace=fast", "type=2764", *chips)
        self.s = Session("ORMEKDOS", env={"ORMEK_COM1": self.sim.path, "ORMEK_COM2": "none"}, cwd=self.folder)
        self.s.leave_help("CONTENU DU BUFFER : VIDE")

    def tearDown(self):
        if self.s.child.isalive():
            self.s.terminate()
        self.sim.stop()

    def run_entry(self, keys, result, timeout=OPERATION_DEADLINE):
        self.s.key(keys)
        self.s.key("\r")
        self.s.wait_for(result, timeout=timeout)

    def answer(self, prompt, text):
        self.s.wait_for(prompt)
        self.s.key(text + "\r")

    @line_paced
    def test_eprom_and_mach_work_end_to_end(self):
        s = self.s
        demo = read(os.path.join(self.folder, "DEMO.BIN"))
        self.run_entry("l", "Fichier eprom \u00e0 lire:")
        self.answer("Fichier eprom", "DEMO.BIN")
        s.wait_for("FICHIER EPROM CHARGE")
        s.wait_for("FICHIER EPROM CHECKSUM : %04X" % (sum(demo[:32768]) & 0xFFFF))

        self.run_entry("b", "REUSSITE TEST VIRGINITE EPROM DESTINATION")
        self.run_entry("y", "EPROM DESTINATION VERIFIEE")
        self.assertEqual(read(os.path.join(self.folder, "dest.bin")), demo[:CHIP].ljust(CHIP, b"\xff"))
        s.key(KEY_DOWN)  # entry 17, the verification alone
        self.run_entry("", "EPROM DESTINATION VERIFIEE")

        self.run_entry("x", "EPROM SOURCE LUE")
        s.wait_for("FICHIER EPROM CHECKSUM : %04X" % (sum(self.source) & 0xFFFF))
        self.run_entry("s", "Nom du fichier Eprom :")
        self.answer("Nom du fichier Eprom", "SAVED.BIN")
        s.wait_for("BUFFER EPROM SAUVEGARDE")
        self.assertEqual(read(os.path.join(self.folder, "SAVED.BIN")), self.source.ljust(32768, b"\xff"))

        self.run_entry("j", "Fichier jedec \u00e0 lire:")
        self.answer("Fichier jedec", "DEMO.JED")
        s.wait_for("FICHIER JEDEC CHARGE")
        s.wait_for("CONTENU DU BUFFER : FICHIER MACH")
        self.run_entry("m", "REUSSITE PROTECTION MACH")

        self.run_entry("t", "Voulez vous une protection du MACH (O/N) :")
        s.key("n")
        s.wait_for("FICHIER JEDEC CONVERTI EN EPROM")
        self.run_entry("s", "Nom du fichier Eprom :")
        self.answer("Nom du fichier Eprom", "CONV.BIN")
        s.wait_for("BUFFER EPROM SAUVEGARDE")
        expected = converted_image(jedec_fuse_map(os.path.join(self.folder, "DEMO.JED")), protect=False)
        self.assertEqual(read(os.path.join(self.folder, "CONV.BIN")), expected)

        s.key(KEY_F1)
        s.wait_for("BAS : PAGE SUIVANTE")
        s.key(KEY_DOWN)
        s.wait_for("HAUT : PAGE PRECEDENTE")
        # This page names the menu's frames too: the Escape is seen taken
        # when the key line is gone.
        s.lone_escape(gone=HELP_KEYS, shows="FONCTIONS EPROM")

        s.key("q")
        s.key("\r")
        self.assertEqual(s.wait_exit(), 0)
        self.assertTrue(s.terminal_restored())
        self.assertEqual(s.term.unknown, [])

    def test_keys_are_dropped_with_a_bell_while_the_terminal_is_too_small(self):
        s = self.s
        # The whole first frame: its last row is the selected entry's line,
        # then the cursor goes back after the buffer line.
        s.wait_until(lambda: s.term.find(FIRST_STATUS) and (s.term.x, s.term.y) == (54, 3), "the first frame never ended")
        before = cells(s.term)
        s.resize(20, 70)
        s.wait_for("Terminal trop petit")
        self.assertIn("(70 x 20)", s.term.screen_text())
        self.assertIn("80 x 25", s.term.screen_text())
        bells = s.term.bells
        # Two moves, a hot key and Enter: any of them would act unseen. Each
        # is refused before the next is sent, and all before the resize.
        for count, key in enumerate((KEY_DOWN, KEY_DOWN, "q", "\r"), 1):
            s.key(key)
            s.wait_bells(bells + count)
        s.resize(25, 80)
        s.wait_gone("Terminal trop petit")
        s.wait_until(lambda: cells(s.term) == before, "the screen never came back as it was")
        self.assertEqual(s.term.bells - bells, 4)
        self.assertTrue(s.child.isalive())


class SilentModule(unittest.TestCase):
    @line_paced
    def test_silence_in_a_read_is_reported_and_the_next_key_works(self):
        folder = make_demo_folder(self)
        sim = Simulator("pace=fast", "silent_after=5000")
        try:
            s = Session("ORMEKDOS", env={"ORMEK_COM1": sim.path, "ORMEK_COM2": "none"}, cwd=folder)
            s.leave_help("FONCTIONS MACH")
            s.key("x")
            s.key("\r")
            s.wait_for("PROGRESSION DE LA LECTURE EPROM SOURCE 27256")
            # 5000 bytes at 9600 bit/s, then the 5 s limit.
            s.wait_for("Erreur de communication", timeout=OPERATION_DEADLINE)
            s.key(" ")  # dismisses the error frame; the message stays until the next key
            s.wait_for("Erreur de communication")
            s.key("q")  # clears the frame, then selects the last entry
            s.wait_gone("Erreur de communication")
            s.key("\r")
            self.assertEqual(s.wait_exit(), 0)
            self.assertTrue(s.terminal_restored())
        finally:
            sim.stop()

    def test_sigterm_gives_the_terminal_back(self):
        sim = Simulator("pace=fast")
        try:
            s = Session("ORMEKDOS", env={"ORMEK_COM1": sim.path, "ORMEK_COM2": "none"}, cwd=make_demo_folder(self))
            s.wait_for(HELP_KEYS)
            s.terminate()
            self.assertTrue(s.terminal_restored())
        finally:
            sim.stop()


if __name__ == "__main__":
    unittest.main()
