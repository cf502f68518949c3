#!/usr/bin/env bash
# Builds every target and runs every test: Linux natively (plain and with ASan/UBSan), the
# 32-bit Linux build (under qemu-i386 where the kernel runs no 32-bit code), Windows under
# wine64, the end-to-end tests of packaged executables (the shell's own, one past 4 GiB, and
# published front-end builds) and a short fuzzing run.
#   FUZZ_SECONDS  seconds per fuzz target (default 20; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}
passed=0
failed=0
failed_names=()
failed_logs=()
log_dir=build/test-logs
mkdir -p "$log_dir"

step() { printf '\n=== %s\n' "$*"; }
run_suite() {  # name, command...
  local name=$1
  shift
  step "$name"
  local started=$SECONDS
  local log
  log="$log_dir/$(printf '%02d' $((passed + failed))).log"
  if "$@" 2>&1 | tee "$log"; then
    passed=$((passed + 1))
    echo "passed: $name ($((SECONDS - started)) s)"
  else
    failed=$((failed + 1))
    failed_names+=("$name")
    failed_logs+=("$log")
    echo "FAILED: $name ($((SECONDS - started)) s)"
  fi
}
# Fuzzers print a line per finding; their log is shown only when they fail, so that the end of
# the run's output stays the summary.
run_quiet() {  # log, command...
  local log=$1
  shift
  if "$@" >"$log" 2>&1; then
    return 0
  fi
  tail -n 60 "$log"
  return 1
}

step "build: linux"
cmake --preset linux >/dev/null
cmake --build build/linux -j "$jobs"
run_suite "linux unit tests" ctest --test-dir build/linux --output-on-failure -R '^unit$'
# The README's main command, early, so that on a fresh machine it meets the state right after
# the install: caches empty, nothing started before it. Always on a virtual display of its own
# and with a fresh data folder; it prints the shell's output when the page does not load.
run_suite "example run (the README's main command)" env -u DISPLAY -u APPDATA \
  bash tools/run-example.sh

step "build: linux with AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset linux-asan >/dev/null
cmake --build build/linux-asan -j "$jobs" --target velumbra_unit_tests
run_suite "linux unit tests (asan+ubsan)" env ASAN_OPTIONS=detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 build/linux-asan/tests/velumbra_unit_tests

step "build: linux-i386 (32-bit core, server, packer and unit tests)"
cmake --preset linux-i386 >/dev/null
cmake --build build/linux-i386 -j "$jobs"
run_suite "linux-i386 unit tests" ctest --test-dir build/linux-i386 --output-on-failure -R '^unit$'

step "build: windows (i686 product)"
cmake --preset windows >/dev/null
cmake --build build/windows -j "$jobs"

step "build: windows-x64 (tests under wine64)"
cmake --preset windows-x64 >/dev/null
cmake --build build/windows-x64 -j "$jobs"
export WINEPREFIX="$root/build/windows-x64/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wine_loader=/usr/lib/wine/wine64
# A test that hangs under Wine fails the suite within minutes instead of holding up the run.
# The window tests make real windows, which Wine makes only on a display: a virtual one.
run_suite "windows unit tests (wine64)" timeout 1200 xvfb-run -a "$wine_loader" \
  build/windows-x64/tests/velumbra_unit_tests.exe
run_suite "windows toolkit tests (wine64)" timeout 1200 xvfb-run -a "$wine_loader" \
  build/windows-x64/toolkit/velumbra_toolkit_tests.exe

run_suite "end-to-end tests" /usr/bin/python3 tests/e2e/run_e2e.py \
  --linux-build build/linux --windows-build build/windows-x64 --windows-product build/windows \
  --wine "$wine_loader"
# The Windows build reads packages past 4 GiB in its unit tests (ZipPast4GiBTest under wine64);
# its end-to-end part (tests/e2e/large_package_test.py --windows-build) is run by hand for now.
run_suite "packages past 4 GiB (i386, x86_64)" /usr/bin/python3 tests/e2e/large_package_test.py \
  --linux-build build/linux --shell build/linux/app/velumbra --i386-build build/linux-i386
run_suite "local server under hostile use" /usr/bin/python3 tests/e2e/server_hostile_use_test.py \
  --linux-build build/linux
run_suite "tray icon end-to-end" /usr/bin/python3 tests/e2e/tray_icon_test.py --linux-build build/linux
run_suite "front-end builds end-to-end" /usr/bin/python3 tests/e2e/frontend_builds_test.py \
  --linux-build build/linux --windows-build build/windows-x64 --wine "$wine_loader"

if [ "$fuzz_seconds" -gt 0 ]; then
  step "build: fuzz targets"
  cmake --preset fuzz >/dev/null
  cmake --build build/fuzz -j "$jobs" --target velumbra_fuzz_targets
  for target in build/fuzz/tests/fuzz/*_fuzz; do
    corpus="build/fuzz/corpus/$(basename "$target")"
    mkdir -p "$corpus"
    run_suite "fuzz $(basename "$target") ${fuzz_seconds}s" \
      run_quiet "build/fuzz/$(basename "$target").log" "$target" -max_total_time="$fuzz_seconds" \
      -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$corpus"
  done
fi

wineserver_bin=/usr/lib/wine/wineserver64
[ -x "$wineserver_bin" ] && "$wineserver_bin" -k 2>/dev/null || true
echo
echo "suites: $passed passed, $failed failed, $((SECONDS / 60)) min in all"
# The end of a failed suite's own output, again, since a run's log is often read from its end.
for i in "${!failed_names[@]}"; do
  printf '\n--- end of "%s" (%s)\n' "${failed_names[$i]}" "${failed_logs[$i]}"
  tail -n 40 "${failed_logs[$i]}"
done
for name in "${failed_names[@]}"; do
  echo "  failed: $name"
done
[ "$failed" -eq 0 ]
