#!/usr/bin/env python3
"""The local server under hostile and careless use, measured as it runs in the field.

A package with a large deflated entry (a far range of it means inflating everything before it)
and media is served by `velumbra-pack serve`, the shell's own server and request handling.
Each test starts its own server and ends it:

- 200 far ranges abandoned at once do not hold up an unrelated range, and a stop while they
  and a live far range are under way ends the server within 2 s;
- 2,100 clients that announce a 100 MB body and trickle it hold no connection: each is
  refused at once and closed, and a page is answered within 1 s;
- after 500 clients that ask for a large entry and never read it have gone, the server's
  resident memory comes back within twice its idle figure.

    tests/e2e/server_hostile_use_test.py --linux-build build/linux
"""
import argparse
import os
import random
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from run_e2e import run_process  # noqa: E402

ARGS = None  # filled in main()
MIB = 1 << 20
LIMIT = 60  # seconds: a bound for a busy machine on anything that should take a moment
WORDS = [b"alpha", b"beta", b"gamma", b"delta", b"epsilon", b"zeta", b"eta", b"theta", b"iota"]


def make_content(folder: Path):
    (folder / "index.html").write_text("<!doctype html><title>hostile</title>", encoding="utf-8")
    rng = random.Random(25)
    block = b" ".join(rng.choice(WORDS) for _ in range(200_000))[:MIB]
    with open(folder / "log.txt", "wb") as out:  # deflated: a far range inflates all before it
        for i in range(96):
            out.write(bytes([65 + i % 26]) + block[1:])
    media = folder / "media"
    media.mkdir()
    (media / "small.mp4").write_bytes(rng.randbytes(MIB))  # stored, past the kept-entry size
    (media / "clip.mp4").write_bytes(rng.randbytes(64 * MIB))


