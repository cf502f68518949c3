#!/usr/bin/env python3
"""Start-up that does not grow with the app, every figure as a ratio in one run.

  /usr/bin/python3 bench/startup_size_bench.py [--build build/linux] [--rounds 3]
                                               [--large-mib 1024] [--copy-mib 512]

  first start   time from process start to the start page's DOMContentLoaded with an empty
                data folder, for the example app (one page) and the same app with a
                --large-mib media file added; ratio large / one-page; goal <= 1.10
  warm start    the same, with the data folder the first start left; goal <= 1.05
  bytes written write_bytes of /proc/PID/io of the shell process (what it sent towards the
                disk, the engine's own processes not included); at a first start counted once
                the archive is in place (its stamp written), at a warm start once the page has
                loaded and a second passed; goal for a warm start < 16 MiB
  payload copy  ExtractPayload of --copy-mib MiB against cp (extract_payload_bench); goal >= 0.9
  bare window   the one-page app (fresh data folder and profile) against bare_webkit_window
                loading the same page from `velumbra-pack serve` (shell_startup_bench);
                aim <= 0.95

Rounds alternate between the apps; medians. The page cache is whatever packing and the
earlier rounds left (hot), as on a machine where the app was just installed. Needs the linux
preset built (velumbra, velumbra-pack, extract_payload_bench, bare_webkit_window), Xvfb,
openbox, python3-xlib.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
from desktop import VirtualDesktop, _kill  # noqa: E402
import run_all  # noqa: E402  (the payload copy against cp)
import shell_startup_bench  # noqa: E402

MIB = 1 << 20


def written_bytes(pid):
    text = Path(f"/proc/{pid}/io").read_text()
    return int(re.search(r"^write_bytes:\s+(\d+)", text, re.M).group(1))


def pack(build, content, output):
    subprocess.run([build / "tools" / "velumbra-pack", "pack", "--shell", build / "app" / "velumbra",
                    "--content", content, "--options", ROOT / "examples" / "options.json",
                    "--output", output], check=True, stdout=subprocess.DEVNULL)


def large_content(work, mebibytes):
    """The example app plus one incompressible video file, stored as media are."""
    content = work / "large-content"
    shutil.copytree(ROOT / "examples" / "app", content)
    with open(content / "film.mp4", "wb") as film:
        for _ in range(mebibytes):
            film.write(os.urandom(MIB))
    return content


def wait_for(predicate, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return False


def start(desktop, packaged, env, appdata):
    """Seconds to DOMContentLoaded and bytes the shell wrote, then ends it."""
    started = time.monotonic()
    process = subprocess.Popen([str(packaged)], env=env, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = desktop.wait_for_window(process.pid, 120)
        desktop.wait_for_property(window, "_VELUMBRA_PAGE_LOADED", 120)
        elapsed = time.monotonic() - started
        # A first start finishes writing its archive behind the page; count all of it.
        if not wait_for(lambda: any(appdata.glob("*/UI.zip.stamp")), 300):
            raise RuntimeError("the archive was never stamped")
        time.sleep(1.0)
        return elapsed, written_bytes(process.pid)
    finally:
        _kill(process)


def row(figure, one_page, large, ratio, goal, met):
    print(f"{figure:<30} {one_page:>14} {large:>14} {ratio:>8} {goal:>9}  {'yes' if met else 'NO'}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build" / "linux"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--large-mib", type=int, default=1024)
    parser.add_argument("--copy-mib", type=int, default=512)
    args = parser.parse_args()
    build = Path(args.build)
    work = Path(tempfile.mkdtemp(prefix="velumbra-size-bench-", dir="/var/tmp"))
    desktop = VirtualDesktop()
    try:
        apps = {"one-page": work / "one-page", "large": work / "large"}
        pack(build, ROOT / "examples" / "app", apps["one-page"])
        pack(build, large_content(work, args.large_mib), apps["large"])
        shutil.rmtree(work / "large-content")
        runs = {(name, kind): [] for name in apps for kind in ("first", "warm")}
        for round_number in range(args.rounds):
            for name, packaged in apps.items():
                appdata = work / f"appdata-{name}-{round_number}"
                env = dict(desktop.env, APPDATA=str(appdata),
                           XDG_CONFIG_HOME=str(work / f"config-{name}-{round_number}"),
                           XDG_DATA_HOME=str(work / f"data-{name}-{round_number}"))
                runs[(name, "first")].append(start(desktop, packaged, env, appdata))
                runs[(name, "warm")].append(start(desktop, packaged, env, appdata))
                first, warm = runs[(name, "first")][-1], runs[(name, "warm")][-1]
                print(f"round {round_number + 1} {name:<8}: first {first[0]:.3f} s "
                      f"{first[1] / MIB:.1f} MiB written | warm {warm[0]:.3f} s "
                      f"{warm[1] / MIB:.1f} MiB written", flush=True)
                shutil.rmtree(appdata, ignore_errors=True)
        median = {key: (statistics.median(r[0] for r in value),
                        statistics.median(r[1] for r in value)) for key, value in runs.items()}
    finally:
        desktop.close()
        shutil.rmtree(work, ignore_errors=True)
    copy, cp = run_all.payload_copy(build, args.copy_mib)
    shell_time, bare_time, _, _ = shell_startup_bench.compare(build, args.rounds)

    print(f"\n{'figure':<30} {'one-page':>14} {f'{args.large_mib} MiB app':>14} {'ratio':>8} "
          f"{'goal':>9}  met")
    for kind, goal in (("first", 1.10), ("warm", 1.05)):
        small, large = median[("one-page", kind)][0], median[("large", kind)][0]
        row(f"{kind} start to DOMContentLoaded", f"{small:.3f} s", f"{large:.3f} s",
            f"{large / small:.2f}", f"<= {goal:.2f}", large / small <= goal)
    for kind in ("first", "warm"):
        small, large = median[("one-page", kind)][1], median[("large", kind)][1]
        goal_met = large < 16 * MIB if kind == "warm" else True
        row(f"{kind} start, bytes written", f"{small / MIB:.1f} MiB", f"{large / MIB:.1f} MiB",
            "", "< 16 MiB" if kind == "warm" else "", goal_met)
    row(f"ExtractPayload {args.copy_mib} MiB", f"{copy:.0f} MiB/s", f"cp {cp:.0f} MiB/s",
        f"{copy / cp:.2f}", ">= 0.90", copy / cp >= 0.9)
    row("one-page app / bare window", f"{shell_time:.3f} s", f"bare {bare_time:.3f} s",
        f"{shell_time / bare_time:.2f}", "<= 0.95", shell_time / bare_time <= 0.95)


if __name__ == "__main__":
    main()
