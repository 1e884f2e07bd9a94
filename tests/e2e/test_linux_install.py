"""make install and make uninstall into a staging folder (DESTDIR): the file
list, man pages that render without warnings, and an installed ORMEKDOS that
shows the installed help from a folder that has none."""

import os
import subprocess
import unittest

from session import BUILD, Session, scratch_folder

SOURCE = os.environ.get("ORMEK_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
PREFIX = "/usr/local"
INSTALLED = sorted([
    "bin/INSTALL", "bin/ORMEKDOS", "bin/qx3", "bin/qx3sim",
    "share/man/man1/INSTALL.1", "share/man/man1/ORMEKDOS.1", "share/man/man1/qx3.1", "share/man/man1/qx3sim.1",
    "share/ormek/DEMO.BIN", "share/ormek/DEMO.JED", "share/ormek/ORMEKDOS.HLP",
    "share/bash-completion/completions/qx3",
])


def completions(script, *words):
    """What bash offers for the last of the words typed after qx3."""
    line = " ".join(words)
    program = (f'source "$1"; COMP_WORDS=(qx3 {line}); COMP_CWORD={len(words)}; '
               '_qx3; printf "%s\\n" "${COMPREPLY[@]}"')
    done = subprocess.run(["bash", "-c", program, "bash", script], capture_output=True, text=True, check=True)
    return sorted(done.stdout.split())


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, names in os.walk(folder) for f in names)


class LinuxInstall(unittest.TestCase):
    def make(self, target, destdir):
        # -o build: the programs of this build as they are, not rebuilt.
        subprocess.run(["make", "-s", "-C", SOURCE, "-o", "build", target, f"DESTDIR={destdir}",
                        f"PREFIX={PREFIX}", f"BUILD={os.path.abspath(BUILD)}"],
                       check=True, stdout=subprocess.DEVNULL)

    def test_install_then_uninstall(self):
        destdir = scratch_folder(self, "ormek-destdir-")
        self.make("install", destdir)
        root = destdir + PREFIX
        self.assertEqual(files_under(destdir), [PREFIX.lstrip("/") + "/" + f for f in INSTALLED])

        for page in ("ORMEKDOS.1", "INSTALL.1", "qx3.1", "qx3sim.1"):
            shown = subprocess.run(["man", "--warnings", "-l", os.path.join(root, "share/man/man1", page)],
                                   capture_output=True, text=True, env={**os.environ, "MANWIDTH": "80"})
            self.assertEqual(shown.stderr, "", page)
            for heading in ("NAME", "DESCRIPTION", "EXIT STATUS", "FILES", "EXAMPLES"):
                self.assertIn(heading, shown.stdout, page)

        script = os.path.join(root, "share/bash-completion/completions/qx3")
        for words, offered in [(("",), ["blank", "convert", "copy", "help", "info", "list", "mach", "program", "read",
                                        "verify"]),
                               (("ma",), ["mach"]),
                               (("--json", "mach", ""), ["blank", "copy", "erase", "program", "protect", "read",
                                                         "verify"]),
                               (("--format", ""), ["bin", "hex", "jedec", "srec"]),
                               (("--port", "sim", "--expect", "271"), ["27128"]),
                               (("--no-b",), ["--no-blank-check"])]:
            self.assertEqual(completions(script, *words), offered, words)

        elsewhere = scratch_folder(self, "ormek-elsewhere-")
        s = Session(os.path.join(root, "bin/ORMEKDOS"), env={"ORMEK_COM1": "sim:pace=fast", "ORMEK_COM2": "none"},
                    cwd=elsewhere)
        s.leave_help("CONTENU DU BUFFER : VIDE")
        s.key("q")
        s.key("\r")
        self.assertEqual(s.wait_exit(), 0)

        self.make("uninstall", destdir)
        self.assertEqual(files_under(destdir), [])


if __name__ == "__main__":
    unittest.main()
