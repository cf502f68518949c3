#!/usr/bin/env python3
"""Start-up of `velumbra-pack dev` on the example app against the packed example.

Both show the example's start page in the real shell: `dev` serves the assembled example folder
as it is, the package copies its payload out and serves the archive. Time runs from process
start (the packer's, for `dev`) to the page's DOMContentLoaded, which the shell marks on its
window with _VELUMBRA_PAGE_LOADED. Every round starts with a fresh data folder, as a first start
does; a first round is not counted, the order of the two alternates from round to round, and
the medians are compared.

usage: bench/dev_startup_bench.py [--build build/linux] [--rounds 5]
Goal: dev time <= the packed example's (ratio <= 1.00).
"""
import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from desktop import VirtualDesktop, _kill  # noqa: E402

TITLE = "Velumbra example"  # EX_Title_String of examples/options.json


def seconds_to_loaded(desktop, command, env):
    """Seconds from the start of `command` until the example's window has loaded its page."""
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # The shell of `dev` is the packer's child: its window is found by its title.
        window = desktop.wait_for(
            lambda: desktop.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                                check=False).split(), 60, "the example's window")[0]
        desktop.wait_for_property(window, "_VELUMBRA_PAGE_LOADED", 60)
        return time.monotonic() - started
    finally:
        _kill(process)
        desktop.wait_for(lambda: not desktop.run(["xdotool", "search", "--name", f"^{TITLE}$"],
                                                 check=False).split(), 30, "the window to go")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build" / "linux"))
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    build = Path(args.build)
    packer = build / "tools" / "velumbra-pack"
    content = build / "examples" / "app"  # with the assembled WebAssembly module
    if not content.is_dir():
        content = ROOT / "examples" / "app"
    options = ROOT / "examples" / "options.json"
    work = Path(tempfile.mkdtemp(prefix="velumbra-dev-bench-"))
    packaged = work / "example"
    subprocess.run([packer, "pack", "--shell", build / "app" / "velumbra", "--content", content,
                    "--options", options, "--output", packaged], check=True,
                   stdout=subprocess.DEVNULL)
    desktop = VirtualDesktop()
    try:
        dev_command = [str(packer), "dev", "--content", str(content), "--options", str(options)]

        def both(round_name):
            env = dict(desktop.env, APPDATA=str(work / f"appdata-{round_name}"),
                       XDG_CONFIG_HOME=str(work / f"config-{round_name}"))
            dev_env = dict(env, APPDATA=env["APPDATA"] + "-dev")
            # Whichever runs second finds more of the engine in the page cache: the order
            # alternates, so neither side has that advantage in every round.
            if round_name % 2 == 0:
                dev = seconds_to_loaded(desktop, dev_command, dev_env)
                packed = seconds_to_loaded(desktop, [str(packaged)], env)
            else:
                packed = seconds_to_loaded(desktop, [str(packaged)], env)
                dev = seconds_to_loaded(desktop, dev_command, dev_env)
            return dev, packed

        both(-1)  # not counted: the first start of the engine after a build reads it from disk
        dev_runs, packed_runs = [], []
        for round_number in range(args.rounds):
            dev, packed = both(round_number)
            dev_runs.append(dev)
            packed_runs.append(packed)
            print(f"round {round_number + 1}: dev {dev:.3f} s | packed {packed:.3f} s", flush=True)
        dev_time, packed_time = statistics.median(dev_runs), statistics.median(packed_runs)
        print(f"time to DOMContentLoaded: dev {dev_time:.3f} s, packed {packed_time:.3f} s, "
              f"ratio {dev_time / packed_time:.2f} (goal <= 1.00)")
    finally:
        desktop.close()


if __name__ == "__main__":
    main()
