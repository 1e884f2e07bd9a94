#!/usr/bin/env python3
"""Fails when a program holds code or data of a library it must not link.

Usage: links_no_code_of.py PROGRAM LIBRARY. Every global symbol the library
defines is looked for among the symbols the program defines; any found is
printed, demangled, and the check fails.
"""
import subprocess
import sys

# Code, initialised data, read-only data and zeroed data.
STRONG = set("TDRB")


def defined(path):
    listing = subprocess.run(["nm", "-C", "--defined-only", "-g", path], check=True,
                             capture_output=True, text=True).stdout
    names = set()
    for line in listing.splitlines():
        parts = line.split(maxsplit=2)
        if len(parts) == 3 and parts[1] in STRONG:
            names.add(parts[2])
    return names


def main():
    program, library = sys.argv[1], sys.argv[2]
    kit = defined(library)
    if not kit:
        print(f"{library}: defines no symbol; the check would prove nothing")
        return 2
    found = sorted(kit & defined(program))
    for name in found:
        print(f"{program}: holds {name} of {library}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
