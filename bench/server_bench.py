#!/usr/bin/env python3
"""Local web server benchmark: the shell's server (through `velumbra-pack serve`) against
nginx serving the same files from disk, on loopback, in one run, printed as ratios.

  python3 bench/server_bench.py [--build build/linux] [--seconds 10] [--load 60]

Figures:
  small files   requests/s for a 1 KiB entry of a 1,000-entry encrypted archive (wrk),
                against nginx serving the same file; goal >= 1.0 of nginx
  media seeking time to first byte of a 1 MiB range at 90% of a 256 MiB stored encrypted
                entry, after one full pass, beside nginx on the plain file; goal <= 2 ms
  peak memory   the server process's peak resident memory with 32 concurrent range
                requests on that entry; goal <= 64 MiB
The same figures are taken for the whole-entry mode (`serve --whole-entry`: the directory
read and the entry inflated whole for every request), so the gain is visible.
With --load N: wrk with 100 connections for N seconds on small and large entries mixed;
every request must be answered and memory must stay bounded.
Needs wrk, nginx and curl (tools/install-deps.sh installs them).
"""
import argparse
import http.client
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
SMALL_FILES = 1000
BIG_SIZE = 256 * 1024 * 1024
RANGE_SIZE = 1024 * 1024
ROUNDS = 3


def make_content(folder: Path):
    rng = random.Random(7)
    for i in range(SMALL_FILES):
        (folder / f"f{i:04d}.txt").write_bytes(bytes(rng.getrandbits(8) % 26 + 97 for _ in range(1024)))
    (folder / "index.html").write_text("<!doctype html><title>bench</title>", encoding="utf-8")
    media = folder / "media"
    media.mkdir()
    with open(media / "big.mp4", "wb") as out:
        block = os.urandom(1024 * 1024)
        for i in range(BIG_SIZE // len(block)):
            out.write(bytes([i % 256]) + block[1:])


def start(command, **kwargs):
    return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True, **kwargs)


