#!/usr/bin/env python3
"""Fails when a file of a lower folder includes a header of a higher one.

Each product folder may include only the folders below it, as the libraries
link: a folder missing from the table is an error too, so that a new one is
placed before it is used.
"""
import pathlib
import re
import sys

BELOW = {
    # The program's own state, held below every subsystem that uses it.
    "program": set(),
    "platform": set(),
    "simulator": {"platform"},
    "boot": {"simulator", "platform"},
    "screen": {"program", "platform"},
    "serial": {"platform"},
    "buffer": {"screen", "program", "platform"},
    # The link and the device operations show nothing themselves: they
    # report to a sink, which each program draws or prints its own way.
    "link": {"serial", "program", "platform"},
    "device": {"link", "serial", "buffer", "program", "platform"},
    "console": {"boot", "device", "link", "serial", "buffer", "screen", "program", "platform"},
    "install": {"screen", "program", "platform"},
    "cli": {"boot", "device", "link", "serial", "buffer", "screen", "program", "platform"},
    "data": set(),
}
# Tests and benchmarks sit above everything and may include any folder.
ABOVE_ALL = {"tests", "bench"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/', re.MULTILINE)
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


def violations(root):
    found = []
    folders = [d for d in sorted(root.iterdir())
               if d.is_dir() and d.name not in ABOVE_ALL and not d.name.startswith((".", "build"))]
    for path in (p for d in folders for p in sorted(d.rglob("*"))):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        relative = path.relative_to(root)
        folder = relative.parts[0]
        if folder not in BELOW:
            found.append(f"{relative}: folder {folder}/ has no place in the layering table")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="latin-1")):
            if included != folder and included not in BELOW[folder]:
                found.append(f"{relative}: includes {included}/, which is not below {folder}/")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = violations(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
