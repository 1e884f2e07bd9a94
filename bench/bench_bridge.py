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

import e2e_setup  # noqa: F401  (before the e2e modules: their paths)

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