def stop(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def start_velumbra(packer, app, whole_entry):
    command = [str(packer), "serve", str(app)] + (["--whole-entry", "yes"] if whole_entry else [])
    process = start(command, env=dict(os.environ, APPDATA=str(app.parent / "appdata")))
    deadline = time.time() + 60
    while time.time() < deadline:
        line = process.stdout.readline().decode()
        match = re.search(r"(http://[^\s]+/)index\.html", line)
        if match:
            return process, match.group(1)
        if process.poll() is not None:
            raise SystemExit("serve ended: " + process.stderr.read().decode())
    stop(process)
    raise SystemExit("serve printed no start URL")


def start_nginx(content: Path, work: Path):
    port = 20000 + os.getpid() % 20000
    conf = work / "nginx.conf"
    conf.write_text(f"""
worker_processes auto;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log;
daemon off;
events {{ worker_connections 1024; }}
http {{
  access_log off;
  client_body_temp_path {work};
  proxy_temp_path {work};
  fastcgi_temp_path {work};
  uwsgi_temp_path {work};
  scgi_temp_path {work};
  server {{ listen 127.0.0.1:{port}; root {content}; }}
}}
""")
    process = start(["nginx", "-c", str(conf), "-p", str(work)])
    wait_for(f"http://127.0.0.1:{port}/index.html")
    return process, f"http://127.0.0.1:{port}/"


def wait_for(url, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if subprocess.run(["curl", "-sf", "-o", "/dev/null", url]).returncode == 0:
            return
        time.sleep(0.1)
    raise SystemExit(f"{url} did not answer")


def wrk(url, seconds, connections=50, script=None, timeout=2):
    command = ["wrk", "-t2", f"-c{connections}", f"-d{seconds}s", f"--timeout={timeout}s", "--latency"]
    if script:
        command += ["-s", str(script)]
    out = subprocess.run(command + [url], capture_output=True, text=True, check=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    socket_errors = re.search(r"Socket errors: (.*)", out)
    return rps, int(errors.group(1)) if errors else 0, socket_errors.group(1) if socket_errors else ""


def ttfb_ms(url, start_byte, samples):
    times = []
    for _ in range(samples):
        out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{time_starttransfer}",
                              "-H", f"Range: bytes={start_byte}-{start_byte + RANGE_SIZE - 1}", url],
                             capture_output=True, text=True, check=True).stdout
        times.append(float(out) * 1000)
    ttfb_ms.best = min(times)  # what the server itself takes, when the machine is busy
    return statistics.median(times)


def peak_memory_mib(pid, url, host_port, requests_per_client):
    """Peak resident memory of `pid` while 32 clients ask for 1 MiB ranges of the big entry."""
    stop_flag = threading.Event()
    peak = [0]

    def sample():
        while not stop_flag.is_set():
            status = Path(f"/proc/{pid}/status").read_text()
            rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
            peak[0] = max(peak[0], rss)
            time.sleep(0.005)

    def client(seed):
        rng = random.Random(seed)
        host, port = host_port
        path = url.split(f":{port}", 1)[1]
        for _ in range(requests_per_client):
            offset = rng.randrange(0, BIG_SIZE - RANGE_SIZE)
            connection = http.client.HTTPConnection(host, port, timeout=120)
            connection.request("GET", path, headers={"Range": f"bytes={offset}-{offset + RANGE_SIZE - 1}"})
            response = connection.getresponse()
            assert response.status == 206, response.status
            assert len(response.read()) == RANGE_SIZE
            connection.close()

    # The kernel's own peak (VmHWM) is reset first, so it covers this phase only; the samples
    # are a second opinion where resetting is not allowed.
    try:
        Path(f"/proc/{pid}/clear_refs").write_text("5")
        reset = True
    except OSError:
        reset = False
    sampler = threading.Thread(target=sample)
    sampler.start()
    clients = [threading.Thread(target=client, args=(i,)) for i in range(32)]
    for thread in clients:
        thread.start()
    for thread in clients:
        thread.join()
    stop_flag.set()
    sampler.join()
    if reset:
        status = Path(f"/proc/{pid}/status").read_text()
        peak[0] = max(peak[0], int(re.search(r"VmHWM:\s+(\d+)", status).group(1)))
    return peak[0] / 1024


def measure_velumbra(packer, app, seconds, whole_entry, nginx_url):
    """Small-file rate of this server and of nginx, alternating rounds so both see the same
    machine; then seeking and memory of this server."""
    process, base = start_velumbra(packer, app, whole_entry)
    try:
        host_port = re.match(r"http://([^:/]+):(\d+)/", base).groups()
        host_port = (host_port[0], int(host_port[1]))
        small = base + "f0500.txt"
        big = base + "media/big.mp4"
        ours, theirs, errors, socket_errors = [], [], 0, ""
        for _ in range(ROUNDS):
            rps, round_errors, socket_errors = wrk(small, seconds)
            ours.append(rps)
            errors += round_errors
            theirs.append(wrk(nginx_url, seconds)[0])
        subprocess.run(["curl", "-sf", "-o", "/dev/null", big], check=True)  # first pass
        # The whole-entry mode decrypts 256 MiB per request: fewer samples keep it bearable.
        ttfb = ttfb_ms(big, int(BIG_SIZE * 0.9), 3 if whole_entry else 15)
        ttfb_best = ttfb_ms.best
        nginx_big = nginx_url.rsplit("/", 1)[0] + "/media/big.mp4"
        nginx_ttfb = ttfb_ms(nginx_big, int(BIG_SIZE * 0.9), 15)
        nginx_ttfb_best = ttfb_ms.best
        memory = peak_memory_mib(process.pid, big, host_port, 1 if whole_entry else 8)
        return {"rps": statistics.median(ours), "nginx": statistics.median(theirs),
                "errors": errors, "socket": socket_errors, "ttfb": ttfb, "nginx_ttfb": nginx_ttfb,
                "ttfb_best": ttfb_best, "nginx_ttfb_best": nginx_ttfb_best,
                "memory": memory}
    finally:
        stop(process)


def load_test(packer, app, seconds):
    process, base = start_velumbra(packer, app, False)
    script = Path(tempfile.mkdtemp()) / "mixed.lua"
    base_path = "/" + base.split("/", 3)[3].rstrip("/")
    script.write_text("""
local base = "BASE"
local n = 0
request = function()
  n = n + 1
  if n % 10 == 0 then
    local offset = math.random(0, 255) * 1048576
    return wrk.format("GET", base .. "/media/big.mp4",
                      {["Range"] = "bytes=" .. offset .. "-" .. (offset + 65535)})
  end
  return wrk.format("GET", string.format("%s/f%04d.txt", base, n % 1000))
end
""".replace("BASE", base_path))
    try:
        # The first seeks far into the big entry decrypt up to there (no checkpoints yet).
        rps, errors, socket_errors = wrk(base, seconds, connections=100, script=script, timeout=10)
        status = Path(f"/proc/{process.pid}/status").read_text()
        peak = int(re.search(r"VmHWM:\s+(\d+)", status).group(1)) / 1024
        stop(process)
        return rps, errors, socket_errors, peak, process.returncode
    finally:
        stop(process)


def compare(packer, app, content, work, seconds):
    nginx, nginx_base = start_nginx(content, work)
    try:
        for label, whole in [("streaming + cache", False), ("whole-entry mode", True)]:
            r = measure_velumbra(packer, app, seconds, whole, nginx_base + "f0500.txt")
            print(f"[{label}]  (small files: median of {ROUNDS} alternating wrk rounds)")
            print(f"  small file              {r['rps']:10.0f} req/s   {r['rps'] / r['nginx']:.2f} of nginx's "
                  f"{r['nginx']:.0f} (goal >= 1.0)   non-2xx: {r['errors']} {r['socket']}")
            print(f"  1 MiB range at 90%      {r['ttfb']:10.2f} ms to first byte (goal <= 2; "
                  f"nginx on the plain file {r['nginx_ttfb']:.2f})")
            print(f"  peak memory, 32 ranges  {r['memory']:10.1f} MiB (goal <= 64)")
    finally:
        stop(nginx)


def require_tools():
    for tool in ["wrk", "nginx", "curl"]:
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is missing: run tools/install-deps.sh")


def pack_bench_app(build: Path, work: Path):
    """The benchmark's content in work/content, packed with the built shell as work/app."""
    content = work / "content"
    content.mkdir()
    make_content(content)
    options = work / "options.json"
    options.write_text('{"EX_Title_String": "bench"}', encoding="utf-8")
    app = work / "app"
    subprocess.run([str(build / "tools" / "velumbra-pack"), "pack", "--shell",
                    str(build / "app" / "velumbra"), "--content", str(content), "--options",
                    str(options), "--output", str(app)], check=True, stdout=subprocess.DEVNULL)
    return content, app


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build" / "linux"))
    parser.add_argument("--seconds", type=int, default=5)
    parser.add_argument("--load", type=int, default=0)
    parser.add_argument("--load-only", action="store_true", help="skip the comparisons")
    args = parser.parse_args()
    require_tools()
    build = Path(args.build)
    packer = build / "tools" / "velumbra-pack"
    work = Path(tempfile.mkdtemp(prefix="velumbra-bench-"))
    try:
        content, app = pack_bench_app(build, work)
        if not args.load_only:
            compare(packer, app, content, work, args.seconds)
        if args.load:
            rps, errors, socket_errors, peak, code = load_test(packer, app, args.load)
            print(f"[load: 100 connections, {args.load} s, small and large mixed]")
            print(f"  {rps:.0f} req/s, non-2xx {errors}, socket errors: {socket_errors or 'none'}, "
                  f"peak memory {peak:.1f} MiB, exit status after SIGTERM {code}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
