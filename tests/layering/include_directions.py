#!/usr/bin/env python3
"""Fails when an include breaks the layering of the folders.

Usage: include_directions.py SOURCE_ROOT LINK_GRAPH
       include_directions.py --self-check

Each product folder includes only the folders of its row in BELOW, and its
row lists exactly the folders it does include. What a folder includes it
must link: LINK_GRAPH, written by CMake, holds one line per target of the
product folders, "target folder linked-target...", and each folder's
targets reach, directly or through other targets, a library of every folder
in its row, while linking directly no library of a folder outside it.

Every file under the source root is read whatever its suffix, with angle
and quoted includes alike; hidden folders and build trees (a folder holding
a CMakeCache.txt) are left out. No include climbs with "..", starts at "/"
or names its header through a macro, and a private header is included only
from its own folder. --self-check runs the check on small trees, each
showing one fault it must find.
"""
import pathlib
import re
import sys
import tempfile

BELOW = {
    # The program's own state, held below every subsystem that uses it.
    "program": set(),
    "platform": set(),
    "simulator": {"platform"},
    "boot": {"simulator", "program", "platform"},
    "screen": {"program", "platform"},
    "serial": {"platform"},
    "buffer": {"program", "platform"},
    # The link and the device operations show nothing themselves: they
    # report to a sink, which each program draws or prints its own way.
    "link": {"serial", "program", "platform"},
    "device": {"link", "buffer", "platform"},
    "console": {"boot", "device", "link", "buffer", "screen", "platform"},
    "install": {"screen", "program", "platform"},
    "cli": {"boot", "device", "link", "buffer", "platform"},
    "data": set(),
}
# Tests and benchmarks sit above everything and may include any folder.
ABOVE_ALL = {"tests", "bench"}
# Headers that only their own folder may include.
PRIVATE = {"platform/machine_state.h": "platform"}
# Far fewer files than the tree holds: a wrong or empty root fails.
MIN_FILES = 100

DIRECTIVE = re.compile(r"^[ \t]*#[ \t]*include\b[ \t]*(.*)$", re.MULTILINE)
HEADER = re.compile(r'^(?:"([^"]*)"|<([^>]*)>)')
# A lone name, or a call of one: the header comes from a macro.
MACRO = re.compile(r"^[A-Za-z_]\w*\s*(\(.*\))?\s*(//.*|/\*.*)?$")


def read_graph(text):
    """Target -> (folder, linked targets)."""
    graph = {}
    for line in text.splitlines():
        fields = line.split()
        if len(fields) >= 2:
            graph[fields[0]] = (fields[1], fields[2:])
    return graph


def linked_folders(graph, folder):
    """The folders a folder's targets link directly, and those they reach."""
    own = [target for target, (where, _) in graph.items() if where == folder]
    direct = {graph[lib][0] for target in own for lib in graph[target][1] if lib in graph}
    reached, todo = set(own), list(own)
    while todo:
        for lib in graph[todo.pop()][1]:
            if lib in graph and lib not in reached:
                reached.add(lib)
                todo.append(lib)
    return direct - {folder}, {graph[target][0] for target in reached} - {folder}


def product_files(root):
    """Every file of every folder to check, build trees and hidden folders left out."""
    folders = [d for d in sorted(root.iterdir())
               if d.is_dir() and not d.name.startswith(".") and not (d / "CMakeCache.txt").exists()]
    return [p for d in folders for p in sorted(d.rglob("*")) if p.is_file()]


def include_findings(root, path, below, private, used):
    relative = path.relative_to(root)
    folder = relative.parts[0]
    found = []
    for operand in DIRECTIVE.findall(path.read_text(encoding="latin-1")):
        header = HEADER.match(operand)
        if not header:
            if MACRO.match(operand.strip()):
                found.append(f"{relative}: includes through a macro ({operand.strip()})")
            continue
        name = header.group(1) if header.group(1) is not None else header.group(2)
        if name.startswith("/") or ".." in name.split("/"):
            found.append(f"{relative}: includes {name}, a path that climbs or starts at /")
            continue
        # A quoted name is looked for beside the file first, then from the root.
        beside = path.parent / name
        target = beside.relative_to(root).as_posix() if header.group(1) is not None and beside.is_file() else name
        owner = private.get(target)
        if owner is not None and owner != folder:
            found.append(f"{relative}: includes {target}, which is private to {owner}/")
        included = target.split("/")[0] if "/" in target else folder
        if included == folder or (included not in below and included not in ABOVE_ALL) or folder in ABOVE_ALL:
            continue
        if included in below.get(folder, set()):
            used.add(included)
        else:
            found.append(f"{relative}: includes {included}/, which is not below {folder}/")
    return found


def violations(root, below, private, graph, min_files):
    files = product_files(root)
    found = []
    if len(files) < min_files:
        found.append(f"{root}: {len(files)} files read, fewer than {min_files}: not the source tree")
    uses = {folder: set() for folder in below}
    present = set()
    for path in files:
        folder = path.relative_to(root).parts[0]
        present.add(folder)
        if folder not in below and folder not in ABOVE_ALL:
            found.append(f"{path.relative_to(root)}: folder {folder}/ has no place in the layering table")
            continue
        found += include_findings(root, path, below, private, uses.setdefault(folder, set()))
    for header in sorted(private):
        if not (root / header).is_file():
            found.append(f"{header}: listed as private, but there is no such file")
    for folder in sorted(below):
        if folder not in present:
            found.append(f"{folder}/: in the layering table, but the tree has no such folder")
            continue
        for unused in sorted(below[folder] - uses[folder]):
            found.append(f"{folder}/: its row allows {unused}/, which it never includes")
        direct, reached = linked_folders(graph, folder)
        for missing in sorted(below[folder] - reached):
            found.append(f"{folder}/: includes {missing}/, but links no library of it")
        for extra in sorted(direct - below[folder]):
            found.append(f"{folder}/: links {extra}/, which its row does not list")
    return found


