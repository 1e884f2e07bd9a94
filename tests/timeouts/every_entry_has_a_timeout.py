"""Fails when a CTest entry of this build has no TIMEOUT, or one of more
than 30 minutes. Run in the build folder with the ctest program's path."""

import json
import subprocess
import sys

LIMIT_SECONDS = 1800

listing = json.loads(subprocess.run([sys.argv[1], "--show-only=json-v1"], check=True, capture_output=True,
                                    text=True).stdout)
faults = []
for test in listing["tests"]:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    timeout = properties.get("TIMEOUT")
    if timeout is None:
        faults.append(f"{test['name']}: no TIMEOUT")
    elif not 0 < float(timeout) <= LIMIT_SECONDS:
        faults.append(f"{test['name']}: TIMEOUT {timeout} s, not within 0..{LIMIT_SECONDS} s")
print("\n".join(faults) or f"{len(listing['tests'])} entries, each with a TIMEOUT of at most {LIMIT_SECONDS} s")
sys.exit(1 if faults else 0)
