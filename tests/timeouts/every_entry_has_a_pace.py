"""Fails when a CTest entry of this build has not exactly one pace label:
"fast" (ctest -L fast, the quick loop) or "line" (it waits for bytes at
the serial line's rate). Run in the build folder with the ctest program's
path."""

import json
import subprocess
import sys

PACES = {"fast", "line"}

listing = json.loads(subprocess.run([sys.argv[1], "--show-only=json-v1"], check=True, capture_output=True,
                                    text=True).stdout)
faults = []
for test in listing["tests"]:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    paces = PACES & set(properties.get("LABELS", []))
    if len(paces) != 1:
        faults.append(f"{test['name']}: pace labels {sorted(paces)}, not one of {sorted(PACES)}")
print("\n".join(faults) or f"{len(listing['tests'])} entries, each with one pace label")
sys.exit(1 if faults else 0)
