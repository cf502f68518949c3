#!/usr/bin/env python3
"""The four speed figures of the local server and the payload copy, side by side in one run,
each against its reference and its goal.

  python3 bench/run_all.py [--build build/linux] [--seconds 5] [--payload-mib 512]

  small entry     requests/s for a 1 KiB entry of a 1,000-entry encrypted archive, as a
                  ratio of nginx's on the same file (wrk, alternating rounds); goal >= 1.0
  media seeking   time to first byte of a 1 MiB range at 90% of a 256 MiB stored encrypted
                  entry, after one pass; goal <= 2 ms (nginx on the plain file for reference);
                  the median of 15 requests, and the best, which other load on the machine
                  hardly moves
  range memory    peak resident memory of the server with 32 concurrent 1 MiB ranges;
                  goal <= 64 MiB
  payload copy    ExtractPayload of 512 MiB, throughput as a ratio of cp's; goal >= 0.9

Needs the linux preset built (velumbra, velumbra-pack, extract_payload_bench) and wrk, nginx
and curl (tools/install-deps.sh). Run it on a quiet machine: other load moves every figure.
"""
import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import server_bench  # noqa: E402  (the server measurements live there)

ROOT = Path(__file__).resolve().parents[1]


def payload_copy(build: Path, mebibytes: int):
    out = subprocess.run([str(build / "bench" / "extract_payload_bench"), str(mebibytes)],
                         capture_output=True, text=True, check=True).stdout
    ours = float(re.search(r"ExtractPayload\s+[\d.]+ s\s+(\d+) MiB/s", out).group(1))
    cp = float(re.search(r"cp\s+[\d.]+ s\s+(\d+) MiB/s", out).group(1))
    return ours, cp


def row(figure, measured, reference, ratio, goal, met):
    print(f"{figure:<34} {measured:>16} {reference:>22} {ratio:>7} {goal:>10}  {'yes' if met else 'NO'}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build" / "linux"))
    parser.add_argument("--seconds", type=int, default=5, help="per wrk round")
    parser.add_argument("--payload-mib", type=int, default=512)
    args = parser.parse_args()
    server_bench.require_tools()
    build = Path(args.build)
    packer = build / "tools" / "velumbra-pack"
    work = Path(tempfile.mkdtemp(prefix="velumbra-bench-"))
    try:
        content, app = server_bench.pack_bench_app(build, work)
        nginx, nginx_base = server_bench.start_nginx(content, work)
        try:
            r = server_bench.measure_velumbra(packer, app, args.seconds, False,
                                              nginx_base + "f0500.txt")
        finally:
            server_bench.stop(nginx)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    copy, cp = payload_copy(build, args.payload_mib)

    print(f"{'figure':<34} {'measured':>16} {'reference':>22} {'ratio':>7} {'goal':>10}  met")
    ratio = r["rps"] / r["nginx"]
    row("1 KiB entry of 1,000, req/s", f"{r['rps']:.0f}/s", f"nginx {r['nginx']:.0f}/s",
        f"{ratio:.2f}", ">= 1.0", ratio >= 1.0)
    row("first byte, 1 MiB range at 90%", f"{r['ttfb']:.2f} ms",
        f"nginx {r['nginx_ttfb']:.2f} ms", f"{r['ttfb'] / 2:.2f}", "<= 2 ms", r["ttfb"] <= 2)
    row("  (best of the samples)", f"{r['ttfb_best']:.2f} ms", f"nginx {r['nginx_ttfb_best']:.2f} ms",
        f"{r['ttfb_best'] / 2:.2f}", "<= 2 ms", r["ttfb_best"] <= 2)
    row("peak memory, 32 x 1 MiB ranges", f"{r['memory']:.1f} MiB", "", f"{r['memory'] / 64:.2f}",
        "<= 64 MiB", r["memory"] <= 64)
    row(f"ExtractPayload {args.payload_mib} MiB", f"{copy:.0f} MiB/s", f"cp {cp:.0f} MiB/s",
        f"{copy / cp:.2f}", ">= 0.9", copy / cp >= 0.9)
    print("(ratios: req/s and throughput against the reference; time and memory against the goal)")
    if r["errors"] or r["socket"]:
        print(f"small-entry rounds: non-2xx {r['errors']}, socket errors {r['socket']}")


if __name__ == "__main__":
    main()
