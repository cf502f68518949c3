#!/usr/bin/env python3
"""A package past 4 GiB, read by every build of the packer's own reading code.

The content folder holds one media file of a little over 4 GiB, which the packer stores (zip64,
encrypted). The file is sparse: random bytes around the 4 GiB mark and at its end, holes in
between, so it costs almost no disk. The package is packed once with the native packer; then
the 32-bit Linux build (the product's word size), the native build and the x86_64 Windows
build under wine64 each list it, extract a slice near the entry's end, copy the payload out
and serve a byte range that starts beyond 4 GiB. An offset or size cut to 32 bits anywhere on
the way shows up as a wrong size, wrong bytes or a failed read.

    tests/e2e/large_package_test.py --linux-build build/linux --i386-build build/linux-i386 \
        --windows-build build/windows-x64 --shell build/linux/app/velumbra
"""
import argparse
import getpass
import json
import os
import random
import re
import selectors
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from run_e2e import path_hash, run_process  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
ARGS = None  # filled in main()

GIB4 = 1 << 32
MIB = 1 << 20
ENTRY = "media/large.mp4"
ENTRY_SIZE = GIB4 + 3 * MIB + 4321
# Random bytes where reading goes wrong when a position wraps at 4 GiB; holes elsewhere.
SEGMENTS = [(GIB4 - MIB, 2 * MIB), (ENTRY_SIZE - MIB, MIB)]
SLICE = (ENTRY_SIZE - 3 * MIB // 2, 3 * MIB // 2)  # reaches the end, so the CRC-32 is checked
RANGE = (GIB4 + 12345, 60000)  # small enough for Wine's http.sys, which sends one piece only
STEP_TIMEOUT = 900


def expected_bytes(first, length):
    """The entry's bytes [first, first + length), holes included."""
    out = bytearray(length)
    for start, size in SEGMENTS:
        lo, hi = max(first, start), min(first + length, start + size)
        if lo < hi:
            out[lo - first:hi - first] = SEGMENT_BYTES[start][lo - start:hi - start]
    return bytes(out)


SEGMENT_BYTES = {start: random.Random(start).randbytes(size) for start, size in SEGMENTS}


def read_line(process, timeout):
    """The first line of the process's standard output, waiting at most `timeout` seconds."""
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    deadline = time.monotonic() + timeout
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not selector.select(left):
            raise AssertionError(f"no start URL within {timeout} s")
        chunk = os.read(process.stdout.fileno(), 1)
        if not chunk:
            raise AssertionError(f"server ended: {process.stderr.read().decode(errors='replace')}")
        line += chunk
    return line.decode().strip()


def timed(label, function, *args):
    start = time.monotonic()
    result = function(*args)
    print(f"  {label}: {time.monotonic() - start:.1f} s", file=sys.stderr, flush=True)
    return result


class LargePackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="velumbra-large-"))
        # The package and one copy of its payload exist at a time, 4 GiB each.
        free = shutil.disk_usage(cls.work).free
        if free < 10 * (1 << 30):
            shutil.rmtree(cls.work)
            raise AssertionError(f"needs 10 GiB free in {cls.work.parent}, has {free >> 30} GiB")
        content = cls.work / "content"
        (content / "media").mkdir(parents=True)
        (content / "index.html").write_text("<!doctype html><title>large</title>\n")
        with open(content / ENTRY, "wb") as media:
            media.truncate(ENTRY_SIZE)
            for start, data in SEGMENT_BYTES.items():
                media.seek(start)
                media.write(data)
        cls.package = cls.work / "large-app"
        packer = Path(ARGS.linux_build) / "tools" / "velumbra-pack"
        try:
            timed("pack (native packer)", run_process,
                  [str(packer), "pack", "--shell", ARGS.shell, "--content", str(content), "--options",
                   str(ROOT / "examples" / "options.json"), "--output", str(cls.package)],
                  None, STEP_TIMEOUT)
        finally:
            shutil.rmtree(content, ignore_errors=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def payload_extent(self):
        with open(self.package, "rb") as package:
            package.seek(-44 + 16, os.SEEK_END)
            offset = int.from_bytes(package.read(8), "little", signed=True)
            size = int.from_bytes(package.read(8), "little", signed=True)
        return offset, size

    def check_build(self, name, command, host_path, data_folder, port):
        """`command` runs the packer; `host_path` names a file as that packer sees it;
        `data_folder` is where its serve command copies the payload to; `port` is None for
        the package's own port."""
        package = host_path(self.package)
        # The Windows packer ends its lines with CR LF.
        listing = timed(f"{name} inspect", run_process, command + ["inspect", package], None,
                        STEP_TIMEOUT).stdout.replace("\r\n", "\n")
        self.assertIn(f"  {ENTRY_SIZE}  stored  {ENTRY}\n", listing)

        slice_file = self.work / f"{name}-slice.bin"
        timed(f"{name} extract slice", run_process,
              command + ["extract", package, ENTRY, "--offset", str(SLICE[0]), "--output",
                         host_path(slice_file)], None, STEP_TIMEOUT)
        self.assertEqual(slice_file.read_bytes(), expected_bytes(*SLICE))

        start = time.monotonic()
        port_option = ["--port", str(port)] if port else []
        server = subprocess.Popen(command + ["serve", package] + port_option,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  start_new_session=True, env=self.serve_env)
        try:
            start_url = read_line(server, STEP_TIMEOUT)
            print(f"  {name} serve: payload copied out: {time.monotonic() - start:.1f} s",
                  file=sys.stderr, flush=True)
            self.assertRegex(start_url, r"^http://localhost:\d+/Velumbra/\d{18,19}/index\.html$")
            archive = data_folder / "temp" / "UI.zip"
            offset, size = self.payload_extent()
            self.assertEqual(archive.stat().st_size, size)
            with open(self.package, "rb") as package_file, open(archive, "rb") as archive_file:
                package_file.seek(offset + size - MIB)
                archive_file.seek(size - MIB)
                self.assertEqual(archive_file.read(), package_file.read(MIB))

            first, length = RANGE
            last = first + length - 1
            body = self.work / f"{name}-range.bin"
            head = timed(f"{name} range request", run_process,
                         ["curl", "-sS", "-m", str(STEP_TIMEOUT), "-D", "-", "-o", str(body),
                          "-H", f"Range: bytes={first}-{last}",
                          start_url[: -len("index.html")] + ENTRY], None, STEP_TIMEOUT + 30).stdout
            self.assertEqual(int(re.match(r"HTTP/\S+ (\d+)", head).group(1)), 206, head)
            fields = dict((n.strip().lower(), v.strip()) for n, _, v in
                          (line.partition(":") for line in head.splitlines()[1:] if ":" in line))
            self.assertEqual(fields.get("content-range"), f"bytes {first}-{last}/{ENTRY_SIZE}")
            self.assertEqual(fields.get("content-length"), str(length))
            self.assertEqual(body.read_bytes(), expected_bytes(first, length))
        finally:
            if server.poll() is None:
                os.killpg(server.pid, signal.SIGKILL)
            server.wait()
            server.stdout.close()
            server.stderr.close()
            shutil.rmtree(data_folder, ignore_errors=True)

    def linux_data_folder(self, name):
        appdata = self.work / f"{name}-appdata"
        self.serve_env = dict(os.environ, APPDATA=str(appdata))
        return appdata / path_hash(str(self.package.parent) + "/")

    def test_32_bit_linux_build(self):
        if not ARGS.i386_build:
            self.skipTest("no --i386-build")
        packer = Path(ARGS.i386_build) / "tools" / "velumbra-pack"
        command = [str(ROOT / "tools" / "run-i386.sh"), str(packer)]
        self.check_build("i386", command, str, self.linux_data_folder("i386"), None)

    def test_native_linux_build(self):
        packer = Path(ARGS.linux_build) / "tools" / "velumbra-pack"
        self.check_build("x86_64", [str(packer)], str, self.linux_data_folder("x86_64"), None)

    def test_windows_build_under_wine(self):
        if not ARGS.windows_build:
            self.skipTest("no --windows-build")
        packer = Path(ARGS.windows_build) / "tools" / "velumbra-pack.exe"
        # Wine takes "APPDATA" from its prefix, and the data folder is named after the
        # package's folder as Wine shows it.
        prefix = Path(os.environ.get("WINEPREFIX", Path.home() / ".wine"))
        roaming = prefix / "drive_c" / "users" / getpass.getuser() / "AppData" / "Roaming"
        folder = roaming / path_hash("Z:" + str(self.package.parent).replace("/", "\\") + "\\")
        self.serve_env = dict(os.environ)
        port = 18000 + (os.getpid() + 7) % 10000
        self.check_build("wine64", [ARGS.wine, str(packer)],
                         lambda path: "Z:" + str(path).replace("/", "\\"), folder, port)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux-build", required=True, help="native build with the packer")
    parser.add_argument("--shell", required=True, help="a built shell to pack")
    parser.add_argument("--i386-build")
    parser.add_argument("--windows-build", help="the windows-x64 build, run under wine64")
    parser.add_argument("--wine", default="/usr/lib/wine/wine64")
    ARGS, rest = parser.parse_known_args()
    program = unittest.main(argv=[sys.argv[0], "-v"] + rest, exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
