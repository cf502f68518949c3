#!/usr/bin/env bash
# The main job: build the Linux shell and the packer, pack the example app in examples/ and
# start it. On a machine without a display the app runs under a virtual one (Xvfb).
#   APPDATA   data folder of the run (default: a fresh temporary folder)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset linux >/dev/null
cmake --build build/linux -j "$(nproc)" --target velumbra velumbra-pack

out=build/example
mkdir -p "$out"
build/linux/tools/velumbra-pack pack --shell build/linux/app/velumbra \
  --content examples/app --options examples/options.json --output "$out/velumbra-example"
build/linux/tools/velumbra-pack inspect "$out/velumbra-example" >"$out/inspect.txt"
head -n 12 "$out/inspect.txt"

export APPDATA=${APPDATA:-$(mktemp -d -t velumbra-appdata-XXXXXX)}
echo "starting $out/velumbra-example with APPDATA=$APPDATA"
status=0
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a "$out/velumbra-example" || status=$?
else
  "$out/velumbra-example" || status=$?
fi
echo "the app ended with status $status; its files:"
find "$APPDATA" -type f | sed 's/^/  /'
