#!/usr/bin/env bash
# The main job: build the Linux shell, the packer and the example app (examples/app plus its
# WebAssembly module built from examples/wasm/add.wat), pack the example app and
# start it. On a machine without a display the app runs under a virtual one (Xvfb with a
# window manager) until its start page has loaded; a screenshot is saved.
#   APPDATA   data folder of the run (default: a fresh temporary folder)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset linux >/dev/null
cmake --build build/linux -j "$(nproc)" --target velumbra velumbra-pack \
  velumbra_example_content

out=build/example
mkdir -p "$out"
build/linux/tools/velumbra-pack pack --shell build/linux/app/velumbra \
  --content build/linux/examples/app --options examples/options.json --icon examples/icon.png \
  --output "$out/velumbra-example"
build/linux/tools/velumbra-pack inspect "$out/velumbra-example" >"$out/inspect.txt"
head -n 12 "$out/inspect.txt"

export APPDATA=${APPDATA:-$(mktemp -d -t velumbra-appdata-XXXXXX)}
echo "starting $out/velumbra-example with APPDATA=$APPDATA"
if [ -z "${DISPLAY:-}" ]; then
  # No display: run on a virtual one, wait for the start page, keep a screenshot.
  python3 tools/run_example_headless.py "$out/velumbra-example" "$out/screenshot.png"
else
  "$out/velumbra-example"
fi
echo "files the app wrote under APPDATA:"
find "$APPDATA" -type f -not -path '*/EBWebView/*' | sed 's/^/  /'
