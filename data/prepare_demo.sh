#!/bin/sh
# Prepares the demonstration folder BUILD/demo for ORMEKDOS on the simulated
# module: the help file and the demonstration files from the build tree, and
# the virtual chips of the module in BUILD/demo/chips. The chips are made
# only when missing, so what a run programmed is still there the next time:
# the source EPROM starts as DEMO.BIN, the destination EPROM and the MACH
# start blank (the simulator creates them).
set -eu

build=${1:?usage: prepare_demo.sh BUILD_DIR}
demo="$build/demo"

for file in ORMEKDOS.HLP DEMO.BIN DEMO.JED; do
  if [ ! -f "$build/$file" ]; then
    echo "prepare_demo.sh: $build/$file is missing; build first" >&2
    exit 1
  fi
done

mkdir -p "$demo/chips"
cp "$build/ORMEKDOS.HLP" "$build/DEMO.BIN" "$build/DEMO.JED" "$demo/"
[ -f "$demo/chips/source.bin" ] || cp "$build/DEMO.BIN" "$demo/chips/source.bin"
