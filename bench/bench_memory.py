#!/usr/bin/env python3
"""Peak resident memory of ORMEKDOS during a 27256 program-and-verify, run as a
user runs it: the built program in a pseudo-terminal of 80x25, driven by keys,
the screen read by the end-to-end tests' terminal reader. Twice: with the
module on qx3sim behind a pseudo-terminal, where only ORMEKDOS's own memory
counts, and with the simulated module inside ORMEKDOS (sim:), where the
module's chips and state count too.

The peak is the program's VmHWM, read just before it is asked to quit: the
high-water mark of the program's own memory since its exec. (The wait4 figure
of a child of this script would count the forked Python before the exec.)

Usage: bench_memory.py [BUILD_DIR]; BUILD_DIR (or $ORMEK_BUILD) holds bin/,
ORMEKDOS.HLP and DEMO.BIN.
"""
import os
import shutil
import sys
import tempfile
import time

import e2e_setup  # noqa: F401  (before the e2e modules: their paths)

from session import BUILD, Session, Simulator  # noqa: E402

GOAL_KIB = 4096


def high_water_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM for ORMEKDOS")


def program_and_verify(settings):
    """Loads DEMO.BIN, programs and verifies the destination, quits; returns
    the peak in KiB and the program-and-verify's seconds."""
    folder = tempfile.mkdtemp(prefix="bench_memory.")
    try:
        for name in ("ORMEKDOS.HLP", "DEMO.BIN"):
            shutil.copy(os.path.join(BUILD, name), folder)
        s = Session("ORMEKDOS", env=settings, cwd=folder)
        try:
            s.leave_help("CONTENU DU BUFFER : VIDE")
            s.key("l\r")
            s.wait_for("Fichier eprom", timeout=5)
            s.key("DEMO.BIN\r")
            s.wait_for("FICHIER EPROM CHARGE", timeout=5)
            s.key("y")
            start = time.monotonic()
            s.key("\r")
            s.wait_for("EPROM DESTINATION VERIFIEE", timeout=300)
            seconds = time.monotonic() - start
            peak = high_water_kib(s.child.pid)
            s.key("q\r")
            if s.wait_exit() != 0:
                raise AssertionError(f"ORMEKDOS ended with exit code {s.exit_code}")
            return peak, seconds
        finally:
            if s.child.isalive():
                s.terminate()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def report(where, measure):
    try:
        peak, seconds = measure()
        value, ok = f"{peak} KiB (program-and-verify {seconds:.2f} s)", peak <= GOAL_KIB
    except Exception as failure:  # a failed run is a row that says why
        value, ok = f"failed: {failure}".splitlines()[0], False
    print(f"| ORMEKDOS peak resident memory, 27256 program-and-verify, {where} | {value} "
          f"| <= {GOAL_KIB} KiB | {'yes' if ok else 'NO'} |")
    return ok


def on_qx3sim():
    sim = Simulator("type=27256", "pace=fast")
    try:
        return program_and_verify({"ORMEK_COM1": sim.path, "ORMEK_COM2": "none"})
    finally:
        sim.stop()


def main():
    ok = report("module on qx3sim", on_qx3sim)
    ok = report("module in-process (sim:)",
                lambda: program_and_verify({"ORMEK_COM1": "sim:type=27256,pace=fast", "ORMEK_COM2": "none"})) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