class ServerProcess:
    """`velumbra-pack serve` on the package; ended by id, also when a test fails."""

    def __init__(self, package: Path, appdata: Path):
        self.process = subprocess.Popen(
            [str(Path(ARGS.linux_build) / "tools" / "velumbra-pack"), "serve", str(package)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True, text=True,
            env=dict(os.environ, APPDATA=str(appdata)))
        start_url = self.process.stdout.readline().strip()
        match = re.match(r"^http://localhost:(\d+)(/Velumbra/\d+/)index\.html$", start_url)
        if not match:
            self.kill()
            raise AssertionError("serve printed no start URL: " + start_url + self.process.stderr.read())
        self.port, self.base = int(match.group(1)), match.group(2)

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()

    def resident_kib(self):
        status = Path(f"/proc/{self.process.pid}/status").read_text()
        return int(re.search(r"VmRSS:\s+(\d+) kB", status).group(1))

    def connect(self, receive_buffer=0):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        sock.settimeout(LIMIT)
        sock.connect(("127.0.0.1", self.port))
        return sock

    def head(self, method, entry, *headers):
        lines = [f"{method} {self.base}{entry} HTTP/1.1", "Host: localhost", *headers, "", ""]
        return "\r\n".join(lines).encode()

    def exchange(self, request):
        """Status line and whole reply of one request on its own connection, read to its end."""
        with self.connect() as sock:
            sock.sendall(request)
            reply = b""
            while True:
                piece = sock.recv(65536)
                if not piece:
                    return reply
                reply += piece
                if b"\r\n\r\n" in reply:
                    head, _, body = reply.partition(b"\r\n\r\n")
                    length = re.search(rb"(?i)content-length: (\d+)", head)
                    if length and len(body) >= int(length.group(1)):
                        return reply


class ServerUnderHostileUseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="velumbra-hostile-"))
        content = cls.work / "content"
        content.mkdir()
        make_content(content)
        options = cls.work / "options.json"
        options.write_text('{"EX_Title_String": "hostile"}', encoding="utf-8")
        cls.package = cls.work / "app"
        build = Path(ARGS.linux_build)
        run_process([str(build / "tools" / "velumbra-pack"), "pack", "--shell",
                     str(build / "app" / "velumbra"), "--content", str(content), "--options",
                     str(options), "--output", str(cls.package)])
        shutil.rmtree(content)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def serve(self):
        server = ServerProcess(self.package, self.work / "appdata")
        self.addCleanup(server.kill)
        return server

    def test_abandoned_far_ranges_hold_up_neither_other_ranges_nor_the_stop(self):
        server = self.serve()
        for _ in range(200):
            with server.connect() as sock:
                sock.sendall(server.head("GET", "log.txt", "Range: bytes=-100"))
        started = time.monotonic()
        reply = server.exchange(server.head("GET", "media/small.mp4", "Range: bytes=500000-500099"))
        unrelated = time.monotonic() - started
        self.assertTrue(reply.startswith(b"HTTP/1.1 206"), reply[:100])
        self.assertEqual(len(reply.partition(b"\r\n\r\n")[2]), 100)
        # A client still waiting for a far range, and more abandoned ones, when the stop comes.
        live = server.connect()
        self.addCleanup(live.close)
        live.sendall(server.head("GET", "log.txt", "Range: bytes=-100"))
        for _ in range(50):
            with server.connect() as sock:
                sock.sendall(server.head("GET", "log.txt", "Range: bytes=-100"))
        started = time.monotonic()
        server.process.send_signal(signal.SIGTERM)
        self.assertEqual(server.process.wait(timeout=LIMIT), 0)
        stop = time.monotonic() - started
        print(f"\nunrelated range beside 200 abandoned far ranges: {unrelated * 1000:.0f} ms; "
              f"stop under 51 of them and a live one: {stop * 1000:.0f} ms", file=sys.stderr)
        self.assertLess(unrelated, 0.1)
        self.assertLess(stop, 2.0)

    def test_trickled_bodies_are_refused_at_once_and_hold_no_connection(self):
        server = self.serve()
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        trickling = []
        self.addCleanup(lambda: [sock.close() for sock in trickling])
        for _ in range(2100):
            sock = server.connect()
            sock.sendall(server.head("POST", "index.html", "Content-Length: 100000000") + b"x")
            trickling.append(sock)
        started = time.monotonic()
        page = server.exchange(server.head("GET", "index.html"))
        answered = time.monotonic() - started
        self.assertTrue(page.startswith(b"HTTP/1.1 200"), page[:100])
        print(f"\npage beside 2,100 trickled bodies: {answered * 1000:.0f} ms", file=sys.stderr)
        self.assertLess(answered, 1.0)
        # One more byte of body each: every trickler has had its refusal and its connection ended.
        for sock in trickling:
            try:
                sock.sendall(b"x")
            except OSError:
                pass  # the server has closed it already
        for sock in trickling[::100]:
            reply = b""
            while piece := sock.recv(65536):
                reply += piece
            self.assertTrue(reply.startswith(b"HTTP/1.1 405"), reply[:100])
            self.assertIn(b"Allow: GET, HEAD", reply)

    def test_memory_goes_back_after_a_burst_of_clients_that_never_read(self):
        server = self.serve()
        self.assertTrue(server.exchange(server.head("GET", "index.html")).startswith(b"HTTP/1.1 200"))
        idle = server.resident_kib()
        stalled = []
        self.addCleanup(lambda: [sock.close() for sock in stalled])
        for _ in range(500):
            sock = server.connect(receive_buffer=4096)
            sock.sendall(server.head("GET", "media/clip.mp4"))
            stalled.append(sock)
        for sock in stalled:  # every reply has begun: its head has come
            self.assertTrue(sock.recv(64).startswith(b"HTTP/1.1 200"))
        burst = server.resident_kib()
        for sock in stalled:
            sock.close()
        deadline = time.monotonic() + LIMIT
        settled = server.resident_kib()
        while settled > 2 * idle and time.monotonic() < deadline:
            time.sleep(0.1)
            settled = server.resident_kib()
        print(f"\nresident memory: idle {idle} KiB, with 500 stalled clients {burst} KiB, "
              f"after them {settled} KiB", file=sys.stderr)
        self.assertGreater(burst, 2 * idle)  # the burst did cost memory
        self.assertLessEqual(settled, 2 * idle)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux-build", default="build/linux")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