def check_tree(root, graph_path):
    found = violations(root, BELOW, PRIVATE, read_graph(graph_path.read_text()), MIN_FILES)
    for line in found:
        print(line)
    return 1 if found else 0


# The self-check's own small layering: console over link over platform.
SELF_BELOW = {"platform": set(), "link": {"platform"}, "console": {"link", "platform"}}
SELF_PRIVATE = {"platform/state.h": "platform"}
SELF_GRAPH = ("ormek_platform platform\n"
              "ormek_link link ormek_platform\n"
              "ormek_console console ormek_link\n"
              "prog console ormek_console\n")
CLEAN = {
    "platform/state.h": "#pragma once\n",
    "platform/clock.h": "#pragma once\n",
    "platform/clock.cpp": '#include "platform/clock.h"\n#include "state.h"\n#include <sys/epoll.h>\n',
    "link/link.h": '#pragma once\n#include "platform/clock.h"\n',
    "console/main_loop.cpp": '#include "link/link.h"\n#include <platform/clock.h>\n',
    "tests/console_test.cpp": '#include "console/main_loop.h"\n#include <gtest/gtest.h>\n',
}

# Name, files added to (or, when None, taken from) the clean tree, the link
# graph, and a piece of each finding expected, one finding for each.
ROWS = [
    ("the clean tree", {}, SELF_GRAPH, []),
    ("a build tree is left out", {"build-x/CMakeCache.txt": "", "build-x/gen/a.cpp": '#include "console/x.h"\n'},
     SELF_GRAPH, []),
    ("an upward include in angle brackets", {"platform/a.cpp": "#include <console/main_loop.h>\n"}, SELF_GRAPH,
     ["platform/a.cpp: includes console/, which is not below platform/"]),
    ("a path through ..", {"platform/a.cpp": '#include "platform/../console/main_loop.h"\n'}, SELF_GRAPH,
     ["platform/a.cpp: includes platform/../console/main_loop.h, a path that climbs"]),
    ("a path from /", {"link/a.cpp": '#include "/src/console/main_loop.h"\n'}, SELF_GRAPH,
     ["link/a.cpp: includes /src/console/main_loop.h, a path that climbs or starts at /"]),
    ("an upward include in a .inl file", {"link/table.inl": '#  include "console/main_loop.h"\n'}, SELF_GRAPH,
     ["link/table.inl: includes console/, which is not below link/"]),
    ("an include of a macro", {"link/a.cpp": "#define HEADER <console/main_loop.h>\n#include HEADER\n"},
     SELF_GRAPH, ["link/a.cpp: includes through a macro (HEADER)"]),
    ("a new folder named build...", {"buildtools/gen.cpp": '#include "link/link.h"\n'}, SELF_GRAPH,
     ["buildtools/gen.cpp: folder buildtools/ has no place in the layering table"]),
    ("an empty tree", {name: None for name in CLEAN}, "",
     ["0 files read, fewer than 3", "platform/state.h: listed as private", "console/: in the layering table",
      "link/: in the layering table", "platform/: in the layering table"]),
    ("a private header from another folder", {"link/a.cpp": '#include "platform/state.h"\n'}, SELF_GRAPH,
     ["link/a.cpp: includes platform/state.h, which is private to platform/"]),
    ("a private header from a test", {"tests/state_test.cpp": "#include <platform/state.h>\n"}, SELF_GRAPH,
     ["tests/state_test.cpp: includes platform/state.h, which is private to platform/"]),
    ("a private header that is gone", {"platform/state.h": None}, SELF_GRAPH,
     ["platform/state.h: listed as private, but there is no such file"]),
    ("a folder of the table that is gone", {"link/link.h": None}, SELF_GRAPH,
     ["link/: in the layering table, but the tree has no such folder"]),
    ("a row wider than what is used", {"console/main_loop.cpp": '#include "link/link.h"\n'}, SELF_GRAPH,
     ["console/: its row allows platform/, which it never includes"]),
    ("an include with no link behind it", {}, SELF_GRAPH.replace("ormek_console console ormek_link",
                                                                 "ormek_console console"),
     ["console/: includes link/, but links no library of it",
      "console/: includes platform/, but links no library of it"]),
    ("a link the row does not list", {}, SELF_GRAPH.replace("ormek_platform platform",
                                                            "ormek_platform platform ormek_link"),
     ["platform/: links link/, which its row does not list"]),
]


def self_check():
    failed = 0
    for name, changes, graph, expected in ROWS:
        files = {**CLEAN, **changes}
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            for relative, text in files.items():
                if text is not None:
                    (root / relative).parent.mkdir(parents=True, exist_ok=True)
                    (root / relative).write_text(text)
            found = violations(root, SELF_BELOW, SELF_PRIVATE, read_graph(graph), 3)
        unmatched = [piece for piece in expected if not any(piece in line for line in found)]
        if unmatched or len(found) != len(expected):
            failed += 1
            print(f"self-check row '{name}': expected {expected}, found {found}")
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-check"]:
        return self_check()
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    return check_tree(pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]))


if __name__ == "__main__":
    sys.exit(main())
