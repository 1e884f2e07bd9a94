#!/usr/bin/env python3
"""The line-paced 2764 read through a module on another machine: qx3sim at
line pace behind ser2net on 127.0.0.1 and socat (the bridge of the end-to-end
tests), read by bridge_read on the real clock and compared with the
protocol's own time.

Usage: bench_bridge.py [BUILD_DIR]
"""
import os
import subprocess
import sys
import tempfile
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
if len(sys.argv) > 1:
    os.environ["ORMEK_BUILD"] = sys.argv[1]
os.environ.setdefault("ORMEK_BUILD", os.path.join(HERE, "..", "build"))
os.environ.setdefault("ORMEK_BIN", os.path.join(os.environ["ORMEK_BUILD"], "bin"))

from bridge import Bridge  # noqa: E402
from session import BUILD  # noqa: E402


def main():
    folder = tempfile.mkdtemp(prefix="bench_bridge.")
    try:
        bridge = Bridge(folder, "pace=line", "type=2764")
        try:
            return subprocess.run([os.path.join(BUILD, "bench", "bridge_read"), bridge.path]).returncode
        finally:
            bridge.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
