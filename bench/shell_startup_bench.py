#!/usr/bin/env python3
"""Start-up time and memory of the packaged shell against a bare WebKitGTK window.

Both load the example app's start page from the same server code and archive: the shell
from its own in-process server, the bare window from `velumbra-pack serve` of the same
package. Time runs from process start to the page's DOMContentLoaded (both mark their window
with _VELUMBRA_PAGE_LOADED, which xprop -spy waits for). Memory is the proportional set size
(PSS) of the whole process tree (the engine's web and network processes included) once the
page has loaded; the bare window's figure includes the serve process.
Rounds alternate between the two; the medians are compared.

usage: bench/shell_startup_bench.py [--build build/linux] [--rounds 5]
Goals: shell time <= 1.1 x the bare window's; memory <= bare + 10 MiB.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from desktop import VirtualDesktop, _kill  # noqa: E402


def pss_kib(pid):
    try:
        text = Path(f"/proc/{pid}/smaps_rollup").read_text()
    except OSError:
        return 0
    match = re.search(r"^Pss:\s+(\d+) kB", text, re.M)
    return int(match.group(1)) if match else 0


def tree_pids(root):
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            parent = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry.name))
    pids, stack = [], [root]
    while stack:
        pid = stack.pop()
        pids.append(pid)
        stack.extend(children.get(pid, []))
    return pids


def tree_pss_mib(*roots):
    return sum(pss_kib(pid) for root in roots for pid in tree_pids(root)) / 1024


def measure(desktop, command, env, extra_roots=()):
    """Seconds to DOMContentLoaded and MiB of the process tree, then ends the process."""
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = desktop.wait_for_window(process.pid, 60)
        desktop.wait_for_property(window, "_VELUMBRA_PAGE_LOADED", 60)
        elapsed = time.monotonic() - started
        time.sleep(1.0)  # let the engine settle before its memory is read
        memory = tree_pss_mib(process.pid, *extra_roots)
        return elapsed, memory
    finally:
        _kill(process)


def compare(build, rounds):
    """Median seconds to DOMContentLoaded and MiB of the process tree: shell, then bare window."""
    work = Path(tempfile.mkdtemp(prefix="velumbra-startup-bench-"))
    packaged = work / "bench-app"
    subprocess.run([build / "tools" / "velumbra-pack", "pack", "--shell", build / "app" / "velumbra",
                    "--content", ROOT / "examples" / "app", "--options",
                    ROOT / "examples" / "options.json", "--output", packaged], check=True,
                   stdout=subprocess.DEVNULL)
    desktop = VirtualDesktop()
    serve = None
    try:
        env = dict(desktop.env, APPDATA=str(work / "appdata"), XDG_CONFIG_HOME=str(work / "config"))
        serve = subprocess.Popen([build / "tools" / "velumbra-pack", "serve", packaged], env=env,
                                 stdout=subprocess.PIPE, text=True, start_new_session=True)
        url = next(line.split()[-1] for line in serve.stdout if "http://" in line)
        shell_runs, bare_runs = [], []
        for round_number in range(rounds):
            # Each side gets a fresh profile, as a first start on a new machine would.
            round_env = dict(env, XDG_DATA_HOME=str(work / f"bare-{round_number}"),
                             APPDATA=str(work / f"appdata-{round_number}"))
            shell_runs.append(measure(desktop, [str(packaged)], round_env))
            bare_runs.append(measure(desktop, [str(build / "bench" / "bare_webkit_window"), url],
                                     round_env, [serve.pid]))
            print(f"round {round_number + 1}: shell {shell_runs[-1][0]:.3f} s {shell_runs[-1][1]:.1f} MiB"
                  f" | bare {bare_runs[-1][0]:.3f} s {bare_runs[-1][1]:.1f} MiB", flush=True)
        return (statistics.median(run[0] for run in shell_runs),
                statistics.median(run[0] for run in bare_runs),
                statistics.median(run[1] for run in shell_runs),
                statistics.median(run[1] for run in bare_runs))
    finally:
        if serve is not None:
            _kill(serve)
        desktop.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build" / "linux"))
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    shell_time, bare_time, shell_memory, bare_memory = compare(Path(args.build), args.rounds)
    print(f"time to DOMContentLoaded: shell {shell_time:.3f} s, bare window {bare_time:.3f} s, "
          f"ratio {shell_time / bare_time:.2f} (goal <= 1.10)")
    print(f"process tree PSS: shell {shell_memory:.1f} MiB, bare window + server "
          f"{bare_memory:.1f} MiB, difference {shell_memory - bare_memory:+.1f} MiB (goal <= +10)")

if __name__ == "__main__":
    main()
