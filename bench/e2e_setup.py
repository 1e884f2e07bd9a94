"""Makes the end-to-end tests' session and bridge importable by a benchmark
and points them at the build: the one argument, else $ORMEK_BUILD, else
build/ beside this folder."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
if len(sys.argv) > 1:
    os.environ["ORMEK_BUILD"] = sys.argv[1]
os.environ.setdefault("ORMEK_BUILD", os.path.join(HERE, "..", "build"))
os.environ.setdefault("ORMEK_BIN", os.path.join(os.environ["ORMEK_BUILD"], "bin"))
