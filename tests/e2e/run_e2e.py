#!/usr/bin/env python3
"""End-to-end tests of real packaged executables.

Every test packs the example app (or a variant) with velumbra-pack, starts the packaged
program with a fresh data folder ("APPDATA" set to a temporary folder) and looks at what it
did. Processes are started through run_process(), which ends them by id on time-out.
"""
import argparse
import datetime
import getpass
import http.server
import json
import os
import re
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import types
import unittest
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from desktop import (EVENT_LIMIT, Accessibility, ReportServer, ShellProcess,  # noqa: E402
                     VirtualDesktop, _kill, text_contrast, toolkit_problems)
from status_notifier_host import StatusNotifierHost  # noqa: E402
import wine_windows as win  # noqa: E402
from options_schema_test import OptionsSchemaTest  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
EXAMPLE_CONTENT = ROOT / "examples" / "app"
EXAMPLE_OPTIONS = ROOT / "examples" / "options.json"
ARGS = None  # filled in main()


def run_process(command, env=None, timeout=120, check=True):
    """Runs a command to its end; on time-out kills its whole process group by id."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        raise AssertionError(f"{command[0]} did not end within {timeout} s")
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
    result = subprocess.CompletedProcess(command, process.returncode, out.decode("utf-8", "replace"),
                                         err.decode("utf-8", "replace"))
    if check and result.returncode != 0:
        raise AssertionError(f"{command} failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result


def path_hash(text: str) -> str:
    """lookup3 hashlittle, initial value 0, over the UTF-16LE bytes of the text: an
    independent rendering of the shell's folder naming."""
    def rot(x, k):
        return ((x << k) | (x >> (32 - k))) & 0xFFFFFFFF

    key = text.encode("utf-16-le")
    a = b = c = (0xDEADBEEF + len(key)) & 0xFFFFFFFF
    words = lambda chunk: int.from_bytes(chunk.ljust(4, b"\0"), "little")
    rest = key
    while len(rest) > 12:
        a = (a + words(rest[0:4])) & 0xFFFFFFFF
        b = (b + words(rest[4:8])) & 0xFFFFFFFF
        c = (c + words(rest[8:12])) & 0xFFFFFFFF
        a = (a - c) & 0xFFFFFFFF; a ^= rot(c, 4); c = (c + b) & 0xFFFFFFFF
        b = (b - a) & 0xFFFFFFFF; b ^= rot(a, 6); a = (a + c) & 0xFFFFFFFF
        c = (c - b) & 0xFFFFFFFF; c ^= rot(b, 8); b = (b + a) & 0xFFFFFFFF
        a = (a - c) & 0xFFFFFFFF; a ^= rot(c, 16); c = (c + b) & 0xFFFFFFFF
        b = (b - a) & 0xFFFFFFFF; b ^= rot(a, 19); a = (a + c) & 0xFFFFFFFF
        c = (c - b) & 0xFFFFFFFF; c ^= rot(b, 4); b = (b + a) & 0xFFFFFFFF
        rest = rest[12:]
    if not rest:
        return f"{c:08X}"
    a = (a + words(rest[0:4])) & 0xFFFFFFFF
    b = (b + words(rest[4:8])) & 0xFFFFFFFF
    c = (c + words(rest[8:12])) & 0xFFFFFFFF
    c ^= b; c = (c - rot(b, 14)) & 0xFFFFFFFF
    a ^= c; a = (a - rot(c, 11)) & 0xFFFFFFFF
    b ^= a; b = (b - rot(a, 25)) & 0xFFFFFFFF
    c ^= b; c = (c - rot(b, 16)) & 0xFFFFFFFF
    a ^= c; a = (a - rot(c, 4)) & 0xFFFFFFFF
    b ^= a; b = (b - rot(a, 14)) & 0xFFFFFFFF
    c ^= b; c = (c - rot(b, 24)) & 0xFFFFFFFF
    return f"{c:08X}"


def descendants(pid):
    """The ids of a process's children, theirs, and so on."""
    found, waiting = [], [pid]
    while waiting:
        parent = waiting.pop()
        for task in Path(f"/proc/{parent}/task").glob("*"):
            try:
                children = [int(child) for child in (task / "children").read_text().split()]
            except OSError:
                continue
            found += children
            waiting += children
    return found


def payload_of(packaged: Path) -> bytes:
    """The appended payload, read through the footer's offset and size."""
    data = packaged.read_bytes()
    offset, size = struct.unpack_from("<qq", data, len(data) - 44 + 16)
    assert offset + size + 44 == len(data)
    return data[offset:offset + size]


def verify_signature(test, signed, certificate):
    verified = run_process(["osslsigncode", "verify", "-CAfile", str(certificate), "-in", str(signed)],
                           check=False)
    test.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
    test.assertIn("Signature verification: ok", verified.stdout)


# A vendor's brand: an icon of one colour no icon of the shell has, and the version texts.
VENDOR_COLOUR = (0xE0, 0x70, 0x10)
VENDOR_TEXTS = {"ProductName": "Müller Notizen", "FileDescription": "Notizen für alle",
                "CompanyName": "Müller & Söhne 公司", "LegalCopyright": "© 2026 Müller",
                "OriginalFilename": "notizen.exe"}


def vendor_icon(folder: Path, size=256) -> Path:
    """A square PNG in the vendor's colour, opaque in the middle, transparent at the corners."""
    icon = folder / f"vendor icon {size}.png"
    colour = "#%02x%02x%02x" % VENDOR_COLOUR
    run_process(["convert", "-size", f"{size}x{size}", "xc:none", "-fill", colour, "-draw",
                 f"roundrectangle {size // 16},{size // 16} {size - size // 16},{size - size // 16} "
                 f"{size // 8},{size // 8}", f"PNG32:{icon}"])
    return icon


def vendor_pack_args(icon):
    return ["--icon", str(icon), "--product-name", VENDOR_TEXTS["ProductName"],
            "--file-description", VENDOR_TEXTS["FileDescription"],
            "--company", VENDOR_TEXTS["CompanyName"], "--copyright", VENDOR_TEXTS["LegalCopyright"],
            "--original-filename", VENDOR_TEXTS["OriginalFilename"]]


def assert_vendor_listing(test, listing, windows=True):
    """`inspect` shows the vendor's icon sizes and version texts."""
    sizes = ("16x16 BMP, 20x20 BMP, 24x24 BMP, 32x32 BMP, 40x40 BMP, 48x48 BMP, 64x64 BMP, "
             "256x256 PNG") if windows else "256x256 PNG"
    test.assertIn("icon: " + sizes + "\n", listing)
    for name, text in VENDOR_TEXTS.items():
        test.assertIn(f"  {name} = {text}\n", listing)


def window_icons(desktop, window):
    """The pictures of a window's _NET_WM_ICON as (width, height, ARGB pixels)."""
    numbers = [int(n) for n in desktop.wait_for_property(window, "_NET_WM_ICON").split(", ")]
    icons = []
    while len(numbers) >= 2:
        width, height = numbers[:2]
        icons.append((width, height, numbers[2:2 + width * height]))
        numbers = numbers[2 + width * height:]
    return icons


def assert_vendor_window_icon(test, desktop, window):
    """Every picture of the window's icon is the vendor's: its colour in the middle, clear corners."""
    icons = window_icons(desktop, window)
    test.assertTrue(icons, "the window has no icon")
    for width, height, pixels in icons:
        middle, corner = pixels[(height // 2) * width + width // 2], pixels[0]
        colour = ((middle >> 16) & 255, (middle >> 8) & 255, middle & 255)
        test.assertTrue(all(abs(a - b) < 12 for a, b in zip(colour, VENDOR_COLOUR)),
                        f"{width}x{height}: {colour}")
        test.assertEqual(middle >> 24, 255)
        test.assertLess(corner >> 24, 64, f"{width}x{height}: its corner is not clear")


class PackagedAppTest(unittest.TestCase):
    """Shared helpers: a temporary folder per test and the packer."""

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="velumbra-e2e-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def packer(self):
        return str(Path(ARGS.linux_build) / "tools" / "velumbra-pack")

    def pack(self, shell, options=None, content=EXAMPLE_CONTENT, name="app", pack_args=()):
        options_path = self.work / f"{name.replace('/', '-')}-options.json"
        document = json.loads(EXAMPLE_OPTIONS.read_text(encoding="utf-8"))
        document.update(options or {})
        options_path.write_text(json.dumps(document, ensure_ascii=False), encoding="utf-8")
        output = self.work / name
        output.parent.mkdir(parents=True, exist_ok=True)
        run_process([self.packer(), "pack", "--shell", str(shell), "--content", str(content),
                     "--options", str(options_path), "--output", str(output), *pack_args])
        return output

    def inspect(self, packaged):
        return run_process([self.packer(), "inspect", str(packaged)]).stdout

    def sign(self, packaged, signed):
        """Signs `packaged` into `signed` as a vendor does, with a throw-away certificate, and
        checks the signature. Returns the certificate."""
        key, certificate = self.work / "vendor.key", self.work / "vendor.crt"
        run_process(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                     "-subj", "/CN=Velumbra test vendor", "-addext", "extendedKeyUsage=codeSigning",
                     "-keyout", str(key), "-out", str(certificate)])
        run_process(["osslsigncode", "sign", "-certs", str(certificate), "-key", str(key),
                     "-n", "Signed", "-in", str(packaged), "-out", str(signed)])
        verify_signature(self, signed, certificate)
        self.assertGreater(signed.stat().st_size, packaged.stat().st_size)
        return certificate

    def sign_and_read(self, packaged, signed):
        """Signs `packaged` into `signed` (see sign); checks that the packer still reads the
        content. Returns the certificate."""
        certificate = self.sign(packaged, signed)
        self.assertIn("EX_Title_String = signed", self.inspect(signed))
        extracted = self.work / "index.html"
        run_process([self.packer(), "extract", str(signed), "index.html", "--output", str(extracted)])
        self.assertEqual(extracted.read_bytes(), (EXAMPLE_CONTENT / "index.html").read_bytes())
        return certificate


class DesktopTest(PackagedAppTest):
    """Tests that run the packaged Linux shell on a virtual desktop."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = VirtualDesktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        super().setUp()
        self.reports = ReportServer()
        self.addCleanup(self.reports.close)
        self.a11y = Accessibility(self.desktop)

    def shell(self):
        return Path(ARGS.linux_build) / "app" / "velumbra"

    def launch(self, packaged, appdata=None, extra_env=None, arguments=()):
        """The packaged shell; once the test is over it is ended and its output must hold no
        GLib or GTK warning or critical."""
        shell = ShellProcess(self.desktop, packaged, appdata or self.work / "appdata", extra_env,
                             arguments)
        self.addCleanup(self.assert_quiet_toolkit, shell)
        self.addCleanup(shell.end)
        return shell

    def assert_quiet_toolkit(self, shell):
        try:
            problems = toolkit_problems(shell.output())
        finally:
            shell.close()
        self.assertEqual(problems, [], "the shell's toolkit warned")

    def click(self, window, x, y, button=1):
        self.desktop.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y),
                          "click", str(button)])

    def open_header_menu(self, shell):
        known = self.desktop.visible_windows_of(shell.pid)
        self.click(shell.window, 22, 22)
        return self.desktop.new_menu_of(shell.pid, known)

    def open_about_box(self, shell, caption):
        """Through the header bar's menu, as a person does: its last item is About."""
        menu = self.open_header_menu(shell)
        self.desktop.run(["xdotool", "key", "Up", "Return"])
        self.desktop.wait_for(lambda: not self.desktop.is_viewable(menu), 30, "the menu to close")
        about = self.desktop.wait_for_named_window(shell.pid, caption)
        self.a11y.wait_for_texts(shell.pid, caption)
        return about

    def content(self, pages, name="content"):
        """A content folder with the given pages; every page gets report() first."""
        folder = self.work / name
        folder.mkdir(exist_ok=True)
        for page, body in pages.items():
            (folder / page).write_text("<!doctype html><meta charset=utf-8>" +
                                       self.reports.report_script() + body, encoding="utf-8")
        return folder


class LinuxPackageTest(DesktopTest):
    def test_content_mode_copies_the_payload_into_the_installation_folder(self):
        packaged = self.pack(self.shell())
        appdata = self.work / "appdata"
        first = self.launch(packaged, appdata)
        first.wait_until_loaded()
        archives = list(appdata.glob("*/temp/UI.zip"))
        self.assertEqual(len(archives), 1, archives)
        self.assertEqual(archives[0].parent.parent.name, path_hash(str(packaged.parent) + "/"))
        self.assertEqual(archives[0].read_bytes(), payload_of(packaged))
        first.end()
        # A second start with the same archive leaves it (and nothing else) behind.
        written = archives[0].stat()
        second = self.launch(packaged, appdata)
        second.wait_until_loaded()
        self.assertEqual([p.name for p in archives[0].parent.iterdir()], ["UI.zip"])
        # It used the stamped archive as it was: not written, not even renamed.
        warm = archives[0].stat()
        self.assertEqual((warm.st_ino, warm.st_ctime_ns), (written.st_ino, written.st_ctime_ns))
        second.end()
        # Another program rewrites the start page's bytes in place, keeping size and time: the
        # next start replaces the archive before it serves anything.
        with zipfile.ZipFile(archives[0]) as archive:
            local = archive.getinfo("index.html").header_offset
        with open(archives[0], "r+b") as archive:
            archive.seek(local + 26)
            name_length, extra_length = struct.unpack("<HH", archive.read(4))
            archive.seek(local + 30 + name_length + extra_length + 14)
            byte = archive.read(1)
            archive.seek(-1, os.SEEK_CUR)
            archive.write(bytes([byte[0] ^ 0x5A]))
        os.utime(archives[0], ns=(warm.st_atime_ns, warm.st_mtime_ns))
        self.assertNotEqual(archives[0].read_bytes(), payload_of(packaged))
        self.launch(packaged, appdata).wait_until_loaded()
        self.assertEqual(archives[0].read_bytes(), payload_of(packaged))

    def test_inspect_reads_back_options_and_entries(self):
        packaged = self.pack(self.shell(), {"EX_Title_String": "标题 Title", "EX_Version": 2.10})
        listing = self.inspect(packaged)
        self.assertIn("target: Linux", listing)
        self.assertIn("EX_Title_String = 标题 Title", listing)
        self.assertIn("EX_init_Height = 720", listing)
        for entry in ["index.html", "css/site.css", "js/app.js", "img/logo.png", "media/clip.mp4"]:
            self.assertRegex(listing, rf"(?m)^\s+\d+\s+\w+\s+{re.escape(entry)}$")

    def test_extract_gives_back_an_entry_byte_for_byte(self):
        packaged = self.pack(self.shell())
        for entry in ["css/site.css", "media/clip.mp4", "CSS/SITE.css"]:
            out = self.work / "out.bin"
            run_process([self.packer(), "extract", str(packaged), entry, "--output", str(out)])
            self.assertEqual(out.read_bytes(), (EXAMPLE_CONTENT / entry.lower()).read_bytes())

    def curl(self, url, *headers):
        """Status, headers (lower-case names) and body of one GET."""
        out = self.work / "curl-body.bin"
        command = ["curl", "-sS", "-D", "-", "-o", str(out), url]
        for header in headers:
            command += ["-H", header]
        head = run_process(command).stdout
        status = int(re.match(r"HTTP/\S+ (\d+)", head).group(1))
        fields = dict((name.strip().lower(), value.strip()) for name, _, value in
                      (line.partition(":") for line in head.splitlines()[1:] if ":" in line))
        return status, fields, out.read_bytes()

    def test_serve_answers_curl_under_the_start_url(self):
        packaged = self.pack(self.shell())
        env = dict(os.environ, APPDATA=str(self.work / "appdata"))
        server = subprocess.Popen([self.packer(), "serve", str(packaged)], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, start_new_session=True, text=True, env=env)
        try:
            start_url = server.stdout.readline().strip()
            self.assertRegex(start_url, r"^http://localhost:\d+/Velumbra/\d{18,19}/index\.html$")
            base = start_url[: -len("index.html")]
            media_types = {"index.html": "text/html; charset=utf-8", "css/site.css": "text/css",
                           "js/app.js": "application/javascript; charset=utf-8",
                           "img/logo.png": "image/png", "media/clip.mp4": "video/mp4"}
            for entry, media_type in media_types.items():
                with self.subTest(entry=entry):
                    status, fields, body = self.curl(base + entry)
                    self.assertEqual((status, fields["content-type"]), (200, media_type))
                    self.assertEqual(fields["accept-ranges"], "bytes")
                    self.assertEqual(body, (EXAMPLE_CONTENT / entry).read_bytes())
            clip = (EXAMPLE_CONTENT / "media/clip.mp4").read_bytes()
            size = len(clip)
            ranges = [("bytes=100-199", 206, f"bytes 100-199/{size}", clip[100:200]),
                      ("bytes=-500", 206, f"bytes {size - 500}-{size - 1}/{size}", clip[-500:]),
                      (f"bytes=10-{size + 50}", 206, f"bytes 10-{size - 1}/{size}", clip[10:]),
                      (f"bytes={size}-", 416, f"bytes */{size}", b""),
                      ("items=0-9", 200, None, clip)]
            for value, status_expected, content_range, expected in ranges:
                with self.subTest(range=value):
                    status, fields, body = self.curl(base + "media/clip.mp4", "Range: " + value)
                    self.assertEqual(status, status_expected)
                    self.assertEqual(fields.get("content-range"), content_range)
                    self.assertEqual(body, expected)
            errors = [(base + "missing.js", (), 404), (base, (), 404),
                      (base + "index.html", ("Host: evil.example",), 403),
                      (start_url.replace("/Velumbra/", "/Other/"), (), 404)]
            for url, headers, status_expected in errors:
                with self.subTest(url=url, headers=headers):
                    self.assertEqual(self.curl(url, *headers)[0], status_expected)
            server.send_signal(signal.SIGTERM)
            self.assertEqual(server.wait(timeout=30), 0)
        finally:
            if server.poll() is None:
                os.killpg(server.pid, signal.SIGKILL)
                server.wait()

    def test_packer_refuses_bad_input_with_clear_messages(self):
        bad_json = self.work / "bad.json"
        bad_json.write_text("{ \"EX_is_URL\": tru", encoding="utf-8")
        not_object = self.work / "array.json"
        not_object.write_text("[1, 2]", encoding="utf-8")
        huge = self.work / "huge.json"
        huge.write_text(json.dumps({"EX_Splash_Image": "A" * 2_000_000}), encoding="utf-8")
        text_file = self.work / "notes.txt"
        text_file.write_text("not a program", encoding="utf-8")
        misspelt = self.work / "misspelt.json"
        misspelt.write_text('{\n  "EX_Titel_String": "Demo"\n}\n', encoding="utf-8")
        leaking = self.work / "leaking"
        shutil.copytree(EXAMPLE_CONTENT, leaking)
        (leaking / "css" / "x.css").symlink_to(text_file)
        cases = [
            ("misspelt key", self.shell(), EXAMPLE_CONTENT, misspelt,
             f"{misspelt}:2: EX_Titel_String: unknown key; did you mean EX_Title_String?"),
            ("missing folder", self.shell(), self.work / "nowhere", EXAMPLE_OPTIONS, "content folder not found"),
            ("invalid json", self.shell(), EXAMPLE_CONTENT, bad_json, "not valid JSON"),
            ("not an object", self.shell(), EXAMPLE_CONTENT, not_object, "JSON object"),
            ("too large", self.shell(), EXAMPLE_CONTENT, huge, "too large"),
            ("not an executable", text_file, EXAMPLE_CONTENT, EXAMPLE_OPTIONS, "not a Windows or Linux executable"),
            ("link out of the content folder", self.shell(), leaking, EXAMPLE_OPTIONS,
             "content link css/x.css leads out of the content folder"),
        ]
        for name, shell, content, options, message in cases:
            with self.subTest(name):
                output = self.work / "out"
                result = run_process([self.packer(), "pack", "--shell", str(shell), "--content", str(content),
                                      "--options", str(options), "--output", str(output)], check=False)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertFalse(output.exists())


    def test_desktop_entry_switches_add_the_app_to_the_menu_and_take_it_out(self):
        packaged = self.pack(self.shell(), {"EX_SoftName": "Vendor 应用"}, name="my apps/Mein $App")
        data = self.work / "data"
        # No display: the switches open no window.
        env = {"PATH": os.environ["PATH"], "HOME": str(self.work / "home"), "XDG_DATA_HOME": str(data)}
        added = run_process([str(packaged), "--install-desktop-entry"], env=env)
        entries = list((data / "applications").glob("*.desktop"))
        self.assertEqual(len(entries), 1, entries)
        self.assertIn(f"added Vendor 应用 to the application menu: {entries[0]}", added.stdout)
        text = entries[0].read_text(encoding="utf-8")
        self.assertIn("Name=Vendor 应用\n", text)
        # Exec quoting: "$" takes a backslash as an argument, doubled as a string value.
        self.assertIn('Exec="%s"\n' % str(packaged).replace("$", "\\\\$"), text)
        icon_name = re.search(r"(?m)^Icon=(.+)$", text).group(1)
        icons = list(data.glob(f"icons/hicolor/*/apps/{icon_name}.png"))
        self.assertEqual([icon.parent.parent.name for icon in icons], ["64x64"])
        self.assertEqual(icons[0].read_bytes(), (ROOT / "resources" / "app-icon.png").read_bytes())
        validated = run_process(["desktop-file-validate", str(entries[0])], check=False)
        self.assertEqual((validated.returncode, validated.stdout), (0, ""))
        removed = run_process([str(packaged), "--remove-desktop-entry"], env=env)
        self.assertIn("removed the application menu entry", removed.stdout)
        self.assertEqual([p for p in data.rglob("*") if not p.is_dir()], [])


class LinuxShellTest(DesktopTest):
    """The desktop shell: window, browser, tabs, keys, host object, single instance, autostart."""

    def test_a_starter_app_from_init_packs_and_shows_its_page_and_packing_time(self):
        starter = self.work / "starter"
        run_process([self.packer(), "init", str(starter)])
        packaged = self.work / "starter-app"
        packing_began = datetime.datetime.now().replace(microsecond=0)
        run_process([self.packer(), "pack", "--shell", str(self.shell()), "--content",
                     str(starter / "content"), "--options", str(starter / "options.json"),
                     "--output", str(packaged)])
        packing_ended = datetime.datetime.now()
        shell = self.launch(packaged)
        shell.wait_until_loaded("My Velumbra app")
        # Its options leave EX_BuildTime out: the About box shows when it was packed.
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(shell.window)])
        about = self.open_about_box(shell, "About")
        shown = [text for text in self.a11y.wait_for_texts(shell.pid, "About")
                 if re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", text)]
        self.assertEqual(len(shown), 1, shown)
        build_time = datetime.datetime.strptime(shown[0], "%Y-%m-%d %H:%M:%S")
        self.assertTrue(packing_began <= build_time <= packing_ended,
                        f"{build_time} not within {packing_began} to {packing_ended}")
        self.desktop.run(["xdotool", "key", "Return"])
        self.desktop.wait_for(lambda: not self.desktop.is_viewable(about), 30,
                              "the About box to close")
        # The page's module script wires its button to the host object: pressing it ends
        # the program, which shows the page, its module and the host object at work at once.
        # The button is pressed again until it works, as the script may not have run yet.
        def press_until_ended():
            if shell.process.poll() is None:
                try:
                    self.a11y.activate(shell.pid, "My Velumbra app", "Close the program", 5)
                except AssertionError:
                    pass  # the window is going away
            return shell.process.poll() is not None

        self.desktop.wait_for(press_until_ended, 60, "the page's button to end the shell")
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_start_page_comes_from_the_local_server_with_the_window_options(self):
        # Classic scripts at a path without an extension and with one outside the media-type
        # table are served as application/octet-stream; the engine runs them all the same.
        content = self.content({"index.html": "<title>index.html</title><script>"
                                "document.addEventListener('DOMContentLoaded', () => "
                                "report('href', location.href));</script>"
                                "<script src='js/boot'></script><script src='js/boot.tpl'></script>"
                                "<script>report('classic', String(window.ranScripts));</script>"})
        (content / "js").mkdir()
        (content / "js" / "boot").write_text("window.ranScripts = ['boot'];", encoding="utf-8")
        (content / "js" / "boot.tpl").write_text("window.ranScripts.push('tpl');", encoding="utf-8")
        packaged = self.pack(self.shell(), {"EX_Title_String": "Window caption test",
                                            "EX_Init_Width": 900, "EX_init_Height": 640,
                                            "EX_Init_Pos_Center": False}, content=content)
        shell = self.launch(packaged)
        href = self.reports.next_report("href")
        self.assertRegex(href, r"^http://localhost:\d+/Velumbra/\d{18,19}/index\.html$")
        self.assertEqual(self.reports.next_report("classic"), "boot,tpl")
        window = shell.wait_until_loaded()
        self.assertEqual(self.desktop.window_name(window), "Window caption test")
        self.assertEqual(self.desktop.window_size(window), (900, 640))  # title bar included

    def test_url_mode_opens_its_address_and_writes_no_archive(self):
        self.reports.pages["/remote.html"] = (self.reports.report_script() +
                                             "<script>report('remote', location.href)</script>")
        url = self.reports.origin + "/remote.html?from=velumbra"
        packaged = self.pack(self.shell(), {"EX_is_URL": True, "EX_Web_URL_File": url})
        appdata = self.work / "appdata"
        shell = self.launch(packaged, appdata)
        self.assertEqual(self.reports.next_report("remote"), url)
        shell.wait_until_loaded()
        self.assertEqual(list(appdata.glob("*/temp/UI.zip")), [])

    def test_tab_mode_opens_new_windows_as_tabs_with_upper_case_captions(self):
        content = self.content({
            "index.html": "<title>index.html</title><script>addEventListener('load', () => {"
                          "window.open('second.html'); report('opened', String(window.length));"
                          "});</script>",
            "second.html": "<title>Second page</title><script>"
                           "report('second', location.pathname)</script>"})
        packaged = self.pack(self.shell(), {"EX_TabStyle": True}, content=content)
        shell = self.launch(packaged)
        window = shell.wait_until_loaded()
        self.assertTrue(self.reports.next_report("second").endswith("/second.html"))
        captions = self.desktop.wait_for(
            lambda: "SECOND PAGE" in self.desktop.window_property(window, "_VELUMBRA_TAB_CAPTIONS")
            and self.desktop.window_property(window, "_VELUMBRA_TAB_CAPTIONS"), 30, "tab captions")
        self.assertIn('"        Velumbra   |   SECOND PAGE "', captions)
        # Still one window: the new page is a tab, not a window of its own.
        self.assertEqual(len(self.desktop.visible_windows_of(shell.pid)), 1)
        # The active tab's caption is teal, the other one is not: the teal letters move to the
        # first tab when it is chosen.
        left, top, width, _ = self.desktop.window_frame(window)
        tab_row = (left, top, width, 160)
        second_active = self.desktop.wait_for(lambda: self.teal_letters(tab_row), 30,
                                              "a teal caption")
        row = top + round(sum(y for _, y in second_active) / len(second_active))
        self.desktop.run(["xdotool", "mousemove", str(left + 40), str(row), "click", "1"])

        def teal_left_of_the_second_tab():
            letters = self.teal_letters(tab_row)
            moved = letters and max(x for x, _ in letters) < min(x for x, _ in second_active)
            return letters if moved else None
        self.desktop.wait_for(teal_left_of_the_second_tab, 30, "the teal caption on the first tab")

    def teal_letters(self, rect):
        """Where teal (0, 128, 128) letters are drawn in rect, relative to its corner; a few
        anti-aliased pixels do not count as letters."""
        pixels = self.desktop.capture(rect)
        width = rect[2]
        found = [(i % width, i // width) for i, (r, g, b) in enumerate(pixels)
                 if r <= 40 and 96 <= g <= 160 and abs(g - b) <= 12]
        return found if len(found) >= 12 else []

    def test_tab_mode_new_tabs_keep_their_opener_and_form_posts(self):
        content = self.content({
            "index.html": "<title>index.html</title>"
                          "<form id=form method=post target=_blank action='%s/report/posted'>"
                          "<input name=field value=sent></form><script>"
                          "addEventListener('load', () => { window.open('second.html');"
                          "document.getElementById('form').submit(); });</script>" % self.reports.origin,
            "second.html": "<title>Second page</title><script>report('opener', "
                           "window.opener ? window.opener.location.pathname : 'none')</script>"})
        packaged = self.pack(self.shell(), {"EX_TabStyle": True}, content=content)
        shell = self.launch(packaged)
        shell.wait_until_loaded()
        # The new tab is the page's window: its opener is the first tab's page.
        self.assertTrue(self.reports.next_report("opener", timeout=30).endswith("/index.html"))
        # The form's POST arrives as a POST, with its data.
        self.assertEqual(self.reports.next_report("posted", timeout=30), "field=sent")

    def keys_seen_by_the_page(self, options):
        content = self.content({"index.html": "<input id=field autofocus><script>"
                                "addEventListener('keydown', (e) => report('key', e.key));"
                                "</script>"})
        packaged = self.pack(self.shell(), options, content=content)
        shell = self.launch(packaged)
        window = shell.wait_until_loaded()
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
        self.desktop.run(["xdotool", "mousemove", "--window", str(window), "200", "200", "click", "1"])
        self.desktop.run(["xdotool", "key", "F12", "a"])
        seen = []
        while "a" not in seen:
            seen.append(self.reports.next_report("key", timeout=30))
        return seen

    def test_f12_is_swallowed_only_with_debugging_disabled(self):
        self.assertEqual(self.keys_seen_by_the_page({"EX_Disabledebug": True}), ["a"])
        self.assertEqual(self.keys_seen_by_the_page({"EX_Disabledebug": False}), ["F12", "a"])

    def test_close_program_from_the_page_ends_the_shell(self):
        content = self.content({"index.html": "<script>addEventListener('load', () => "
                                "chrome.webview.hostObjects.Demo.ChangeSkin('Carbon').then(() => {"
                                "report('skin', 'ok');"
                                "chrome.webview.hostObjects.sync.Demo.CloseProgram(); }));"
                                "</script>"})
        packaged = self.pack(self.shell(), {"EX_Supports_API": True, "EX_Confirm_on_Exit": True},
                             content=content)
        shell = self.launch(packaged)
        self.assertEqual(self.reports.next_report("skin"), "ok")
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_host_object_refuses_a_frame_of_another_origin(self):
        self.reports.pages["/frame.html"] = (
            self.reports.report_script() +
            "<script>chrome.webview.hostObjects.Demo.CloseProgram().then("
            "() => report('frame', 'accepted'), (e) => report('frame', 'refused: ' + e.message));"
            "</script>")
        content = self.content({"index.html": "<iframe src='%s/frame.html'></iframe>" %
                                self.reports.origin})
        packaged = self.pack(self.shell(), {"EX_Supports_API": True}, content=content)
        shell = self.launch(packaged)
        self.assertEqual(self.reports.next_report("frame"), "refused: Access denied")
        shell.wait_until_loaded()
        self.assertTrue(shell.running())

    def test_host_object_is_absent_without_the_option(self):
        content = self.content({"index.html": "<script>report('demo', String("
                                "!!(window.chrome && chrome.webview && chrome.webview.hostObjects)))"
                                "</script>"})
        packaged = self.pack(self.shell(), {"EX_Supports_API": False}, content=content)
        self.launch(packaged)
        self.assertEqual(self.reports.next_report("demo"), "false")

    def engine_processes(self, shell, name):
        """The shell's engine processes whose command line names `name`."""
        found = []
        for pid in descendants(shell.pid):
            try:
                if name in Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace"):
                    found.append(pid)
            except OSError:
                pass
        self.assertTrue(found, f"no {name} under the shell")
        return found

    def test_a_killed_page_or_network_process_brings_the_page_back_in_the_same_window(self):
        # A page of another server whose first request stays unanswered, so a load is under way
        # when the network process goes.
        requests, arrived, reports = [], threading.Event(), self.reports

        class Slow(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                requests.append(self.path)
                if len(requests) == 1:
                    arrived.set()
                    time.sleep(30)
                body = ("<!doctype html><meta charset=utf-8>" + reports.report_script() +
                        "<title>Slow</title><script>report('loaded', 'slow')</script>").encode()
                try:
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                except OSError:
                    pass

        slow = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Slow)
        slow.daemon_threads = True
        threading.Thread(target=slow.serve_forever, daemon=True).start()
        self.addCleanup(slow.server_close)
        self.addCleanup(slow.shutdown)
        url = f"http://127.0.0.1:{slow.server_address[1]}/slow.html"
        content = self.content({"index.html": "<title>Crash test</title><script>"
                                "const n = Number(localStorage.getItem('n') || 0) + 1;"
                                "localStorage.setItem('n', n); report('loaded', 'index ' + n);"
                                f"if (n === 2) setTimeout(() => location.href = '{url}', 300);"
                                "</script>"})
        shell = self.launch(self.pack(self.shell(), {"EX_Title_String": "Crash test"},
                                      content=content))
        window = shell.wait_until_loaded("Crash test")
        self.assertEqual(self.reports.next_report("loaded"), "index 1")

        for pid in self.engine_processes(shell, "WebKitWebProcess"):
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(self.reports.next_report("loaded", 15), "index 2")

        self.assertTrue(arrived.wait(EVENT_LIMIT), "the page never went to the other server")
        for pid in self.engine_processes(shell, "WebKitNetworkProcess"):
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(self.reports.next_report("loaded", 15), "slow")
        self.assertEqual(requests, ["/slow.html", "/slow.html"])

        self.assertTrue(shell.running())
        self.assertEqual(self.desktop.wait_for_window(shell.pid), window)
        self.assertTrue(self.desktop.is_viewable(window))

    def test_second_start_of_a_single_instance_app_raises_the_first(self):
        packaged = self.pack(self.shell(), {"EX_SingleInstance": True})
        first = self.launch(packaged)
        window = first.wait_until_loaded()
        self.desktop.run(["xdotool", "windowminimize", "--sync", str(window)])
        second = self.launch(packaged)
        self.assertEqual(second.wait_for_exit(), 0)
        self.desktop.wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in
                              self.desktop.window_property(window, "_NET_WM_STATE"), 20,
                              "the first window to come back")
        self.assertTrue(first.running())
        # Another application built on the shell is not held back by this one's slot.
        other = self.launch(self.pack(self.shell(), {"EX_SingleInstance": True}, name="other/app"))
        other.wait_until_loaded()

    def test_autostart_entry_follows_the_option(self):
        appdata = self.work / "appdata"
        entry = appdata / "config" / "autostart" / "app.desktop"
        on = self.pack(self.shell(), {"EX_Autostartonboot": True})
        self.launch(on, appdata).wait_until_loaded()
        self.assertIn('Exec="%s"' % on, entry.read_text(encoding="utf-8"))
        off = self.pack(self.shell(), {"EX_Autostartonboot": False})
        self.launch(off, appdata).wait_until_loaded()
        self.assertFalse(entry.exists())
        # A folder in the entry's place fails the write: the plain message box says so, with
        # the program's name as its caption and no icon.
        entry.mkdir()
        failing = self.launch(self.pack(self.shell(), {"EX_Autostartonboot": True}), appdata)
        texts = self.a11y.wait_for_texts(failing.pid, "app")
        self.assertTrue(any(text.startswith("操作失败：") and
                            text.endswith("\r提示：所有用户自启动需要管理员权限") for text in texts), texts)
        self.assertNotIn("icon", [role for role, _ in self.a11y.elements(failing.pid, "app")])
        self.a11y.activate(failing.pid, "app", "OK")
        failing.wait_until_loaded()


class LinuxShellWindowsTest(DesktopTest):
    """Tray and exit, hotkey, splash, clearing data, About box."""

    def launch_loaded(self, options, content=EXAMPLE_CONTENT, title="Velumbra example"):
        shell = self.launch(self.pack(self.shell(), dict({"EX_Title_String": title}, **options),
                                      content=content))
        shell.wait_until_loaded(title)
        return shell

    def test_a_second_desktop_beside_this_one_leaves_its_accessibility_alone(self):
        # Test runs side by side on one machine each have their own desktop: their
        # accessibility buses must not meet, or one run's queries look for its windows on the
        # other's bus and find none.
        shell = self.launch_loaded({})
        other = VirtualDesktop()
        try:
            Accessibility(other).windows(shell.pid)  # starts the other desktop's bus
            self.assertIn("Velumbra example", self.a11y.windows(shell.pid))
        finally:
            other.close()

    def test_a_property_set_just_as_the_wait_for_it_begins_is_seen(self):
        # The tests and the example run wait for the page-loaded mark on the window. A wait that
        # reads the window's properties before it listens for their changes misses a mark set
        # in between, and then waits out its whole limit although the page has loaded.
        shell = self.launch_loaded({})
        window, name = shell.window, "_VELUMBRA_TEST_MARK"

        def set_mark(value):
            self.desktop.run(["xprop", "-id", str(window), "-f", name, "32c", "-set", name,
                              str(value)])

        set_mark(0)  # already there: the wait answers at once; that time is its start-up
        started = time.monotonic()
        self.assertEqual(self.desktop.wait_for_property(window, name), "0")
        start_up = time.monotonic() - started
        # The mark is set at steps through the wait's start-up and a little beyond, so some
        # land while it connects, reads and begins to listen.
        for step in range(1, 49):
            self.desktop.run(["xprop", "-id", str(window), "-remove", name])
            seen = {}
            waiting = threading.Thread(
                target=lambda: seen.update(value=self.desktop.wait_for_property(window, name, 20)))
            waiting.start()
            delay = start_up * step / 40
            time.sleep(delay)
            set_mark(step)
            waiting.join()
            self.assertEqual(seen.get("value"), str(step), f"mark set {delay:.3f} s in")

        with self.assertRaisesRegex(AssertionError, "was gone before it got"):
            self.desktop.wait_for_property(0x1FFFFF0, name, 20)

    def test_close_with_the_tray_option_hides_and_the_tray_exit_asks(self):
        shell = self.launch_loaded({"EX_Minimize_to_Tray_on_Close": True, "EX_Confirm_on_Exit": True,
                                    "EX_SoftName": "Tray test", "EX_Language_ID": 2})
        tray = StatusNotifierHost(self.desktop.bus_address)
        self.addCleanup(tray.close)
        tray.wait_for_item(pid=shell.pid)
        self.assertEqual(tray.item_status(), "Passive")  # hidden while the window shows
        self.assertEqual(tray.menu_labels(), ["Display Main Form", "About", "Exit"])

        self.a11y.activate(shell.pid, "Velumbra example", "Close")
        self.desktop.wait_for(lambda: not self.desktop.visible_windows_of(shell.pid), 20,
                              "the window to hide")
        self.desktop.wait_for(lambda: tray.item_status() == "Active", 20, "the tray icon")
        self.assertTrue(shell.running())

        tray.click("Exit")
        texts = self.a11y.wait_for_texts(shell.pid, "提示")
        self.assertIn("确认退出程序 [Tray test] 吗（Y/N）？", texts)
        self.a11y.activate(shell.pid, "提示", "No")
        self.a11y.wait_for_window_gone(shell.pid, "提示")
        self.assertTrue(shell.running())
        tray.click("Exit")
        self.a11y.wait_for_texts(shell.pid, "提示")
        self.a11y.activate(shell.pid, "提示", "Yes")
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_exit_password_refuses_a_wrong_one_and_accepts_through_the_close_box(self):
        shell = self.launch_loaded({"EX_Confirm_on_Exit": True, "EX_ExitPassword": "open sesame"})
        for typed, closing_key in (("open Sesame", "Return"), ("open sesame", "alt+F4")):
            self.a11y.activate(shell.pid, "Velumbra example", "Close")
            texts = self.a11y.wait_for_texts(shell.pid, "退出")
            self.assertIn("退出密码：", texts)
            self.desktop.run(["xdotool", "type", "--delay", "20", typed])
            self.desktop.run(["xdotool", "key", closing_key])
            if typed == "open Sesame":
                self.a11y.wait_for_window_gone(shell.pid, "退出")
                self.assertTrue(shell.running())
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_hotkey_hides_and_shows_the_window(self):
        shell = self.launch_loaded({"EX_Hotkey": 0x4000 | 0x8000 | 0x48})  # Ctrl+Alt+H
        self.desktop.run(["xdotool", "key", "ctrl+alt+h"])
        self.desktop.wait_for(lambda: not self.desktop.visible_windows_of(shell.pid), 20,
                              "the hotkey to hide the window")
        self.desktop.run(["xdotool", "key", "ctrl+alt+h"])
        self.desktop.wait_for(lambda: self.desktop.visible_windows_of(shell.pid), 20,
                              "the hotkey to show the window")

    def splash_times(self, options, content=EXAMPLE_CONTENT):
        """Seconds from the splash's appearance to its end, and whether the page had loaded."""
        packaged = self.pack(self.shell(), dict({"EX_Include_SplashForm": True,
                                                 "EX_Splash_Title": "Splash test",
                                                 "EX_SplashScale": 40}, **options), content=content)
        shell = self.launch(packaged)
        splash = self.desktop.wait_for_named_window(shell.pid, "Splash test", 60)
        shown = time.monotonic()
        self.desktop.wait_for(lambda: not self.desktop.is_viewable(splash), 40, "the splash to close")
        return time.monotonic() - shown, shell

    def test_splash_closes_after_the_page_and_its_delay(self):
        elapsed, shell = self.splash_times({"EX_SplashDelay": 3})
        self.assertIn("=", self.desktop.window_property(
            self.desktop.wait_for_named_window(shell.pid, "Velumbra example", 30),
            "_VELUMBRA_PAGE_LOADED"))
        self.assertGreaterEqual(elapsed, 2.0)
        self.assertLess(elapsed, 15.0)

    def test_splash_closes_at_twenty_seconds_when_the_page_never_loads(self):
        self.reports.hang_paths.add("/never.html")
        elapsed, shell = self.splash_times({"EX_SplashDelay": 1, "EX_is_URL": True,
                                            "EX_Web_URL_File": self.reports.origin + "/never.html"})
        self.assertGreaterEqual(elapsed, 18.0)
        self.assertLess(elapsed, 30.0)
        self.assertTrue(shell.running())

    def test_f4_opens_the_clear_data_dialog_and_its_button_clears_the_cache(self):
        shell = self.launch_loaded({})
        window = shell.window
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
        self.desktop.run(["xdotool", "mousemove", "--window", str(window), "300", "300", "click", "1"])
        self.desktop.run(["xdotool", "key", "F4"])
        texts = self.a11y.wait_for_texts(shell.pid, "清理系统缓存数据")
        self.assertIn("  清除缓存，同时清除缓存的密码", texts)
        self.a11y.activate(shell.pid, "清理系统缓存数据", "立即清理")
        self.assertIn("系统缓存数据清理完成！", self.a11y.wait_for_texts(shell.pid, "提示"))

    def test_clearing_data_on_exit_removes_the_whole_profile_on_every_way_out(self):
        # The page leaves something in every store the engine keeps on disk, so each of them
        # has a folder in the profile by the time the shell is asked to end.
        store = """<script>
            localStorage.setItem('kept', 'yes');
            document.cookie = 'kept=yes; max-age=3600';
            const opening = indexedDB.open('kept', 1);
            opening.onupgradeneeded = () => opening.result.createObjectStore('things');
            opening.onsuccess = () => {
              const writing = opening.result.transaction('things', 'readwrite');
              writing.objectStore('things').put('yes', 'kept');
              writing.oncomplete = () => caches.open('kept')
                .then(cache => cache.put('/kept', new Response('yes')))
                .then(() => stored(), error => report('stored', String(error)));
            };
            </script><title>Clear test</title><h1>Clear test</h1>"""
        for way_out in ("close box", "tray", "page"):
            with self.subTest(way_out=way_out):
                name = way_out.replace(" ", "-")
                if way_out == "page":
                    # Still writing while the shell ends.
                    then = ("function stored() { report('stored', 'yes'); let n = 0; "
                            "setInterval(() => { localStorage.setItem('n' + n++, 'x'.repeat(9999)); "
                            "indexedDB.open('more' + n, 1); }, 1); "
                            "setTimeout(() => chrome.webview.hostObjects.sync.Demo.CloseProgram(), 300); }")
                else:
                    then = "function stored() { report('stored', 'yes'); }"
                content = self.content({"index.html": f"<script>{then}</script>{store}"},
                                       f"content-{name}")
                appdata = self.work / f"appdata-{name}"
                shell = self.launch(self.pack(self.shell(), {
                    "EX_Clear_Data_on_Exit": True, "EX_Supports_API": True,
                    "EX_Title_String": "Clear test", "EX_Language_ID": 2,
                    "EX_Minimize_to_Tray_on_Close": way_out == "tray"}, content=content),
                    appdata)
                self.assertEqual(self.reports.next_report("stored", EVENT_LIMIT), "yes")
                profile = appdata / "Velumbra_Child" / path_hash("app") / "EBWebView"
                if way_out == "close box":
                    self.assertTrue(profile.is_dir(), "the engine keeps its data in the profile")
                    # Read-only marks do not keep anything in the profile.
                    sealed = profile / "sealed"
                    sealed.mkdir()
                    (sealed / "read-only.txt").write_text("r", encoding="utf-8")
                    (sealed / "read-only.txt").chmod(0o444)
                    sealed.chmod(0o555)
                    self.a11y.activate(shell.pid, "Clear test", "Close")
                elif way_out == "tray":
                    tray = StatusNotifierHost(self.desktop.bus_address)
                    self.addCleanup(tray.close)
                    tray.wait_for_item(pid=shell.pid, timeout=EVENT_LIMIT)
                    tray.click("Exit")
                engine_processes = descendants(shell.pid)
                self.assertEqual(shell.wait_for_exit(), 0)
                # The engine's own processes outlive the shell for a moment and could still
                # write into the profile.
                self.desktop.wait_for(lambda: not any(Path(f"/proc/{pid}").exists()
                                                      for pid in engine_processes),
                                      EVENT_LIMIT, "the engine's processes to end")
                leftovers = sorted(str(path.relative_to(profile.parent))
                                   for path in profile.parent.rglob("*")
                                   if path == profile or profile in path.parents)
                self.assertEqual(leftovers[:30], [],
                                 f"profile left behind after leaving by {way_out}")

    def test_about_box_shows_version_build_time_name_and_company(self):
        shell = self.launch_loaded({"EX_AboutDialog": True, "EX_Language_ID": 2, "EX_Version": "1.2.3",
                                    "EX_SoftName": "About test", "EX_Company": "Example Co",
                                    "EX_BuildTime": 46000.5})
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(shell.window)])
        self.open_about_box(shell, "About")
        texts = self.a11y.wait_for_texts(shell.pid, "About")
        build_time = (datetime.datetime(1899, 12, 30) + datetime.timedelta(days=46000.5))
        for expected in ("1.2.3 ( win32 )", build_time.strftime("%Y-%m-%d %H:%M:%S"),
                         "About test", "Example Co"):
            self.assertIn(expected, texts)


class LinuxShellLookTest(DesktopTest):
    """What a person sees of the shell: where its windows are, their sizes, colours, glyphs,
    icons, and what its keys do."""

    SCREEN = (0, 0, VirtualDesktop.WIDTH, VirtualDesktop.HEIGHT)

    def launch_loaded(self, options, content=EXAMPLE_CONTENT, title="Velumbra example",
                      appdata=None, extra_env=None, pack_args=()):
        packaged = self.pack(self.shell(), dict({"EX_Title_String": title}, **options),
                             content=content, pack_args=pack_args)
        shell = self.launch(packaged, appdata, extra_env)
        shell.packaged = packaged
        shell.wait_until_loaded(title)
        return shell

    def frame(self, window):
        return self.desktop.window_frame(window)

    def wait_for_frame(self, window, expected, what):
        """The window manager places and sizes a window a moment after it is mapped."""
        try:
            self.desktop.wait_for(lambda: self.frame(window) == expected, 30, what)
        except AssertionError:
            self.assertEqual(self.frame(window), expected, what)

    def test_full_screen_covers_the_whole_screen(self):
        shell = self.launch_loaded({"EX_Launch_Fullscreen": True, "EX_WindowResize": True,
                                    "EX_LaunchMaximized": False})
        self.wait_for_frame(shell.window, self.SCREEN, "the window to cover the screen")
        self.assertIn("_NET_WM_STATE_FULLSCREEN",
                      self.desktop.window_property(shell.window, "_NET_WM_STATE"))

    def test_fixed_border_keeps_the_given_size_buttons_and_maximised_state(self):
        shell = self.launch_loaded({"EX_WindowResize": False, "EX_Init_Pos_Center": False,
                                    "EX_Title_MaxButton": True, "EX_Title_MinButton": True})
        self.wait_for_frame(shell.window, self.frame(shell.window)[:2] + (1024, 720),
                            "the fixed window to be 1024 x 720")
        roles = self.a11y.elements(shell.pid, "Velumbra example")
        self.assertIn(("push button", "Maximize"), roles)
        self.assertIn(("push button", "Minimize"), roles)
        shell.end()
        maximised = self.launch_loaded({"EX_WindowResize": False, "EX_LaunchMaximized": True})
        self.desktop.wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in self.desktop.window_property(
            maximised.window, "_NET_WM_STATE"), 30, "the fixed window to be maximised")
        self.wait_for_frame(maximised.window, self.SCREEN, "the maximised window to fill the screen")

    def position_file(self, packaged, appdata):
        return appdata / ("TAV_" + path_hash(str(packaged))) / "positon.ini"

    def test_centring_places_the_whole_window_and_replaces_a_saved_place(self):
        shell = self.launch_loaded({"EX_Init_Pos_Center": True})
        self.wait_for_frame(shell.window, (288, 140, 1024, 720), "the centred window")
        shell.end()
        appdata = self.work / "appdata-saved"
        packaged = self.pack(self.shell(), {"EX_Title_String": "Velumbra example",
                                            "EX_Init_Pos_Center": True,
                                            "EX_Save_Window_Pos_Size": True}, name="saved/app")
        position = self.position_file(packaged, appdata)
        position.parent.mkdir(parents=True)
        position.write_text("[position]\nscale=100\nleft=30\ntop=40\nwidth=700\nheight=500\n")
        saved = self.launch(packaged, appdata)
        saved.wait_until_loaded("Velumbra example")
        self.wait_for_frame(saved.window, (450, 250, 700, 500), "the saved size centred")

    def test_a_hidden_window_comes_back_at_its_place_and_is_saved_there(self):
        appdata = self.work / "appdata"
        shell = self.launch_loaded({"EX_Minimize_to_Tray_on_Close": True, "EX_Language_ID": 2,
                                    "EX_Save_Window_Pos_Size": True, "EX_Init_Pos_Center": False},
                                   appdata=appdata)
        tray = StatusNotifierHost(self.desktop.bus_address)
        self.addCleanup(tray.close)
        tray.wait_for_item(pid=shell.pid, timeout=EVENT_LIMIT)
        window = shell.window
        for place in ((200, 150), (320, 260)):
            self.desktop.run(["xdotool", "windowmove", "--sync", str(window), *map(str, place)])
            self.desktop.wait_for(lambda: self.frame(window)[:2] == place, 30, f"the move to {place}")
            self.a11y.activate(shell.pid, "Velumbra example", "Close")
            self.desktop.wait_for(lambda: not self.desktop.is_viewable(window), 30, "the hide")
            if place == (320, 260):
                break
            tray.click("Display Main Form")
            self.desktop.wait_for(lambda: self.desktop.is_viewable(window), 30, "the show")
            self.wait_for_frame(window, place + (1024, 720), "the window at its place again")
        tray.click("Exit")
        self.assertEqual(shell.wait_for_exit(), 0)
        saved = self.position_file(shell.packaged, appdata).read_text()
        self.assertIn("left=320", saved)
        self.assertIn("top=260", saved)

    def assert_readable(self, window, what):
        """Waits for the window's text to be drawn; fails with the contrast it has then."""
        contrasts = []

        def readable():
            contrasts.append(text_contrast(self.desktop.capture(self.frame(window))))
            return contrasts[-1] >= 3.0
        try:
            self.desktop.wait_for(readable, 20, f"readable text in the {what}")
        except AssertionError:
            self.fail(f"{what}: text contrast {contrasts[-1]:.2f}, below 3:1")

    def test_menus_and_dialogs_are_readable_in_every_theme(self):
        for theme in ("Sky", "Carbon", "IcebergClassico"):
            with self.subTest(theme=theme):
                shell = self.launch_loaded({"EX_Title_Theme": theme, "EX_Language_ID": 1,
                                            "EX_SoftName": "主题", "EX_AboutDialog": True})
                self.desktop.run(["xdotool", "windowactivate", "--sync", str(shell.window)])
                self.addCleanup(shell.end)  # also when a look below fails
                menu = self.open_header_menu(shell)
                self.assert_readable(menu, f"{theme} header menu")
                self.desktop.run(["xdotool", "key", "Escape"])
                self.desktop.wait_for(lambda: not self.desktop.is_viewable(menu), 30,
                                      "the menu to close")
                known = self.desktop.visible_windows_of(shell.pid)
                self.click(shell.window, 500, 500, 3)
                context_menu = self.desktop.new_menu_of(shell.pid, known)
                self.assert_readable(context_menu, f"{theme} context menu")
                self.desktop.run(["xdotool", "key", "Escape"])
                self.desktop.wait_for(lambda: not self.desktop.is_viewable(context_menu), 30,
                                      "the context menu to close")
                about = self.open_about_box(shell, "关于")
                self.assert_readable(about, f"{theme} About box")
                shell.end()

    def test_closed_menus_and_dialogs_leave_nothing_painted_on_the_page(self):
        # A still page: once a menu or dialog over it has closed, the page must look exactly
        # as it did before it opened.
        content = self.content({"index.html": "<title>Still</title><body style='margin:0;"
                                "background:#fff'><h1>Still page</h1><p>Nothing moves here."})
        shell = self.launch_loaded({"EX_Language_ID": 2, "EX_AboutDialog": True,
                                    "EX_ExitPassword": "open sesame", "EX_Confirm_on_Exit": True},
                                   content=content, title="Still")
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(shell.window)])
        left, top, width, height = self.frame(shell.window)
        page = (left + 10, top + 60, width - 20, height - 70)  # below the header bar
        shots = [self.desktop.capture(page)]

        def painted_and_still():
            shots.append(self.desktop.capture(page))
            return shots[-1] == shots[-2] and len(set(shots[-1])) > 2
        self.desktop.wait_for(painted_and_still, EVENT_LIMIT, "the page to be painted")
        still = shots[-1]

        def looks_as_before(what):
            try:
                self.desktop.wait_for(lambda: self.desktop.capture(page) == still, 20,
                                      f"the page to look as before after the {what}")
            except AssertionError:
                now = self.desktop.capture(page)
                changed = [i for i, (a, b) in enumerate(zip(now, still)) if a != b]
                first = changed[0] if changed else 0
                self.fail(f"{len(changed)} pixels of the page still differ after the {what}, "
                          f"the first at {first % page[2]},{first // page[2]}: "
                          f"{now[first]} instead of {still[first]}")

        menu = self.open_header_menu(shell)
        self.desktop.run(["xdotool", "key", "Escape"])
        self.desktop.wait_for(lambda: not self.desktop.is_viewable(menu), 30, "the menu to close")
        looks_as_before("header menu")

        about = self.open_about_box(shell, "About")
        self.desktop.run(["xdotool", "key", "Return"])
        self.desktop.wait_for(lambda: not self.desktop.is_viewable(about), 30,
                              "the About box to close")
        looks_as_before("About box")

        self.a11y.activate(shell.pid, "Still", "Close")
        self.a11y.wait_for_texts(shell.pid, "退出")
        self.desktop.run(["xdotool", "type", "--delay", "20", "wrong"])
        self.desktop.run(["xdotool", "key", "Return"])
        self.a11y.wait_for_window_gone(shell.pid, "退出")
        looks_as_before("exit password dialog")

    def test_chinese_text_is_drawn_with_real_glyphs(self):
        # Each character drawn alone: without a font for it every one would be the same
        # empty box, the box of a code point that no font has.
        content = self.content({"index.html": """<script>
            function bitmap(text) {
              const canvas = document.createElement('canvas');
              canvas.width = 40; canvas.height = 40;
              const context = canvas.getContext('2d');
              context.font = '28px sans-serif';
              context.fillText(text, 4, 32);
              return Array.from(context.getImageData(0, 0, 40, 40).data).join(',');
            }
            const missing = bitmap(String.fromCodePoint(0x10FFFD));
            const glyphs = ['关', '于', '退', '出'].map(bitmap);
            report('glyphs', JSON.stringify({
              distinct: new Set(glyphs).size,
              boxes: glyphs.filter((g) => g === missing).length}));
            </script>"""})
        self.launch(self.pack(self.shell(), content=content))
        self.assertEqual(json.loads(self.reports.next_report("glyphs")), {"distinct": 4, "boxes": 0})

    def test_tab_mode_ends_through_close_program_without_toolkit_criticals(self):
        content = self.content({
            "index.html": "<title>index.html</title><script>addEventListener('load', () => "
                          "window.open('second.html'));</script>",
            "second.html": "<title>second</title><script>addEventListener('load', () => "
                           "setTimeout(() => chrome.webview.hostObjects.Demo.CloseProgram(), 500));"
                           "</script>"})
        shell = self.launch(self.pack(self.shell(), {"EX_TabStyle": True, "EX_Supports_API": True},
                                      content=content))
        self.assertEqual(shell.wait_for_exit(), 0)
        # The toolkit's output is looked at once the test is over, as for every test.

    def test_browser_keys_reload_the_page_and_open_the_inspector(self):
        content = self.content({"index.html": "<script>const n = Number(sessionStorage.n || 0) + 1;"
                                "sessionStorage.n = n; report('load', String(n));</script>"})
        shell = self.launch(self.pack(self.shell(), {"EX_Disabledebug": False,
                                                     "EX_Title_String": "Keys"}, content=content))
        self.assertEqual(self.reports.next_report("load"), "1")
        window = shell.wait_until_loaded("Keys")
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
        self.click(window, 400, 400)
        for key, count in (("F5", "2"), ("ctrl+r", "3")):
            self.desktop.run(["xdotool", "key", key])
            self.assertEqual(self.reports.next_report("load"), count, key)
        # The inspector docks into the lower part of the window.
        lower_part = self.frame(window)[0:2] + (1024, 300)
        lower_part = (lower_part[0], lower_part[1] + 400, 1024, 300)
        before = self.desktop.capture(lower_part)
        self.desktop.run(["xdotool", "key", "F12"])
        self.desktop.wait_for(lambda: len(set(self.desktop.capture(lower_part)) - set(before)) > 20,
                              60, "the inspector to open")

    def test_developer_tools_keys_stay_away_from_the_engine_when_debugging_is_disabled(self):
        # The page reports the keys that reach it; a swallowed key never does.
        content = self.content({"index.html": "<input id=f autofocus><script>"
                                "addEventListener('keydown', e => { if (!['Control', 'Shift'].includes(e.key)) "
                                "report('key', e.code); });</script>"})
        shell = self.launch(self.pack(self.shell(), {"EX_Disabledebug": True,
                                                     "EX_Title_String": "Locked"}, content=content))
        window = shell.wait_until_loaded("Locked")
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
        self.click(window, 400, 400)
        # Keys are handled in order: the tools' keys come first, then a plain key.
        for key in ("ctrl+shift+c", "ctrl+shift+j", "ctrl+shift+i", "F12", "a"):
            self.desktop.run(["xdotool", "key", key])
        self.assertEqual(self.reports.next_report("key"), "KeyA")
        self.assertTrue(shell.running())

    def test_esc_that_closes_the_context_menu_keeps_the_program(self):
        shell = self.launch_loaded({"EX_Launch_Fullscreen": True, "EX_Disabledebug": True})
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(shell.window)])
        known = self.desktop.visible_windows_of(shell.pid)
        self.click(shell.window, 500, 500, 3)
        menu = self.desktop.new_menu_of(shell.pid, known)
        self.desktop.run(["xdotool", "key", "Escape"])
        self.desktop.wait_for(lambda: not self.desktop.is_viewable(menu), 30, "the menu to close")
        # Keys are handled in order: once F4's dialog is up the Esc release has been handled.
        self.desktop.run(["xdotool", "key", "F4"])
        self.a11y.wait_for_texts(shell.pid, "清理系统缓存数据")
        self.assertTrue(shell.running())
        # An Esc of the page itself still ends the program.
        self.a11y.activate(shell.pid, "清理系统缓存数据", "Close")
        self.a11y.wait_for_window_gone(shell.pid, "清理系统缓存数据")
        self.desktop.run(["xdotool", "key", "Escape"])
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_windows_and_the_about_box_show_the_application_icon(self):
        shell = self.launch_loaded({"EX_AboutDialog": True, "EX_Language_ID": 2,
                                    "EX_SoftName": "Icon test"})
        self.assertIn("Icon (64 x 64)", self.desktop.window_property(shell.window, "_NET_WM_ICON"))
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(shell.window)])
        about = self.open_about_box(shell, "About")
        # The icon's blue tile (#1f5fa8) fills the picture at the left of the box.
        pixels = self.desktop.capture(self.frame(about))
        blue = sum(1 for r, g, b in pixels if abs(r - 0x1f) < 24 and abs(g - 0x5f) < 24
                   and abs(b - 0xa8) < 24)
        self.assertGreater(blue, 1500)

    def test_the_vendors_icon_is_the_windows_the_trays_and_the_about_boxs(self):
        icon = vendor_icon(self.work)
        shell = self.launch_loaded({"EX_AboutDialog": True, "EX_Language_ID": 2,
                                    "EX_SoftName": "Vendor icon", "EX_Minimize_to_Tray_on_Close": True},
                                   pack_args=vendor_pack_args(icon))
        assert_vendor_listing(self, self.inspect(shell.packaged), windows=False)
        assert_vendor_window_icon(self, self.desktop, shell.window)
        tray = StatusNotifierHost(self.desktop.bus_address)
        self.addCleanup(tray.close)
        tray.wait_for_item(pid=shell.pid)
        shown = Path(tray.item_property("IconThemePath")) / (tray.item_property("IconName") + ".png")
        self.assertEqual(shown.read_bytes(), icon.read_bytes())
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(shell.window)])
        about = self.open_about_box(shell, "About")
        pixels = self.desktop.capture(self.frame(about))
        vendor = sum(1 for pixel in pixels if all(abs(a - b) < 24 for a, b in zip(pixel, VENDOR_COLOUR)))
        self.assertGreater(vendor, 1500)

    def test_splash_has_its_share_of_the_screen(self):
        packaged = self.pack(self.shell(), {"EX_Include_SplashForm": True, "EX_SplashDelay": 30,
                                            "EX_Splash_Title": "Splash size", "EX_SplashScale": 40})
        shell = self.launch(packaged)
        splash = self.desktop.wait_for_named_window(shell.pid, "Splash size")
        self.desktop.wait_for(lambda: self.frame(splash)[2:] == (640, 400), 30, "the splash size")

    def test_other_languages_have_no_empty_menu_and_message_boxes_show_their_icon(self):
        shell = self.launch_loaded({"EX_Language_ID": 3, "EX_Confirm_on_Exit": True})
        roles = self.a11y.elements(shell.pid, "Velumbra example")
        self.assertNotIn("toggle button", [role for role, _ in roles])  # the menu's button
        self.a11y.activate(shell.pid, "Velumbra example", "Close")
        self.a11y.wait_for_texts(shell.pid, "提示")
        self.assertIn("icon", [role for role, _ in self.a11y.elements(shell.pid, "提示")])

    def test_a_shell_that_does_not_get_there_shows_its_own_output(self):
        shell = self.launch(self.pack(self.shell()), extra_env={"G_MESSAGES_DEBUG": "all"})
        shell.wait_until_loaded("Velumbra example")
        with self.assertRaises(AssertionError) as failure:
            shell.wait_until_loaded("a title no window has", timeout=3)
        message = str(failure.exception)
        self.assertIn(f"--- output of the shell (pid {shell.pid}) ---", message)
        self.assertIn("-DEBUG: ", message)  # what the shell itself printed

    def test_the_example_clip_plays(self):
        content = self.work / "clip-content"
        shutil.copytree(EXAMPLE_CONTENT, content)
        page = (content / "index.html").read_text(encoding="utf-8")
        (content / "index.html").write_text(page.replace("</body>", self.reports.report_script() +
            "<script>const clip = document.getElementById('clip');"
            "clip.addEventListener('timeupdate', () => { if (clip.currentTime > 0.5) "
            "report('clip', JSON.stringify({source: clip.currentSrc.split('/').pop(), "
            "width: clip.videoWidth})); });</script></body>"), encoding="utf-8")
        self.launch(self.pack(self.shell(), content=content))
        self.assertEqual(json.loads(self.reports.next_report("clip")),
                         {"source": "clip.webm", "width": 320})


class LinuxDevelopmentTest(DesktopTest):
    """velumbra-pack dev: the shell on a content folder, reloaded and restarted as it changes."""

    def start_dev(self, content, options):
        appdata = self.work / "appdata"
        env = dict(self.desktop.env, APPDATA=str(appdata), XDG_CONFIG_HOME=str(appdata / "config"))
        log = tempfile.TemporaryFile()
        self.addCleanup(log.close)
        dev = subprocess.Popen([self.packer(), "dev", "--content", str(content), "--options",
                                str(options)], env=env, start_new_session=True, stdout=log,
                               stderr=subprocess.STDOUT)
        self.addCleanup(_kill, dev)
        return dev, log

    @staticmethod
    def output(log):
        log.seek(0)
        return log.read().decode("utf-8", "replace")

    def wait_for_output(self, log, pattern, what):
        return self.desktop.wait_for(lambda: re.search(pattern, self.output(log), re.M), 60,
                                     f"{what} in the output:\n" + self.output(log))

    def window_titled(self, title):
        pattern = "^" + re.escape(title) + "$"
        return self.desktop.wait_for(
            lambda: self.desktop.run(["xdotool", "search", "--all", "--onlyvisible", "--name",
                                      pattern], check=False).split(), 60, f"a window {title!r}")

    @staticmethod
    def shells_of(dev):
        return [pid for pid in descendants(dev.pid)
                if Path(f"/proc/{pid}/comm").exists()
                and Path(f"/proc/{pid}/comm").read_text().strip() == "velumbra"]

    def write_options(self, path, **values):
        document = json.loads(EXAMPLE_OPTIONS.read_text(encoding="utf-8"))
        document.update(values)
        path.write_text(json.dumps(document, indent=1, ensure_ascii=False), encoding="utf-8")

    def test_a_saved_page_reloads_saved_options_restart_and_problems_print_in_the_terminal(self):
        page = ("<p id=t>{}</p><img src='missing.png'>"
                "<script>report('text', document.getElementById('t').textContent);</script>")
        content = self.content({"index.html": page.format("first") +
                                "<script>notDefinedAnywhere();</script>"})
        options = self.work / "options.json"
        self.write_options(options, EX_Title_String="Dev one")
        dev, log = self.start_dev(content, options)
        self.assertEqual(self.reports.next_report("text"), "first")
        self.window_titled("Dev one")
        self.wait_for_output(log, r"^velumbra: 404 http://localhost:\d+/Velumbra/\d+/missing\.png$",
                             "the 404 with its address")
        self.wait_for_output(log, r"^velumbra: script error in http://localhost:\d+/Velumbra/\d+/"
                             r"index\.html: .*notDefinedAnywhere", "the page's script error")
        [shell] = self.shells_of(dev)
        # The options document handed to the shell may hold the exit password: only its owner
        # reads it.
        [document] = [argument.split("=", 1)[1] for argument in
                      Path(f"/proc/{shell}/cmdline").read_bytes().decode().split("\0")
                      if argument.startswith("--velumbra-dev-options=")]
        self.assertEqual(stat.S_IMODE(os.stat(document).st_mode), 0o600)

        # An editor writing the page in two steps gives one reload, within a second.
        started = time.monotonic()
        (content / "index.html").write_text("<!doctype html><meta charset=utf-8>", encoding="utf-8")
        with (content / "index.html").open("a", encoding="utf-8") as file:
            file.write(self.reports.report_script() + page.format("second"))
        self.assertEqual(self.reports.next_report("text", timeout=10), "second")
        reloaded_after = time.monotonic() - started
        print(f"page shown again {reloaded_after * 1000:.0f} ms after the save", file=sys.stderr)
        self.assertLess(reloaded_after, 1.0)
        # A file beside the options whose name starts like the content folder's is neither.
        (self.work / "content-old.txt").write_text("x", encoding="utf-8")
        with self.assertRaises(AssertionError):
            self.reports.next_report("text", timeout=1)  # one reload, not two

        # Broken options: one line with the file and line; the shell goes on as it was.
        options.write_text('{\n "EX_Title_String": "Dev two",\n "EX_Init_Width": \n}\n',
                           encoding="utf-8")
        problem = self.wait_for_output(log, r"^velumbra-pack: .*options\.json: options file is "
                                       r"not valid JSON: parse error at line 4.*$", "the JSON error")
        self.assertNotIn("\n", problem.group(0))
        self.write_options(options, EX_Title_String="Dev two", EX_Titel_Theme="Carbon")
        self.wait_for_output(log, r"^velumbra-pack: .*options\.json:\d+: EX_Titel_Theme: .*$",
                             "the unknown key with its line")
        self.assertTrue(Path(f"/proc/{shell}").exists())
        self.assertEqual(self.shells_of(dev), [shell])

        # Good options: the shell starts again with them.
        self.write_options(options, EX_Title_String="Dev two")
        self.window_titled("Dev two")
        self.assertEqual(self.reports.next_report("text"), "second")
        self.desktop.wait_for(lambda: not Path(f"/proc/{shell}").exists(), 30, "the old shell to end")

        # Ctrl+C in the terminal ends the loop and its shell.
        new_shells = self.shells_of(dev)
        dev.send_signal(signal.SIGINT)
        self.assertEqual(dev.wait(timeout=30), 0)
        for pid in new_shells:
            self.desktop.wait_for(lambda: not Path(f"/proc/{pid}").exists(), 30, "the shell to end")
        self.assertEqual(toolkit_problems(self.output(log)), [])

    def test_a_packaged_executable_ignores_the_development_switches(self):
        other = self.content({"index.html": "<script>report('text', 'folder');</script>"}, "other")
        options = self.work / "dev-options.json"
        self.write_options(options, EX_Title_String="From the switches")
        packaged = self.pack(self.shell(), {"EX_Title_String": "Packaged"}, content=self.content(
            {"index.html": "<script>report('text', 'packaged');</script>"}))
        shell = self.launch(packaged, arguments=[f"--velumbra-dev-content={other}",
                                                 f"--velumbra-dev-options={options}"])
        self.assertEqual(self.reports.next_report("text"), "packaged")
        window = shell.wait_until_loaded()
        self.assertEqual(self.desktop.window_name(window), "Packaged")


class VirtualDesktopTest(unittest.TestCase):
    """The test desktop itself: what it starts, it ends, also when it cannot finish."""

    def test_a_desktop_whose_window_manager_never_comes_ends_what_it_started(self):
        started = []
        original = subprocess.Popen

        def recording_popen(*args, **kwargs):
            process = original(*args, **kwargs)
            started.append(process)
            return process

        subprocess.Popen = recording_popen
        try:
            with self.assertRaisesRegex(AssertionError, "the window manager"):
                VirtualDesktop(window_manager=("sleep", "600"), ready_limit=3)
        finally:
            subprocess.Popen = original
        names = [process.args[0] for process in started]
        self.assertEqual(names[:3], ["Xvfb", "dbus-daemon", "sleep"])
        self.assertEqual([process.poll() is None for process in started[:3]], [False] * 3)

    def test_its_display_does_not_reset_when_the_last_client_leaves(self):
        # A display that resets when its last client leaves drops a client that is connecting
        # meanwhile: a desktop's first readiness check leaving as the window manager connects
        # made the window manager fail to open the display (3 desktops in 200 here).
        desktop = VirtualDesktop()
        try:
            _kill(desktop.window_manager)  # its last client
            desktop.run(["xprop", "-root", "-f", "_VELUMBRA_TEST_MARK", "8s", "-set",
                         "_VELUMBRA_TEST_MARK", "kept"])
            self.assertIn('"kept"', desktop.run(["xprop", "-root", "_VELUMBRA_TEST_MARK"],
                                                check=False))
        finally:
            desktop.close()


class WindowsPackageTest(PackagedAppTest):
    """The Windows shell: packed by the Linux packer, the x64 build run under wine64."""

    def wine_data_folder(self, program):
        """Wine takes "APPDATA" from its prefix's registry, not from the environment; the
        per-installation folder below it is still fresh, being named after the program's
        own temporary folder."""
        folder_text = "Z:" + str(program.parent).replace("/", "\\") + "\\"
        folder = self.wine_appdata() / path_hash(folder_text)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    @staticmethod
    def wine_appdata():
        prefix = Path(os.environ.get("WINEPREFIX", Path.home() / ".wine"))
        return prefix / "drive_c" / "users" / getpass.getuser() / "AppData" / "Roaming"

    def test_product_and_test_builds_pack_and_inspect(self):
        for build in [ARGS.windows_product, ARGS.windows_build]:
            with self.subTest(build):
                packaged = self.pack(Path(build) / "app" / "velumbra.exe", {"EX_Title_String": "窗口"}, name="app.exe")
                listing = self.inspect(packaged)
                self.assertIn("target: Windows", listing)
                self.assertIn("EX_Title_String = 窗口", listing)
                self.assertIn("index.html", listing)

    def test_the_product_signed_after_packing_verifies_and_opens(self):
        packaged = self.pack(Path(ARGS.windows_product) / "app" / "velumbra.exe",
                             {"EX_Title_String": "signed"}, name="unsigned.exe",
                             pack_args=vendor_pack_args(vendor_icon(self.work, 300)))
        self.sign_and_read(packaged, self.work / "app.exe")
        assert_vendor_listing(self, self.inspect(self.work / "app.exe"))

    def test_the_windows_packer_does_the_vendor_flow_under_wine(self):
        """velumbra-pack.exe on its own: keys, a package with icon and names, a look inside,
        an entry out, a signed update announcement, in a folder whose name has spaces and
        characters outside any ANSI code page."""
        folder = self.work / "Vendor Files ü 中文"
        folder.mkdir()
        shutil.copytree(EXAMPLE_CONTENT, folder / "内容 content")
        shutil.copy(Path(ARGS.windows_build) / "app" / "velumbra.exe", folder / "shell ü.exe")
        shutil.copy(vendor_icon(self.work, 512), folder / "图标 icon.png")
        (folder / "options ü.json").write_text(json.dumps(
            {"EX_Title_String": "窗口 Fenster", "EX_Create_Update": True,
             "EX_Update_URL": "http://localhost:9/"}, ensure_ascii=False), encoding="utf-8")
        (folder / "notes.txt").write_text("Neue Notizen\n新的笔记\n", encoding="utf-8")
        env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        packer_exe = str(Path(ARGS.windows_build) / "tools" / "velumbra-pack.exe")

        def packer(*words):
            # Windows' text mode ends the lines with CR LF.
            out = run_process([ARGS.wine, packer_exe, *words], env=env, timeout=300).stdout
            return out.replace("\r\n", "\n")

        def at(name):
            return win.windows_path(folder / name)

        packer("keygen", "--private", at("私钥 private.pem"), "--public", at("public key.pem"))
        pack_args = vendor_pack_args(at("图标 icon.png"))
        packer("pack", "--shell", at("shell ü.exe"), "--content", at("内容 content"),
               "--options", at("options ü.json"), "--update-key", at("public key.pem"),
               "--output", at("应用 app.exe"), *pack_args)
        listing = packer("inspect", at("应用 app.exe"))
        assert_vendor_listing(self, listing)
        self.assertIn("EX_Title_String = 窗口 Fenster", listing)
        # The Linux packer reads the same package.
        self.assertIn("EX_Title_String = 窗口 Fenster", self.inspect(folder / "应用 app.exe"))
        packer("extract", at("应用 app.exe"), "index.html", "--output", at("页 page.html"))
        self.assertEqual((folder / "页 page.html").read_bytes(),
                         (EXAMPLE_CONTENT / "index.html").read_bytes())
        packer("sign-update", "--key", at("私钥 private.pem"), "--exe", at("应用 app.exe"),
               "--notes", at("notes.txt"), "--url", "新 app.exe", "--output", at("NewVersion.txt"))
        announcement = (folder / "NewVersion.txt").read_text(encoding="utf-8")
        self.assertIn("新 app.exe", announcement)
        self.assertIn("新的笔记", announcement)

    # Libraries every Windows has; the shell needs no other DLL beside it.
    # version.dll reads the version resource; winhttp.dll fetches the online update.
    SYSTEM_LIBRARIES = {"advapi32.dll", "bcrypt.dll", "comctl32.dll", "dwmapi.dll", "gdi32.dll",
                        "httpapi.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll",
                        "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "version.dll",
                        "winhttp.dll", "ws2_32.dll"}

    def test_shell_imports_only_system_libraries_and_carries_its_manifest(self):
        for build in [ARGS.windows_product, ARGS.windows_build]:
            with self.subTest(build):
                shell = Path(build) / "app" / "velumbra.exe"
                headers = run_process(["x86_64-w64-mingw32-objdump", "-p", str(shell)]).stdout
                imported = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
                self.assertIn("kernel32.dll", imported)
                self.assertLessEqual(imported, self.SYSTEM_LIBRARIES)
                # The manifest resource: per-monitor DPI awareness, common controls 6.
                image = shell.read_bytes()
                for text in [b"<dpiAware", b"true/pm", b"PerMonitorV2",
                             b'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"']:
                    self.assertIn(text, image)

    def test_http_sys_server_answers_curl_under_wine(self):
        """velumbra-pack.exe serve runs the shell's http.sys server and request handling.
        Wine's http.sys sends small replies only (no entity-body calls), so the example's
        entries, all small, are what is fetched."""
        packer_exe = Path(ARGS.windows_build) / "tools" / "velumbra-pack.exe"
        packaged = self.pack(Path(ARGS.windows_build) / "app" / "velumbra.exe", name="serve/app.exe")
        self.wine_data_folder(packaged)
        port = 18000 + os.getpid() % 10000
        windows_path = "Z:" + str(packaged).replace("/", "\\")
        server = subprocess.Popen([ARGS.wine, str(packer_exe), "serve", windows_path, "--port", str(port)],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                                  text=True)
        try:
            start_url = server.stdout.readline().strip()
            self.assertRegex(start_url, rf"^http://localhost:{port}/Velumbra/\d{{18,19}}/index\.html$")
            base = start_url[: -len("index.html")]
            clip = (EXAMPLE_CONTENT / "media/clip.mp4").read_bytes()
            cases = [("index.html", None, 200, (EXAMPLE_CONTENT / "index.html").read_bytes(), None),
                     ("media/clip.mp4", "bytes=100-199", 206, clip[100:200], f"bytes 100-199/{len(clip)}"),
                     ("media/clip.mp4", f"bytes={len(clip)}-", 416, b"", f"bytes */{len(clip)}"),
                     ("missing.css", None, 404, None, None)]
            for entry, value, status_expected, body_expected, content_range in cases:
                with self.subTest(entry=entry, range=value):
                    out = self.work / "wine-body.bin"
                    command = ["curl", "-sS", "-m", "30", "-D", "-", "-o", str(out), base + entry]
                    if value:
                        command += ["-H", "Range: " + value]
                    head = run_process(command).stdout
                    self.assertEqual(int(re.match(r"HTTP/\S+ (\d+)", head).group(1)), status_expected)
                    if body_expected is not None:
                        self.assertEqual(out.read_bytes(), body_expected)
                    fields = dict((n.strip().lower(), v.strip()) for n, _, v in
                                  (line.partition(":") for line in head.splitlines()[1:] if ":" in line))
                    self.assertEqual(fields.get("content-range"), content_range)
        finally:
            os.killpg(server.pid, signal.SIGKILL)
            server.wait()


class WineShellDesktop:
    """The x64 Windows shell under wine64 on the virtual desktop, read and driven through the
    window probe. Wine has no WebView2 runtime, so every start shows the runtime's error box,
    as a machine without the runtime does."""

    RUNTIME_MISSING = "WebView2 Runtime 111.0.1661.44 or higher is required"
    wine_data_folder = WindowsPackageTest.wine_data_folder
    wine_appdata = staticmethod(WindowsPackageTest.wine_appdata)

    @classmethod
    def setUpClass(cls):
        # The shell serves on port 80, as the product does; another program holding it makes
        # the shell ask for administrator rights instead of applying the window options. The
        # prefix's own server, left by earlier tests, is ended first: it keeps the port.
        subprocess.run([str(Path(ARGS.wine).with_name("wineserver64")), "-k"], check=False,
                       capture_output=True, timeout=60)
        probe = socket.socket()
        try:
            probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            probe.bind(("0.0.0.0", 80))
        except OSError as error:
            raise unittest.SkipTest(f"port 80 is not free on this machine: {error}")
        finally:
            probe.close()
        cls.desktop = VirtualDesktop()
        cls.wine = win.WineWindows(cls.desktop, ARGS.wine,
                                   Path(ARGS.windows_build) / "tests" / "velumbra_window_probe.exe")

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def main_window(self, shell, title, timeout=90):
        return self.wine.wait(shell.image, "TBase_APP_Form", title, timeout)

    def dismiss_runtime_error(self, shell, caption="app", message=RUNTIME_MISSING):
        """The single browser's activation fails at the first show: the platform's error box,
        captioned with the program's title, carries the runtime's message."""
        box = self.wine.wait(shell.image, "#32770", caption)
        self.assertTrue(any(message in text for text in win.texts(box)), win.texts(box))
        self.wine.click(win.child(box, "Button"))
        self.wine.wait_gone(box)
        return box


class WindowsShellTest(WineShellDesktop, PackagedAppTest):
    """The shell's windows and their options under wine64."""

    def start(self, options, name, file_name="app.exe"):
        packaged = self.pack(Path(ARGS.windows_build) / "app" / "velumbra.exe", options,
                             name=f"{name}/{file_name}")
        data_folder = self.wine_data_folder(packaged)
        shell = self.wine.start(packaged)
        self.addCleanup(shell.end)
        return packaged, data_folder, shell

    def test_loader_library_is_written_into_the_engine_folder_once(self):
        # The engine folder is named after the executable's file name alone, so this run
        # gets a name no other run uses.
        name = f"engine-{os.getpid()}-{time.monotonic_ns()}"
        engine_folder = self.wine_appdata() / "Velumbra_Child" / path_hash(name + ".exe")
        self.addCleanup(shutil.rmtree, engine_folder, ignore_errors=True)
        loader = engine_folder / "WebView2Loader32.dll"
        built = Path(ARGS.windows_build) / "webview2_loader" / "WebView2Loader.dll"
        packaged, _, shell = self.start({"EX_Title_String": "loader"}, "loader", name + ".exe")
        # The runtime's message comes from our loader, read from the engine folder.
        self.dismiss_runtime_error(shell, caption=name)
        self.assertEqual(loader.read_bytes(), built.read_bytes())
        self.wine.post(self.main_window(shell, "loader"), win.WM_CLOSE)
        self.assertEqual(shell.wait_for_exit(), 0)

        # A loader already there (a vendor's own) is kept, and used: this one is no library.
        loader.write_bytes(b"vendor loader")
        again = self.wine.start(packaged)
        self.addCleanup(again.end)
        self.dismiss_runtime_error(again, caption=name, message="WebView2Loader32.dll")
        self.assertTrue(self.main_window(again, "loader")["visible"])
        self.wine.post(self.main_window(again, "loader"), win.WM_CLOSE)
        self.assertEqual(again.wait_for_exit(), 0)
        self.assertEqual(loader.read_bytes(), b"vendor loader")

    def position_file(self, packaged):
        roaming = self.wine_data_folder(packaged).parent
        return roaming / ("TAV_" + path_hash(win.windows_path(packaged))) / "positon.ini"

    def test_main_window_takes_the_options_and_copies_the_content(self):
        cases = [
            ("fixed", {"EX_Init_Width": 900, "EX_init_Height": 600, "EX_WindowResize": False,
                       "EX_Title_MinButton": True, "EX_Title_MaxButton": False, "EX_Keep_on_top": True},
             (900, 600), win.WS_MINIMIZEBOX, win.WS_THICKFRAME | win.WS_MAXIMIZEBOX),
            ("url", {"EX_is_URL": True, "EX_Web_URL_File": "http://localhost:9/", "EX_Init_Width": 700,
                     "EX_init_Height": 500, "EX_Title_MinButton": False},
             (700, 500), win.WS_THICKFRAME | win.WS_MAXIMIZEBOX, win.WS_MINIMIZEBOX),
        ]
        for name, options, size, style_set, style_clear in cases:
            with self.subTest(name):
                title = "窗口 " + name
                packaged, data_folder, shell = self.start(
                    dict(options, EX_Title_String=title, EX_Init_Pos_Center=True,
                         EX_SoftName="示例", EX_Language_ID=1), name)
                window = self.main_window(shell, title)
                self.dismiss_runtime_error(shell)
                window = self.main_window(shell, title)
                left, top, width, height = window["rect"]
                self.assertEqual((width, height), size)
                self.assertEqual((left, top), ((1600 - width) // 2, (1000 - height) // 2))
                self.assertEqual(window["style"] & style_set, style_set)
                self.assertEqual(window["style"] & style_clear, 0)
                self.assertEqual(bool(window["exstyle"] & win.WS_EX_TOPMOST),
                                 options.get("EX_Keep_on_top", False))
                # The owner is the hidden application window, titled after the file name.
                owner = [w for w in self.wine.windows(shell.image) if w["hwnd"] == window["owner"]]
                self.assertEqual([(w["class"], w["text"]) for w in owner], [("TApplication", "app")])
                archive = data_folder / "temp" / "UI.zip"
                if options.get("EX_is_URL"):
                    self.assertFalse(archive.exists())
                else:
                    self.assertTrue(archive.exists(), data_folder)
                    self.assertEqual(archive.read_bytes(), payload_of(packaged))
                self.wine.post(window, win.WM_CLOSE)
                self.assertEqual(shell.wait_for_exit(), 0)

    def test_full_screen_has_no_border_and_covers_the_screen(self):
        _, _, shell = self.start({"EX_Launch_Fullscreen": True, "EX_WindowResize": True,
                                  "EX_Title_String": "full"}, "full")
        self.dismiss_runtime_error(shell)
        window = self.main_window(shell, "full")
        self.assertEqual(window["style"] & (win.WS_CAPTION | win.WS_THICKFRAME), 0)
        self.assertEqual(window["rect"], [0, 0, 1600, 1000])

    def test_saved_position_is_written_at_exit_and_used_at_the_next_start(self):
        options = {"EX_Save_Window_Pos_Size": True, "EX_Init_Pos_Center": False,
                   "EX_Title_String": "saved", "EX_Init_Width": 800, "EX_init_Height": 500}
        packaged, _, shell = self.start(options, "saved")
        self.dismiss_runtime_error(shell)
        window = self.main_window(shell, "saved")
        self.wine.post(window, win.WM_CLOSE)
        self.assertEqual(shell.wait_for_exit(), 0)
        saved = self.position_file(packaged).read_text()
        left, top, width, height = window["rect"]
        for key, value in [("left", left), ("top", top), ("width", width), ("height", height)]:
            self.assertRegex(saved, rf"(?m)^{key}={value}\s*$")
        self.position_file(packaged).write_text(
            "[position]\nscale=100\nleft=120\ntop=80\nwidth=640\nheight=480\n")
        again = self.wine.start(packaged)
        self.addCleanup(again.end)
        self.dismiss_runtime_error(again)
        self.assertEqual(self.main_window(again, "saved")["rect"], [120, 80, 640, 480])

    def test_close_box_asks_the_question_then_ends_on_yes(self):
        _, _, shell = self.start({"EX_Confirm_on_Exit": True, "EX_SoftName": "示例",
                                  "EX_Title_String": "ask"}, "ask")
        self.dismiss_runtime_error(shell)
        window = self.main_window(shell, "ask")
        for answer in ["No", "Yes"]:
            self.wine.post(window, win.WM_CLOSE)
            question = self.wine.wait(shell.image, "#32770", "提示")
            self.assertIn("确认退出程序 [示例] 吗（Y/N）？", win.texts(question))
            self.wine.click(win.child(question, "Button", "&" + answer))
            self.wine.wait_gone(question)
            if answer == "No":
                self.assertTrue(self.main_window(shell, "ask")["visible"])
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_exit_password_dialog_accepts_only_the_password(self):
        _, _, shell = self.start({"EX_Confirm_on_Exit": True, "EX_ExitPassword": "open sesame",
                                  "EX_Title_String": "locked"}, "locked")
        self.dismiss_runtime_error(shell)
        window = self.main_window(shell, "locked")
        for typed, accepted in [("wrong", False), ("open sesame", True)]:
            with self.subTest(typed=typed):
                self.wine.post(window, win.WM_CLOSE)
                dialog = self.wine.wait(shell.image, "VelumbraDialog", "退出")
                self.assertIn("退出密码：", win.texts(dialog))
                ok = win.child(dialog, "Button", "确认")
                self.assertFalse(ok["enabled"])
                self.wine.set_text(win.child(dialog, "Edit"), "   ")
                dialog = self.wine.wait(shell.image, "VelumbraDialog", "退出")
                self.assertFalse(win.child(dialog, "Button", "确认")["enabled"])
                self.wine.set_text(win.child(dialog, "Edit"), typed)
                dialog = self.wine.wait(shell.image, "VelumbraDialog", "退出")
                ok = win.child(dialog, "Button", "确认")
                self.assertTrue(ok["enabled"])
                self.wine.click(ok)
                self.wine.wait_gone(dialog)
                if not accepted:
                    self.assertTrue(shell.running())
                    self.assertTrue(self.main_window(shell, "locked")["visible"])
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_close_to_tray_and_back_by_the_tray_icon_and_its_menu(self):
        _, _, shell = self.start({"EX_Minimize_to_Tray_on_Close": True, "EX_Confirm_on_Exit": True,
                                  "EX_SoftName": "", "EX_Title_String": "tray", "EX_Language_ID": 2,
                                  "EX_Version": "2.5", "EX_Company": "Example Co",
                                  "EX_BuildTime": 46000.5}, "tray")
        self.dismiss_runtime_error(shell)
        window = self.main_window(shell, "tray")
        tray = self.wine.wait(shell.image, "VelumbraTrayWindow", hidden=True)
        self.wine.post(window, win.WM_CLOSE)  # only hides, without a question
        self.wine.wait_for(shell.image, lambda windows: not any(
            w["visible"] for w in windows if w["class"] == "TBase_APP_Form"), "the window hidden")
        self.assertFalse(any(w["class"] == "#32770" for w in self.wine.windows(shell.image)))
        application = self.wine.wait(shell.image, "TApplication", hidden=True)
        self.assertEqual(application["exstyle"] & (win.WS_EX_TOOLWINDOW | win.WS_EX_APPWINDOW),
                         win.WS_EX_TOOLWINDOW)
        self.wine.post(tray, win.TRAY_CALLBACK, 0, win.WM_LBUTTONUP)  # a click on the icon
        self.dismiss_runtime_error(shell)  # every show activates the browser again
        self.main_window(shell, "tray")
        application = self.wine.wait(shell.image, "TApplication", hidden=True)
        self.assertEqual(application["exstyle"] & (win.WS_EX_TOOLWINDOW | win.WS_EX_APPWINDOW),
                         win.WS_EX_APPWINDOW)
        # The menu's About item: version, build time, name and company.
        self.wine.post(tray, win.WM_COMMAND, win.TRAY_COMMAND_BASE + 2)
        about = self.wine.wait(shell.image, "VelumbraDialog", "About")
        shown = win.texts(about)
        for text in ["软件版本: ", "2.5 ( win32 )", "生成时间: ", "2025-12-09 12:00:00",
                     "Example Co", "关 闭"]:
            self.assertIn(text, shown)
        self.wine.click(win.child(about, "Button", "关 闭"))
        self.wine.wait_gone(about)
        # Exit asks (no name: no brackets), No keeps it running, Yes ends it.
        for answer in ["No", "Yes"]:
            self.wine.post(tray, win.WM_COMMAND, win.TRAY_COMMAND_BASE + 3)
            question = self.wine.wait(shell.image, "#32770", "提示")
            self.assertIn("确认退出程序吗（Y/N）？", win.texts(question))
            self.wine.click(win.child(question, "Button", "&" + answer))
            self.wine.wait_gone(question)
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_second_start_restores_the_first_and_ends(self):
        packaged, _, first = self.start({"EX_SingleInstance": True, "EX_Title_String": "single"},
                                        "single")
        self.dismiss_runtime_error(first)
        window = self.main_window(first, "single")
        self.wine.post(window, win.WM_SYSCOMMAND, win.SC_MINIMIZE)
        self.wine.wait_for(first.image, lambda windows: any(
            w["class"] == "TApplication" and w["style"] & win.WS_MINIMIZE for w in windows),
            "the application minimised")
        second = self.wine.start(packaged)
        self.addCleanup(second.end)
        self.assertEqual(second.wait_for_exit(), 0)
        self.assertTrue(first.running())
        application = self.wine.wait(first.image, "TApplication", hidden=True)
        self.assertEqual(application["style"] & win.WS_MINIMIZE, 0)
        self.assertEqual(len([w for w in self.wine.windows(first.image)
                              if w["class"] == "TBase_APP_Form"]), 1)

    def test_hotkey_hides_the_main_window_and_shows_it_again(self):
        """Ctrl+Alt+H (0xC048) pressed on the display. Wine matches hotkeys against key input
        that reaches its own windows, so only the hide is pressed while the shell has the
        focus; for the show, the WM_HOTKEY a desktop sends for the second press goes to the
        window that registered the key, under the id of its global atom."""
        _, _, shell = self.start({"EX_Hotkey": 0xC048, "EX_Title_String": "hotkey"}, "hotkey")
        self.dismiss_runtime_error(shell)
        self.main_window(shell, "hotkey")
        x_window = self.desktop.wait_for_named_window(shell.process.pid, "hotkey")
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(x_window)], check=False)
        self.desktop.run(["xdotool", "key", "--clearmodifiers", "ctrl+alt+h"])
        self.wine.wait_for(shell.image, lambda windows: not any(
            w["visible"] for w in windows if w["class"] == "TBase_APP_Form"), "the hotkey's hide")
        atom = self.wine.global_atom("HotKeyManagerHotKey49224")
        registrar = [w for w in self.wine.message_windows(shell.image)
                     if w["class"] == "VelumbraHotKeyWindow"]
        self.assertEqual(len(registrar), 1, registrar)
        mod_alt_control = 0x0001 | 0x0002
        self.wine.post(registrar[0], win.WM_HOTKEY, atom, (0x48 << 16) | mod_alt_control)
        self.assertTrue(self.main_window(shell, "hotkey")["visible"])

    def test_tab_mode_opens_the_about_box_from_the_system_menu(self):
        """In tab mode a page's failed start has its own box and the show goes on to append
        the About item; the system command it sends opens the About box."""
        _, _, shell = self.start({"EX_TabStyle": True, "EX_Language_ID": 1, "EX_SoftName": "示例",
                                  "EX_Version": "4.2", "EX_Title_String": "tabs"}, "tabs")
        box = self.wine.wait(shell.image, "#32770", "出错啦")
        self.assertIn(self.RUNTIME_MISSING, win.texts(box))
        self.wine.click(win.child(box, "Button"))
        self.wine.wait_gone(box)
        window = self.main_window(shell, "tabs")
        self.assertIn("SysTabControl32", [control["class"] for control in window["children"]])
        # The first tab's page: the cream page window the browser sits in, over the tabs' area
        # below the row of tabs, and shown.
        page = win.child(window, "TFormPage", "WebView")
        tabs = win.child(window, "SysTabControl32")
        self.assertTrue(page["visible"])
        (left, top, width, height), (tabs_left, tabs_top, tabs_width, tabs_height) = \
            page["rect"], tabs["rect"]
        self.assertGreater(width * height, 0)
        self.assertGreater(top, tabs_top)
        self.assertGreaterEqual(left, tabs_left)
        self.assertLessEqual(left + width, tabs_left + tabs_width)
        self.assertLessEqual(top + height, tabs_top + tabs_height)
        self.wine.post(window, win.WM_SYSCOMMAND, win.ABOUT_COMMAND)
        about = self.wine.wait(shell.image, "VelumbraDialog", "关于")
        self.assertIn("4.2 ( win32 )", win.texts(about))
        self.assertIn("示例", win.texts(about))
        self.wine.click(win.child(about, "Button", "关 闭"))
        self.wine.wait_gone(about)

    def test_run_value_follows_the_autostart_option(self):
        run_key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
        for enabled in [True, False]:
            with self.subTest(enabled=enabled):
                packaged, _, shell = self.start({"EX_Autostartonboot": enabled,
                                                 "EX_Title_String": "auto"}, "auto")
                self.dismiss_runtime_error(shell)
                window = self.main_window(shell, "auto")
                query = subprocess.run([ARGS.wine, "reg", "query", run_key, "/v", "app"],
                                       env=self.wine.env, capture_output=True, timeout=120)
                listing = query.stdout.decode("utf-8", "replace")
                if enabled:
                    self.assertIn('"' + win.windows_path(packaged) + '"', listing)
                else:
                    self.assertNotIn(win.windows_path(packaged), listing)
                self.wine.post(window, win.WM_CLOSE)
                self.assertEqual(shell.wait_for_exit(), 0)

    def test_splash_shows_its_texts_and_closes_at_its_deadline(self):
        """In tab mode a page's failed start is reported in its own box and the show goes on
        to the splash (a single browser's failure ends the show handler before it)."""
        _, _, shell = self.start({"EX_Include_SplashForm": True, "EX_SplashDelay": 0,
                                  "EX_SplashScale": 40, "EX_Splash_Title": "启动中",
                                  "EX_Splash_Detail": "正在加载", "EX_Version": "3.1",
                                  "EX_TabStyle": True, "EX_Title_String": "splash"}, "splash")
        box = self.wine.wait(shell.image, "#32770", "出错啦")
        self.assertIn(self.RUNTIME_MISSING, win.texts(box))
        self.wine.click(win.child(box, "Button"))
        splash = self.wine.wait(shell.image, "TForm_Preview_Splash", "启动中")
        self.assertEqual(splash["rect"][2:], [640, 400])
        self.assertIn("正在加载", win.texts(splash))
        self.assertIn("v3.1", win.texts(splash))
        self.assertFalse(self.main_window(shell, "splash")["enabled"])
        # No page ever loads without the engine: the splash goes at its 20-second limit.
        self.wine.wait_gone(splash, timeout=60)
        self.assertTrue(self.main_window(shell, "splash")["enabled"])


class UpdateServer:
    """tests/e2e/update_server.py serving a folder on loopback; ended by its id."""

    SCRIPT = Path(__file__).resolve().parent / "update_server.py"

    def __init__(self, folder):
        self.process = subprocess.Popen(["/usr/bin/python3", str(self.SCRIPT), str(folder)],
                                        stdout=subprocess.PIPE, start_new_session=True)
        line = self.process.stdout.readline()
        if not line.strip().isdigit():
            _kill(self.process)
            raise AssertionError("the update server did not start")
        self.port = int(line)

    def url(self, folder):
        return f"http://127.0.0.1:{self.port}/{folder}"

    def close(self):
        _kill(self.process)
        self.process.stdout.close()


class UpdateFixtures(PackagedAppTest):
    """Vendor keys and signed control files made with the packer, as a vendor makes them."""

    def keygen(self, name):
        private, public = self.work / f"{name}-private.pem", self.work / f"{name}-public.pem"
        run_process([self.packer(), "keygen", "--private", str(private), "--public", str(public)])
        self.assertEqual(private.stat().st_mode & 0o777, 0o600)
        return private, public

    @staticmethod
    def key_text(public_pem):
        """The key as the package carries it: Base64 of the point after the fixed DER head."""
        import base64
        body = "".join(public_pem.read_text().splitlines()[1:-1])
        return base64.b64encode(base64.b64decode(body)[26:]).decode()

    def publish(self, folder, executable, private_key, version, file_name, notes="One\nTwo\n",
                display=None):
        """`executable` published as `file_name` in `folder` with its signed control file."""
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(executable, folder / file_name)
        notes_path = self.work / "notes.txt"
        notes_path.write_text(notes, encoding="utf-8")
        command = [self.packer(), "sign-update", "--key", str(private_key), "--exe",
                   str(executable), "--notes", str(notes_path), "--url", file_name,
                   "--output", str(folder / "NewVersion.txt"), "--version", version]
        if display:
            command += ["--display", display]
        run_process(command)


class UpdateServerTest(UpdateFixtures):
    """The check, download and replacement with the real HTTP client against a loopback
    server that answers well and badly; the running executable changes only for a good
    update."""

    def linux_driver(self, url, key, running, installed):
        return [str(Path(ARGS.linux_build) / "tests" / "velumbra_update_driver"), url, key,
                running, str(installed)]

    def wine_driver(self, url, key, running, installed):
        """The Windows build's driver: WinHTTP and the rename-aside replacement."""
        return [ARGS.wine, str(Path(ARGS.windows_build) / "tests" / "velumbra_update_driver.exe"),
                url, key, running, "Z:" + str(installed).replace("/", "\\")]

    def test_each_answer_of_the_server_ends_with_its_outcome(self):
        self.run_cases(self.linux_driver, [])

    def test_each_answer_of_the_server_ends_with_its_outcome_under_wine(self):
        if not ARGS.windows_build:
            self.skipTest("no Windows build given")
        # The running file is renamed aside on Windows and stays until the next start.
        self.run_cases(self.wine_driver, ["Demo.old"])

    def run_cases(self, driver, left_after_install):
        private, public = self.keygen("vendor")
        other_private, _ = self.keygen("other")
        root = self.work / "www"
        new = self.work / "Demo-1.1"
        new.write_bytes(os.urandom(300_000))
        self.publish(root / "good", new, private, "1.1.0.0", "Demo-1.1")
        self.publish(root / "tampered", new, private, "1.1.0.0", "Demo-1.1")
        tampered = bytearray(new.read_bytes())
        tampered[1000] ^= 1
        (root / "tampered" / "Demo-1.1").write_bytes(tampered)
        self.publish(root / "other-key", new, other_private, "1.1.0.0", "Demo-1.1")
        self.publish(root / "unsigned", new, private, "1.1.0.0", "Demo-1.1")
        signed = (root / "unsigned" / "NewVersion.txt").read_text(encoding="utf-8")
        (root / "unsigned" / "NewVersion.txt").write_text(
            signed[:signed.index("Signature: ")], encoding="utf-8")
        self.publish(root / "downgrade", new, private, "0.9.0.0", "Demo-1.1")
        self.publish(root / "same", new, private, "1.0.0.0", "Demo-1.1")
        self.publish(root / "truncated", new, private, "1.1.0.0", "Demo-1.1")
        (root / "truncated" / "Demo-1.1").write_bytes(new.read_bytes()[:150_000])
        self.publish(root / "stop-midway", new, private, "1.1.0.0", "Demo-1.1")
        self.publish(root / "loop", new, private, "1.1.0.0", "Demo-1.1")
        (root / "huge").mkdir()
        server = UpdateServer(root)
        self.addCleanup(server.close)

        # folder, check status, download status (None: no download), what the log line says
        cases = [
            ("good", 0, 10, "installed"),
            ("tampered", 0, 7, "differs from the signed size or SHA-256"),
            ("other-key", 4, None, "signature is wrong"),
            ("unsigned", 4, None, "not signed"),
            ("downgrade", 1, None, "is not newer than 1.0.0.0"),
            ("same", 1, None, "is not newer than 1.0.0.0"),
            ("truncated", 0, 7, "differs from the signed size or SHA-256"),
            ("stop-midway", 0, 6, "Demo-1.1"),
            ("loop", 2, None, "too many redirects"),
            ("huge", 2, None, "larger than allowed"),
        ]
        old = b"the running executable, version 1.0.0.0"
        for folder, check, download, log in cases:
            with self.subTest(folder):
                installed = self.work / "run" / folder / "Demo"
                installed.parent.mkdir(parents=True)
                installed.write_bytes(old)
                started = time.monotonic()
                out = run_process(driver(server.url(folder), self.key_text(public), "1.0.0.0",
                                         installed), timeout=120).stdout.replace("\r\n", "\n")
                self.assertIn(f"check {check}\n", out)
                if download is None:
                    self.assertNotIn("download", out.split("\n", 2)[0])
                    self.assertNotIn("\ndownload ", out)
                else:
                    self.assertIn(f"download {download}\n", out)
                self.assertIn(log, out)
                self.assertLess(time.monotonic() - started, 60, "a bad server held the check")
                self.assertEqual(installed.read_bytes(), new.read_bytes() if download == 10 else old)
                left = ["Demo"] + (left_after_install if download == 10 else [])
                self.assertEqual(sorted(p.name for p in installed.parent.iterdir()), sorted(left))


class LinuxUpdateTest(DesktopTest, UpdateFixtures):
    """The whole update of a packaged application on the Linux desktop."""

    def versioned_shell(self, version):
        shell = self.work / f"shell-{version}"
        shutil.copyfile(self.shell(), shell)
        shell.chmod(0o755)
        run_process([self.packer(), "add-resource", str(shell), "--version", version])
        return shell

    def pack_updating(self, version, title, update_url, public, output, language=2):
        """The example packed on a shell of `version` with online update and the vendor's key."""
        document = json.loads(EXAMPLE_OPTIONS.read_text(encoding="utf-8"))
        document.update({"EX_Create_Update": True, "EX_Update_URL": update_url,
                         "EX_exeFileName": "Demo", "EX_Language_ID": language,
                         "EX_Title_String": title, "EX_Include_SplashForm": False})
        options = self.work / f"options-{version}.json"
        options.write_text(json.dumps(document, ensure_ascii=False), encoding="utf-8")
        run_process([self.packer(), "pack", "--shell", str(self.versioned_shell(version)),
                     "--content", str(EXAMPLE_CONTENT), "--options", str(options),
                     "--output", str(output), "--update-key", str(public)])
        return output

    def prepared_update(self, language=2):
        """An installed Demo 1.0.0.0 and a published 1.1.0.0 on a loopback server."""
        private, public = self.keygen("vendor")
        server = UpdateServer(self.work / "www")
        self.addCleanup(server.close)
        url = server.url("slow/app")
        install = self.work / "install"
        install.mkdir()
        installed = self.pack_updating("1.0.0.0", "Demo 1.0.0", url, public, install / "Demo",
                                       language)
        new = self.pack_updating("1.1.0.0", "Demo 1.1.0", url, public, self.work / "Demo-1.1",
                                 language)
        self.publish(self.work / "www" / "slow" / "app", new, private, "1.1.0.0", "Demo-1.1",
                     notes="Faster start\n更快的启动\n", display="1.1.0")
        return installed, new

    def test_packer_refuses_online_update_without_a_key(self):
        options = self.work / "options.json"
        options.write_text(json.dumps({"EX_Create_Update": True}), encoding="utf-8")
        result = run_process([self.packer(), "pack", "--shell", str(self.shell()), "--content",
                              str(EXAMPLE_CONTENT), "--options", str(options), "--output",
                              str(self.work / "app")], check=False)
        self.assertEqual(result.returncode, 1)
        self.assertIn("--update-key", result.stderr)
        self.assertFalse((self.work / "app").exists())

    def test_an_app_finds_its_new_version_installs_it_and_restarts_into_it(self):
        installed, new = self.prepared_update()
        shell = self.launch(installed)
        caption = "Tolvaris New Version Detected"
        texts = self.a11y.wait_for_texts(shell.pid, caption)
        for text in ["Current Version: ", "1.0.0.0", "Latest Version: ", "1.1.0",
                     "Update Content: ", "Start Update",
                     "The program will automatically restart after the update is completed!"]:
            self.assertIn(text, texts)
        self.assertEqual(self.a11y.contents(shell.pid, caption, "Memo_WhatsNew"),
                         "Faster start\r\n更快的启动\r\n")
        self.a11y.activate(shell.pid, caption, "Start Update")

        progress = self.a11y.wait_for_texts(shell.pid, "Tolvaris Update")
        self.assertIn("Downloading the new version...", progress)
        self.assertEqual(shell.wait_for_exit(), 0)
        self.assertEqual(installed.read_bytes(), new.read_bytes())
        self.assertEqual(sorted(p.name for p in installed.parent.iterdir()), ["Demo"])

        # The new version runs in the old one's process group (beside the old one's engine
        # processes while they end), started as the installed file, under the new title.
        def group():
            out = self.desktop.run(["pgrep", "-g", str(shell.pid)], check=False)
            return [int(pid) for pid in out.split()]

        def restarted():
            found = []
            for pid in group():
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as command_line:
                        if command_line.read().split(b"\0")[0] == str(installed).encode():
                            found.append(pid)
                except OSError:
                    pass
            return found
        self.addCleanup(lambda: [os.kill(pid, signal.SIGKILL) for pid in group()])
        new_pid = self.desktop.wait_for(restarted, EVENT_LIMIT, "the restarted process")[0]
        try:  # the new process writes where the old one did
            window = self.desktop.wait_for_named_window(new_pid, "Demo 1.1.0")
            self.desktop.wait_for_property(window, "_VELUMBRA_PAGE_LOADED", EVENT_LIMIT)
        except AssertionError as error:
            raise shell._failed(error) from None
        with open(f"/proc/{new_pid}/exe", "rb") as image:
            self.assertEqual(image.read(), new.read_bytes())
        with open(f"/proc/{new_pid}/cmdline", "rb") as command_line:  # the same arguments
            self.assertEqual(command_line.read(), str(installed).encode() + b"\0")

    def test_cancel_during_the_download_keeps_the_running_version(self):
        installed, _ = self.prepared_update()
        before = installed.read_bytes()
        shell = self.launch(installed)
        caption = "Tolvaris New Version Detected"
        self.a11y.wait_for_texts(shell.pid, caption)
        self.a11y.activate(shell.pid, caption, "Start Update")
        self.a11y.wait_for_texts(shell.pid, "Tolvaris Update")
        self.a11y.activate(shell.pid, "Tolvaris Update", "Cancel")
        self.a11y.wait_for_window_gone(shell.pid, "Tolvaris Update")
        self.assertTrue(shell.running())
        self.assertEqual(installed.read_bytes(), before)
        self.assertEqual(sorted(p.name for p in installed.parent.iterdir()), ["Demo"])

    def refused(self, make_unwritable, message):
        installed, _ = self.prepared_update(language=1)
        before = installed.read_bytes()
        make_unwritable(installed)
        shell = self.launch(installed)
        texts = self.a11y.wait_for_texts(shell.pid, "警告")
        self.assertIn(message, texts)
        self.a11y.activate(shell.pid, "警告", "OK")
        self.assertEqual(shell.wait_for_exit(), 0)
        self.assertEqual(installed.read_bytes(), before)
        self.assertEqual(sorted(p.name for p in installed.parent.iterdir()), ["Demo"])

    def test_a_read_only_executable_is_not_updated(self):
        self.refused(lambda exe: exe.chmod(0o555),
                     "程序发现新版本需要进行升级！\r\n\r\n但目前程序是只读属性，无法写入，将会导致循环升级，"
                     "请将程序只读属性关闭！")

    def test_an_unwritable_folder_is_not_updated(self):
        def lock_folder(exe):
            exe.parent.chmod(0o555)
            self.addCleanup(exe.parent.chmod, 0o755)
            if os.geteuid() == 0:  # root writes into any folder whose mode says no
                run_process(["chattr", "+i", str(exe.parent)])
                self.addCleanup(run_process, ["chattr", "-i", str(exe.parent)])
        self.refused(lock_folder,
                     "程序发现新版本需要进行升级！\r\n\r\n但目前程序所在目录不允许写入，将会导致循环升级，"
                     "请将程序允许写入权限打开！")


class WindowsUpdateTest(WineShellDesktop, UpdateFixtures):
    """The whole update of a packaged application under wine64: WinHTTP against the loopback
    server, the Win32 what's-new and progress windows, the rename-aside replacement and the
    restart."""

    WHATS_NEW = "Tolvaris New Version Detected"
    PROGRESS = "Tolvaris Update"

    def versioned_shell(self, version):
        """The x64 shell with `version` as its file version, set by the packer as a vendor
        sets it (the resource script gives every build the project's version)."""
        shell = self.work / f"shell-{version}.exe"
        shutil.copyfile(Path(ARGS.windows_build) / "app" / "velumbra.exe", shell)
        run_process([self.packer(), "add-resource", str(shell), "--version", version])
        return shell

    def pack_updating(self, version, title, update_url, public, output):
        document = json.loads(EXAMPLE_OPTIONS.read_text(encoding="utf-8"))
        document.update({"EX_Create_Update": True, "EX_Update_URL": update_url,
                         "EX_exeFileName": "Demo.exe", "EX_Language_ID": 2,
                         "EX_Title_String": title, "EX_Include_SplashForm": False})
        options = self.work / f"options-{version}.json"
        options.write_text(json.dumps(document, ensure_ascii=False), encoding="utf-8")
        output.parent.mkdir(parents=True, exist_ok=True)
        run_process([self.packer(), "pack", "--shell", str(self.versioned_shell(version)),
                     "--content", str(self.padded_content()), "--options", str(options),
                     "--output", str(output), "--update-key", str(public)])
        return output

    def padded_content(self):
        """The example with 16 MB that do not compress, so that the download lasts a few
        seconds and its progress window can be read."""
        content = self.work / "content"
        if not content.exists():
            shutil.copytree(EXAMPLE_CONTENT, content)
            (content / "padding.bin").write_bytes(os.urandom(16 * 1024 * 1024))
        return content

    def prepared_update(self, tamper=False, signed=False):
        """An installed Demo.exe 1.0.0.0 and a published 1.1.0.0 on a loopback server that
        sends it slowly enough for the progress window to be seen; `signed`: the new version
        signed with Authenticode after packing, as vendors ship it."""
        private, public = self.keygen("vendor")
        server = UpdateServer(self.work / "www")
        self.addCleanup(server.close)
        url = server.url("slow/app")
        installed = self.pack_updating("1.0.0.0", "Demo 1.0.0", url, public,
                                       self.work / "install" / "Demo.exe")
        self.wine_data_folder(installed)
        new = self.pack_updating("1.1.0.0", "Demo 1.1.0", url, public, self.work / "Demo-1.1.exe")
        if signed:
            new = self.work / "Demo-1.1-signed.exe"
            self.sign(self.work / "Demo-1.1.exe", new)
        published = self.work / "www" / "slow" / "app"
        self.publish(published, new, private, "1.1.0.0", "Demo-1.1.exe",
                     notes="Faster start\n更快的启动\n", display="1.1.0")
        if tamper:
            served = bytearray((published / "Demo-1.1.exe").read_bytes())
            served[len(served) // 2] ^= 1
            (published / "Demo-1.1.exe").write_bytes(bytes(served))
        return installed, new

    def start_installed(self, installed):
        shell = self.wine.start(installed)
        self.addCleanup(self.end_group, shell)
        return shell

    @staticmethod
    def end_group(shell):
        """The restarted shell runs in the first one's process group after it has ended."""
        shell.end()
        try:
            os.killpg(shell.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def whats_new_then_progress(self, shell):
        """Reads the what's-new window, closes it with its button and returns the progress
        window that follows."""
        # The check may answer while the runtime's error box is still up: the what's-new
        # window then comes over it, and the box goes once that has closed.
        box = self.wine.wait(shell.image, "#32770", "Demo")
        self.assertTrue(any(self.RUNTIME_MISSING in text for text in win.texts(box)))
        self.wine.click(win.child(box, "Button"))
        dialog = self.wine.wait(shell.image, "VelumbraDialog", self.WHATS_NEW, timeout=90)
        texts = win.texts(dialog)
        for text in ["Current Version: ", "1.0.0.0", "Latest Version: ", "1.1.0",
                     "Update Content: ", "Start Update",
                     "The program will automatically restart after the update is completed!"]:
            self.assertIn(text, texts)
        self.assertEqual(win.child(dialog, "Edit")["text"], "Faster start\r\n更快的启动\r\n")
        # Over the main window, owned by it. (Whether the main window is disabled depends on
        # the order: the runtime's box, when it ends beneath the dialog, enables it again.)
        self.assertEqual(dialog["owner"], self.main_window(shell, "Demo 1.0.0")["hwnd"])
        self.wine.click(win.child(dialog, "Button", "Start Update"))
        progress = self.wine.wait(shell.image, "VelumbraDialog", self.PROGRESS)
        self.assertEqual(progress["owner"], dialog["owner"])
        self.assertIn("Downloading the new version...", win.texts(progress))
        win.child(progress, "msctls_progress32")
        win.child(progress, "Button", "Cancel")
        self.wine.wait_gone(box)
        self.assertTrue(self.main_window(shell, "Demo 1.0.0")["enabled"],
                        "the progress window keeps the main window disabled")
        return progress

    def test_an_app_finds_its_new_version_installs_it_and_restarts_into_it(self):
        installed, new = self.prepared_update(signed=True)
        old = installed.read_bytes()
        shell = self.start_installed(installed)
        self.whats_new_then_progress(shell)
        self.assertEqual(shell.wait_for_exit(timeout=120), 0)
        self.assertEqual(installed.read_bytes(), new.read_bytes())

        # The restarted shell is the new version: its options, its window, no second offer.
        restarted = types.SimpleNamespace(image=shell.image)  # the probe knows it by its image
        self.dismiss_runtime_error(restarted, caption="Demo")
        self.main_window(restarted, "Demo 1.1.0")
        names = sorted(p.name for p in installed.parent.iterdir())
        self.assertNotIn("Demo.exe.download", names)
        if "Demo.exe.old" in names:  # removed at the start when the old one had gone by then
            self.assertEqual((installed.parent / "Demo.exe.old").read_bytes(), old)
        self.assertEqual(set(names) - {"Demo.exe.old"}, {"Demo.exe"})
        self.assertFalse(any(w["text"] == self.WHATS_NEW for w in self.wine.windows(shell.image)))
        # The signed version finds its content before the certificate table: the archive it
        # copies out is the payload of this very package (each packing encrypts afresh).
        archive = self.wine_data_folder(installed) / "temp" / "UI.zip"
        payload = payload_of(self.work / "Demo-1.1.exe")
        deadline = time.monotonic() + 60
        while not (archive.exists() and archive.read_bytes() == payload):
            self.assertLess(time.monotonic(), deadline, "the signed version's content was not copied")
            time.sleep(0.2)

    def test_a_tampered_download_leaves_the_running_version(self):
        installed, _ = self.prepared_update(tamper=True)
        before = installed.read_bytes()
        shell = self.start_installed(installed)
        progress = self.whats_new_then_progress(shell)
        self.wine.wait_gone(progress, timeout=120)
        self.assertTrue(shell.running())
        self.assertTrue(self.main_window(shell, "Demo 1.0.0")["enabled"])
        self.assertEqual(installed.read_bytes(), before)
        self.assertEqual(sorted(p.name for p in installed.parent.iterdir()), ["Demo.exe"])


def _flatten(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from _flatten(item)
        else:
            yield item


class WindowsShellEngineTest(PackagedAppTest):
    """The x64 Windows shell under wine64 with the WebView2 test runtime installed in the prefix
    (tests/webview2_runtime): the engine records what the shell asks of it in a journal file and
    takes the tests' commands (what a user or a page does) from a file."""

    RUNTIME_VERSION = "120.0.2210.91"
    RUNTIME_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
    wine_data_folder = WindowsPackageTest.wine_data_folder
    wine_appdata = staticmethod(WindowsPackageTest.wine_appdata)

    @classmethod
    def setUpClass(cls):
        WindowsShellTest.setUpClass.__func__(cls)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        super().setUp()
        # The runtime as its installer lays it out: VERSION\EBWebView\x64 under its location,
        # registered for the user.
        runtime = self.work / "runtime"
        engine_folder = runtime / self.RUNTIME_VERSION / "EBWebView" / "x64"
        engine_folder.mkdir(parents=True)
        shutil.copy(Path(ARGS.windows_build) / "webview2_test_runtime" / "EmbeddedBrowserWebView.dll",
                    engine_folder)
        register = self.work / "runtime.reg"
        location = win.windows_path(runtime).replace("\\", "\\\\")
        register.write_text(f'Windows Registry Editor Version 5.00\r\n\r\n[{self.RUNTIME_KEY}]\r\n'
                            f'"pv"="{self.RUNTIME_VERSION}"\r\n"location"="{location}"\r\n',
                            encoding="utf-16")
        unregister = self.work / "no-runtime.reg"
        unregister.write_text(f"Windows Registry Editor Version 5.00\r\n\r\n[-{self.RUNTIME_KEY}]\r\n",
                              encoding="utf-16")
        self.wine.regedit(register)
        self.addCleanup(self.wine.regedit, unregister)
        self.commands = self.work / "engine-commands.txt"
        self.commands.write_text("")
        self.journal_file = self.work / "engine-journal.txt"

    def start(self, options, name, file_name="app.exe"):
        return self.start_package(self.pack(Path(ARGS.windows_build) / "app" / "velumbra.exe",
                                            options, name=f"{name}/{file_name}"))

    def start_package(self, packaged):
        self.wine_data_folder(packaged)
        shell = self.wine.start(packaged, {
            "VELUMBRA_TEST_ENGINE_COMMANDS": win.windows_path(self.commands),
            "VELUMBRA_TEST_ENGINE_JOURNAL": win.windows_path(self.journal_file)})
        self.addCleanup(shell.end)
        self.addCleanup(self.assert_engine_rules_kept)
        return shell

    def install_runtime(self, version):
        """Installs and registers another runtime version, as a silent update does."""
        engine_folder = self.work / "runtime" / version / "EBWebView" / "x64"
        engine_folder.mkdir(parents=True)
        shutil.copy(Path(ARGS.windows_build) / "webview2_test_runtime" / "EmbeddedBrowserWebView.dll",
                    engine_folder)
        register = self.work / f"runtime-{version}.reg"
        location = win.windows_path(self.work / "runtime").replace("\\", "\\\\")
        register.write_text(f'Windows Registry Editor Version 5.00\r\n\r\n[{self.RUNTIME_KEY}]\r\n'
                            f'"pv"="{version}"\r\n"location"="{location}"\r\n', encoding="utf-16")
        self.wine.regedit(register)

    def journal(self):
        if not self.journal_file.exists():
            return []
        return self.journal_file.read_text(encoding="utf-8").splitlines()

    @staticmethod
    def broken_rules(lines):
        """What the runtime refused or failed on: a handler that ran a message loop or closed its
        own controller, a call from another thread, a control used after its Close."""
        return [l for l in lines if l.startswith(("Failure: ", "Refused: "))]

    def assert_engine_rules_kept(self):
        self.assertEqual(self.broken_rules(self.journal()), [])

    def wait_journal(self, condition, what, timeout=90):
        """Reads the engine's journal as it grows until `condition` holds for its lines; a rule
        of the runtime broken on the way fails at once."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lines = self.journal()
            if self.broken_rules(lines):
                raise AssertionError(f"the engine's rules were broken: {self.broken_rules(lines)}")
            if condition(lines):
                return lines
            time.sleep(0.1)
        raise AssertionError(f"the engine never got to {what}: {self.journal()}")

    def after_command(self, line, condition, what):
        """Runs the command, then waits until `condition` holds for the journal lines written
        since it was given; returns those lines."""
        mark = len(self.journal())
        self.assertEqual(self.command(line), "0x00000000")
        return self.wait_journal(lambda lines: condition(lines[mark:]), what)[mark:]

    def command(self, line):
        """What a user or a page does; waits until the engine has run it (this time: the same
        command may have run before)."""
        def runs(lines):
            return [l for l in lines if l.startswith(f"Command {line}=")]
        before = len(runs(self.journal()))
        with self.commands.open("a", encoding="utf-8") as commands:
            commands.write(line + "\n")
        done = self.wait_journal(lambda lines: len(runs(lines)) > before, f"the command {line!r}")
        return runs(done)[-1].split("=")[-1]

    def test_start_page_settings_keys_and_host_object_of_the_single_browser(self):
        shell = self.start({"EX_Title_String": "engine", "EX_Supports_API": True,
                            "EX_Disabledebug": True, "EX_UserAgent": "VelumbraE2E",
                            "EX_Pinch_to_Zoom": True, "EX_Touch_Swipe_to_Turn_Pages": True,
                            "EX_Scroll_Wheel_Zoom": False}, "engine")
        lines = self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines),
                                  "the start page")
        start_url = next(l for l in lines if l.startswith("Navigate=")).split("=", 1)[1]
        self.assertRegex(start_url, r"^http://localhost:80/Velumbra/\d{18,19}/index\.html$")
        self.assertIn("Fetched=200 " + start_url, lines)
        environment = next(l for l in lines if l.startswith("Environment folder="))
        self.assertIn("\\Velumbra_Child\\", environment)
        self.assertIn("CreateController private=0", lines)
        # The environment started early is the one the controller comes from: one on the folder,
        # with the control's options, so the runtime refused nothing.
        self.assertEqual([l for l in lines if l.startswith("Environment ")], [environment])
        self.assertTrue(environment.endswith(" exclusive=0"), environment)
        self.assertLess(lines.index(environment), lines.index("CreateController private=0"))
        settings = [l for l in lines if l.startswith(("Settings.", "DefaultDownload", "AddHostObject"))]
        self.assertEqual(settings, [
            "Settings.IsStatusBarEnabled=0", "Settings.IsSwipeNavigationEnabled=0",
            "Settings.IsPinchZoomEnabled=1", "DefaultDownloadDialogCornerAlignment=3",
            "Settings.UserAgent=VelumbraE2E (Chrome)", "Settings.IsGeneralAutofillEnabled=1",
            "Settings.IsPasswordAutosaveEnabled=1", "Settings.IsZoomControlEnabled=0",
            "AddHostObjectToScript=Demo"])
        # A packaged run asks nothing of the DevTools protocol: the page's script errors stay in
        # the page.
        self.assertEqual([l for l in lines if l.startswith(("CallDevToolsProtocolMethod=",
                                                            "DevToolsProtocolEventReceived"))], [])

        # Developer tools stay shut with debugging disabled; other keys reach the page.
        for key, outcome in [("123", "123 handled"), ("73 ctrl shift", "73 ctrl shift handled"),
                             ("65", "65 to the page")]:
            with self.subTest(key=key):
                self.assertEqual(self.command("key " + key), "0x00000000")
                self.assertIn("AcceleratorKeyPressed=" + outcome, self.journal())

        # window.open(''): a blank window the page would fill itself never replaces the app page.
        self.command("window-open-blank")
        self.wait_journal(lambda lines: "NewWindowRequested=about:blank handled" in lines, "the blank window's answer")

        # "Demo": a frame has no such object; another origin in the top document is refused.
        # The engine delivers host-object calls later, from its message loop.
        self.command("host-call frame Demo CloseProgram")
        self.wait_journal(lambda lines: "HostCall Demo.CloseProgram from frame: no such object" in lines,
                          "the frame's call")
        elsewhere = start_url.replace("//localhost:80/", "//127.0.0.1:80/")
        self.command("navigate " + elsewhere)
        self.wait_journal(lambda lines: "DOMContentLoaded=" + elsewhere in lines, "the other origin")
        self.command("host-call top Demo CloseProgram")
        self.wait_journal(lambda lines: f"HostCall Demo.CloseProgram from top of {elsewhere}=0x80070005" in lines,
                          "the refused call")
        self.assertTrue(shell.running())
        # Back on the application's own page, CloseProgram ends the program.
        self.command("navigate " + start_url)
        self.wait_journal(lambda lines: lines.count("DOMContentLoaded=" + start_url) == 2, "the start page again")
        self.command("host-call top Demo ChangeSkin Carbon")
        lines = self.wait_journal(
            lambda lines: any(l.startswith("HostCall Demo.ChangeSkin from top") for l in lines), "ChangeSkin")
        # The engine read the object's type information and called a method, as it should.
        self.assertIn("HostCall Demo.ChangeSkin as method", lines)
        self.assertIn(f"HostCall Demo.ChangeSkin from top of {start_url}=0x00000000", lines)
        self.assertNotIn("Navigate=about:blank", lines)
        with self.commands.open("a", encoding="utf-8") as commands:
            commands.write("host-call top Demo CloseProgram\n")
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_a_package_signed_after_packing_verifies_opens_and_is_left_as_signed(self):
        """Code signing appends a certificate table behind the payload: the signature verifies,
        the packer and the shell still find the content, and a run leaves the file as signed."""
        packaged = self.pack(Path(ARGS.windows_build) / "app" / "velumbra.exe",
                             {"EX_Title_String": "signed"}, name="signed/unsigned.exe",
                             pack_args=vendor_pack_args(vendor_icon(self.work, 512)))
        signed = packaged.with_name("app.exe")
        certificate = self.sign_and_read(packaged, signed)
        # The vendor's brand: icon group and version texts, read back from the signed file.
        assert_vendor_listing(self, self.inspect(signed))

        before = signed.read_bytes()
        shell = self.start_package(signed)
        lines = self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines),
                                  "the start page")
        start_url = next(l for l in lines if l.startswith("Navigate=")).split("=", 1)[1]
        self.assertIn("Fetched=200 " + start_url, lines)
        # The main window's class icon, as Wine hands it to the desktop, is the vendor's; the
        # tray and the About box load the same icon group.
        assert_vendor_window_icon(self, self.desktop,
                                  self.desktop.wait_for_named_window(shell.process.pid, "signed"))
        shell.end()
        self.assertEqual(signed.read_bytes(), before)
        verify_signature(self, signed, certificate)

    def test_a_starter_app_from_init_shows_its_page_with_the_host_object(self):
        starter = self.work / "starter"
        run_process([self.packer(), "init", str(starter)])
        packaged = self.work / "starter-app" / "app.exe"
        packaged.parent.mkdir()
        run_process([self.packer(), "pack", "--shell",
                     str(Path(ARGS.windows_build) / "app" / "velumbra.exe"), "--content",
                     str(starter / "content"), "--options", str(starter / "options.json"),
                     "--output", str(packaged)])
        shell = self.start_package(packaged)
        lines = self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines),
                                  "the starter page")
        start_url = next(l for l in lines if l.startswith("Navigate=")).split("=", 1)[1]
        self.assertIn("Fetched=200 " + start_url, lines)
        self.assertIn("AddHostObjectToScript=Demo", lines)
        # What the page's button does.
        with self.commands.open("a", encoding="utf-8") as commands:
            commands.write("host-call top Demo CloseProgram\n")
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_f4_clears_the_kinds_the_dialog_asks_for(self):
        shell = self.start({"EX_Title_String": "clear"}, "clear")
        self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines), "the start page")
        with self.commands.open("a", encoding="utf-8") as commands:
            commands.write("key 115\n")
        dialog = self.wine.wait(shell.image, "VelumbraDialog", "清理系统缓存数据")
        # The engine's handler returned before the dialog: the key was answered already.
        self.assertIn("AcceleratorKeyPressed=115 handled", self.journal())
        self.wine.click(win.child(dialog, "Button", "  清除缓存，同时清除缓存的密码"))
        self.wine.click(win.child(dialog, "Button", "立即清理"))
        # Cache storage, disk cache, general autofill and saved passwords.
        self.wait_journal(lambda lines: "Profile.ClearBrowsingData=3344" in lines, "clearing")
        self.assertIn("AcceleratorKeyPressed=115 handled", self.wait_journal(
            lambda lines: any(l.startswith("AcceleratorKeyPressed=115") for l in lines), "the key's end"))
        # The completion's message comes after the engine's completion handler has returned.
        done = self.wine.wait(shell.image, "#32770", "提示")
        self.assertIn("系统缓存数据清理完成！", win.texts(done))
        self.command("key 65")
        self.assertEqual(self.broken_rules(self.journal()), [])
        self.wine.click(win.child(done, "Button"))
        self.wine.wait_gone(done)
        self.assertTrue(shell.running())

    def test_context_menu_keeps_the_rules_items_and_its_exit_ends_the_program(self):
        shell = self.start({"EX_Title_String": "menu", "EX_Language_ID": 2, "EX_InprivateMode": True,
                            "EX_Launch_Fullscreen": True, "EX_ReturnMenu": True}, "menu")
        lines = self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines),
                                  "the start page")
        self.assertIn("CreateController private=1", lines)
        self.command("context-menu")
        shown = next(l for l in self.journal() if l.startswith("ContextMenu=")).split("=", 1)[1].split("|")
        # The engine offered back, forward, reload, saveAs, print and inspectElement.
        self.assertEqual(shown[:2], ["back", "reload"])
        self.assertFalse({"forward", "saveAs", "print", "inspectElement"} & set(shown), shown)
        self.assertTrue(shown[2].startswith("custom:") and "F4" in shown[2], shown)
        self.assertIn("custom:About[icon]", shown)
        self.assertEqual(shown[-2:], ["-", "custom:Exit[icon]"])
        self.assertTrue(shell.running())
        with self.commands.open("a", encoding="utf-8") as commands:
            commands.write(f"select {len(shown) - 1}\n")
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_esc_leaves_a_locked_full_screen_window(self):
        shell = self.start({"EX_Title_String": "esc", "EX_Launch_Fullscreen": True,
                            "EX_Disabledebug": True}, "esc")
        self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines), "the start page")
        self.assertEqual(self.command("key 65"), "0x00000000")
        self.assertTrue(shell.running())
        with self.commands.open("a", encoding="utf-8") as commands:
            commands.write("key 27\n")
        self.assertEqual(shell.wait_for_exit(), 0)
        # The page still got the key.
        self.assertNotIn("AcceleratorKeyPressed=27 handled", self.journal())

    def test_the_single_browser_has_the_keyboard_follows_its_window_and_acts_on_first_presses(self):
        shell = self.start({"EX_Title_String": "focus", "EX_Disabledebug": True}, "focus")
        lines = self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines),
                                  "the start page")
        # The new control takes the keyboard; the engine's developer tools are off.
        self.assertIn("Controller#1.MoveFocus", lines)
        self.assertIn("AreDevToolsEnabled=0", lines)
        for key in ("123", "73 ctrl shift", "74 ctrl shift", "67 ctrl shift"):
            with self.subTest(key=key):
                self.command("key " + key)
                self.assertIn("AcceleratorKeyPressed=" + key + " handled", self.journal())
        self.assertNotIn("DevTools opened", self.journal())

        # Alt+Tab to another program and back: the page has the keyboard again.
        self.command("focus-away")
        self.command("key 65")
        self.assertIn("Key 65 went to no web view: none has the focus", self.journal())
        self.after_command("focus-back", lambda new: "Controller#1.MoveFocus" in new, "the focus back")
        self.command("key 66")
        self.assertIn("AcceleratorKeyPressed=66 to the page", self.journal())

        # The engine's pop-ups follow the window; minimised it stops rendering.
        self.after_command("window move", lambda new: "Controller#1.NotifyParentWindowPositionChanged" in new,
                           "the engine told of the move")
        self.after_command("window minimize", lambda new: "Controller#1.IsVisible=0" in new, "the engine hidden")
        self.after_command("window restore",
                           lambda new: "Controller#1.IsVisible=1" in new and "Controller#1.MoveFocus" in new,
                           "the engine shown with the keyboard")

        # F4's release and a held F4's repeats open nothing; Alt+F4 is the window's close.
        for key in ("115 up", "115 repeat"):
            with self.subTest(key=key):
                self.command("key " + key)
                self.assertIn("AcceleratorKeyPressed=" + key + " handled", self.journal())
        self.command("key 67")  # anything left for the message loop has run by now
        self.assertFalse([w for w in self.wine.windows(shell.image) if w["class"] == "VelumbraDialog"])
        self.command("key 115 system")
        self.assertIn("AcceleratorKeyPressed=115 system to the page", self.journal())
        self.assertEqual(shell.wait_for_exit(), 0)

    def test_tabs_have_the_keyboard_follow_the_window_and_close_with_it(self):
        shell = self.start({"EX_Title_String": "tab keys", "EX_TabStyle": True}, "tabkeys")
        lines = self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines),
                                  "the first tab's page")
        start_url = next(l for l in lines if l.startswith("Navigate=")).split("=", 1)[1]
        second = start_url + "?second"
        # The new tab shows and takes the keyboard; the first one goes to the background.
        new = self.after_command("new-window " + second,
                                 lambda new: "DOMContentLoaded=" + second in new and "Controller#2.MoveFocus" in new,
                                 "the new tab")
        self.assertIn("Controller#1.IsVisible=0", new)
        self.command("key 65")
        self.assertIn("AcceleratorKeyPressed=65 to the page", self.journal())
        # The first tab's page asked for again: that tab comes to the front with the keyboard.
        new = self.after_command("new-window " + start_url,
                                 lambda new: "Controller#1.MoveFocus" in new and "Controller#2.IsVisible=0" in new,
                                 "the first tab in front")
        self.assertIn("Controller#1.IsVisible=1", new)
        # Every tab's engine hears of the move.
        self.after_command("window move",
                           lambda new: {"Controller#1.NotifyParentWindowPositionChanged",
                                        "Controller#2.NotifyParentWindowPositionChanged"} <= set(new),
                           "both engines told of the move")
        self.after_command("window minimize", lambda new: "Controller#1.IsVisible=0" in new, "the tab hidden")
        new = self.after_command("window restore",
                                 lambda new: "Controller#1.IsVisible=1" in new and "Controller#1.MoveFocus" in new,
                                 "the tab shown with the keyboard")
        self.assertNotIn("Controller#2.IsVisible=1", new)  # the background tab stays hidden
        # The window closes: every engine closes while its window is still there.
        self.command("key 115 system")
        self.assertEqual(shell.wait_for_exit(), 0)
        lines = self.journal()
        self.assertIn("Controller#1.Close with its window", lines)
        self.assertIn("Controller#2.Close with its window", lines)

    def test_new_windows_become_tabs(self):
        self.start({"EX_Title_String": "tabs", "EX_TabStyle": True}, "tabs")
        lines = self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines),
                                  "the first tab's page")
        start_url = next(l for l in lines if l.startswith("Navigate=")).split("=", 1)[1]
        second = start_url + "?second"
        self.command("new-window " + second)
        self.wait_journal(lambda lines: f"NewWindowRequested={second} handled" in lines, "the request's answer")
        # The new tab's own browser starts and loads the page.
        lines = self.wait_journal(lambda lines: "DOMContentLoaded=" + second in lines, "the new tab")
        self.assertEqual(sum(l.startswith("CreateController") for l in lines), 2)
        self.assertIn("Fetched=200 " + second, lines)
        # The tab is the page's window: the engine filled it (so the page keeps it as its opened
        # window), on the opener's environment, and the shell never navigated it itself.
        self.assertIn(f"NewWindow={second} method=GET opener={start_url}", lines)
        self.assertNotIn("Navigate=" + second, lines)
        self.assertFalse([l for l in lines if l.startswith("NewWindow refused")], lines)
        self.assertEqual(sum(l.startswith("Environment folder=") for l in lines), 1)
        # A form the new tab's page posts into a new window arrives there as a POST.
        posted = start_url + "?posted"
        self.command(f"new-window {posted} post")
        self.wait_journal(lambda lines: f"NewWindow={posted} method=POST opener={second}" in lines,
                          "the posted form's window")

    def error_box(self, shell, text):
        """The error box of a page that cannot be shown, with `text`; closed again."""
        box = self.wine.wait(shell.image, "#32770", "出错啦")
        self.assertTrue(any(text in line for line in win.texts(box)), win.texts(box))
        self.wine.click(win.child(box, "Button"))
        self.wine.wait_gone(box)

    def test_engine_failures_are_recovered_and_the_profile_goes_once_the_browser_lets_go(self):
        file_name = f"crash-{os.getpid()}-{time.monotonic_ns()}.exe"
        shell = self.start({"EX_Title_String": "crash", "EX_Clear_Data_on_Exit": True,
                            "EX_Language_ID": 2}, "crash", file_name)
        lines = self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines),
                                  "the start page")
        start_url = next(l for l in lines if l.startswith("Navigate=")).split("=", 1)[1]
        second = start_url + "?second"
        self.command("navigate " + second)
        self.wait_journal(lambda lines: "DOMContentLoaded=" + second in lines, "the second page")

        def loads(count, what):
            self.wait_journal(lambda lines: lines.count("DOMContentLoaded=" + second) == count, what)

        # A lost or hung page process: the page is loaded again.
        self.command("process-failed render")
        loads(2, "the page reloaded after its process was lost")
        self.command("process-failed unresponsive")
        loads(3, "the page reloaded after its process hung")
        self.assertEqual(self.journal().count("Reload=" + second), 2)
        # A lost browser process: a new control on a new browser process, on the same page.
        self.command("process-failed browser")
        loads(4, "the page back in a new control")
        lines = self.journal()
        self.assertEqual(sum(l.startswith("BrowserProcessStarted") for l in lines), 2, lines)
        self.assertEqual(sum(l.startswith("CreateController") for l in lines), 2, lines)
        restarted = max(i for i, l in enumerate(lines) if l.startswith("BrowserProcessStarted"))
        self.assertIn("Navigate=" + second, lines[restarted:])
        # A fourth failure within the minute: the shell gives up and says so.
        self.command("process-failed render")
        self.error_box(shell, "The browser engine failed again and again")
        self.assertEqual(self.journal().count("DOMContentLoaded=" + second), 4)
        self.assertTrue(shell.running())

        # Leaving: the profile is deleted only once the browser process has let go of it.
        profile = self.wine_appdata() / "Velumbra_Child" / path_hash(file_name) / "EBWebView"
        self.addCleanup(shutil.rmtree, profile.parent, ignore_errors=True)
        self.assertTrue((profile / "lockfile").exists())
        self.wine.post(self.wine.wait(shell.image, "TBase_APP_Form", "crash"), win.WM_CLOSE)
        self.assertEqual(shell.wait_for_exit(), 0)
        lines = self.journal()
        self.assertTrue(any(l.startswith("BrowserProcessExited folder=")
                            and l.endswith(path_hash(file_name) + " normal") for l in lines), lines)
        self.assertFalse(profile.exists(), sorted(str(p) for p in profile.rglob("*")))

    def test_tabs_share_one_environment_through_a_runtime_update_and_a_held_folder_is_named(self):
        self.start({"EX_Title_String": "shared", "EX_TabStyle": True}, "shared")
        lines = self.wait_journal(lambda lines: any(l.startswith("DOMContentLoaded=") for l in lines),
                                  "the first tab's page")
        start_url = next(l for l in lines if l.startswith("Navigate=")).split("=", 1)[1]
        # The runtime is updated while the app runs; the browser process keeps the old one.
        self.install_runtime("121.0.2277.83")
        second = start_url + "?second"
        self.command("new-window " + second)
        lines = self.wait_journal(lambda lines: "DOMContentLoaded=" + second in lines
                                  or any(l.startswith("Environment failed=") for l in lines),
                                  "the new tab")
        self.assertIn("DOMContentLoaded=" + second, lines)
        self.assertEqual(sum(l.startswith("BrowserProcessStarted") for l in lines), 1, lines)
        # Another app started now gets the new runtime, and the shared page folder is held by
        # the first app's browser process of the old one.
        other = self.start({"EX_Title_String": "other", "EX_TabStyle": True, "EX_Language_ID": 2},
                           "other")
        self.wait_journal(lambda lines: any(l.startswith("Environment failed=0x8007139F")
                                            for l in lines), "the refused environment")
        self.error_box(other, "in use by another WebView2 runtime version")
        self.assertTrue(other.running())

    @staticmethod
    def velumbra_processes_with(marker):
        """The ids of our programs whose environment holds `marker`: a program Wine starts for
        another may leave its process group, so they are found by what they inherited. Wine's
        own services, which may inherit it too, are left to the prefix's server."""
        found = []
        for environ in Path("/proc").glob("[0-9]*/environ"):
            try:
                if (marker in environ.read_bytes()
                        and b"velumbra" in (environ.parent / "cmdline").read_bytes()):
                    found.append(int(environ.parent.name))
            except OSError:
                continue
        return found

    def end_processes_with(self, marker):
        for pid in self.velumbra_processes_with(marker):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def test_dev_reloads_a_saved_page_restarts_on_new_options_keeps_the_shell_on_bad_ones(self):
        # Wine reports no change inside a folder that was there before the watch began, so the
        # page edited is at the top of the content folder.
        content = self.work / "content"
        content.mkdir()
        page = content / "index.html"
        # The test engine runs no script: the page says what its script would throw.
        throwing = ('<script data-test-engine-throws="ReferenceError: notDefinedAnywhere is not '
                    'defined">')
        page.write_text("<!doctype html><title>first</title><p>first\n" + throwing +
                        "notDefinedAnywhere();</script>", encoding="utf-8")
        options = self.work / "options.json"
        LinuxDevelopmentTest.write_options(self, options, EX_Title_String="Dev one")
        shell = Path(ARGS.windows_build) / "app" / "velumbra.exe"
        image = "app\\velumbra.exe"
        self.wine_data_folder(shell)
        engine_folder = self.wine_appdata() / "Velumbra_Child" / path_hash(shell.name)
        self.addCleanup(shutil.rmtree, engine_folder, ignore_errors=True)
        log = tempfile.TemporaryFile()
        self.addCleanup(log.close)
        self.addCleanup(self.assert_engine_rules_kept)
        journal = win.windows_path(self.journal_file)
        dev = subprocess.Popen(
            [ARGS.wine, str(Path(ARGS.windows_build) / "tools" / "velumbra-pack.exe"), "dev",
             "--content", win.windows_path(content), "--options", win.windows_path(options)],
            env=dict(self.wine.env, VELUMBRA_TEST_ENGINE_COMMANDS=win.windows_path(self.commands),
                     VELUMBRA_TEST_ENGINE_JOURNAL=journal),
            stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        marker = ("VELUMBRA_TEST_ENGINE_JOURNAL=" + journal).encode()
        self.addCleanup(self.end_processes_with, marker)
        self.addCleanup(_kill, dev)

        def output():
            log.seek(0)
            return log.read().decode("utf-8", "replace").replace("\r\n", "\n")

        def wait_for_output(pattern, what):
            return self.desktop.wait_for(lambda: re.search(pattern, output(), re.M), 90,
                                         f"{what} in the output:\n" + output())

        lines = self.wait_journal(lambda lines: "DocumentTitleChanged=first" in lines,
                                  "the start page")
        start_url = next(l for l in lines if l.startswith("Navigate=")).split("=", 1)[1]
        self.assertRegex(start_url, r"^http://localhost:\d+/Velumbra/\d+/index\.html$")
        self.assertTrue(self.wine.wait(image, "TBase_APP_Form", "Dev one", 90)["visible"])
        # The page's script error, with the page's address and the script's place in it.
        wait_for_output("^velumbra: script error in " + re.escape(start_url) +
                        ": ReferenceError: notDefinedAnywhere is not defined "
                        rf"\({re.escape(start_url)}:2:{len(throwing) + 1}\)$",
                        "the page's script error")

        # A saved page: the control reloads it and gets the new text.
        mark = len(self.journal())
        started = time.monotonic()
        page.write_text("<!doctype html><title>second</title><p>second"
                        '<script data-test-engine-console-error="second page">'
                        'console.error("second page")</script>', encoding="utf-8")
        lines = self.wait_journal(lambda lines: "DocumentTitleChanged=second" in lines[mark:],
                                  "the edited page")[mark:]
        print(f"edited page in the control {(time.monotonic() - started) * 1000:.0f} ms after the "
              "save", file=sys.stderr)
        self.assertEqual(lines[0], "Reload=" + start_url, lines)
        self.assertIn("Fetched=200 " + start_url, lines)
        # The reloaded page's console.error, once: the web view keeps the one receiver it had.
        wait_for_output("^velumbra: console.error in " + re.escape(start_url) + ": second page$",
                        "the reloaded page's console.error")
        self.assertEqual(output().count("console.error in"), 1, output())
        reloaded = self.journal()[mark:]
        self.assertEqual(
            reloaded.count("DevToolsProtocolEvent=Runtime.consoleAPICalled handlers=1"), 1, reloaded)
        self.assertEqual(
            [l for l in self.journal() if l.startswith("DevToolsProtocolEventReceived+=")],
            ["DevToolsProtocolEventReceived+=Runtime.exceptionThrown",
             "DevToolsProtocolEventReceived+=Runtime.consoleAPICalled"])

        # Broken options: one line naming the file and line; the shell keeps running as it was.
        options.write_text('{\n "EX_Title_String": "Dev two",\n "EX_Init_Width": \n}\n',
                           encoding="utf-8")
        problem = wait_for_output(r"^velumbra-pack: .*options\.json: options file is not valid "
                                  r"JSON: parse error at line 4.*$", "the JSON error")
        self.assertNotIn("\n", problem.group(0))
        wait_for_output(r"^velumbra-pack dev: the shell keeps the last good options$",
                        "the shell kept")
        self.assertFalse(any(l.startswith("CreateController") for l in self.journal()[mark:]))
        self.assertTrue(self.wine.wait(image, "TBase_APP_Form", "Dev one", 90)["visible"])

        # Good options: the shell ends and starts again with them, on the same page.
        mark = len(self.journal())
        LinuxDevelopmentTest.write_options(self, options, EX_Title_String="Dev two")
        self.assertTrue(self.wine.wait(image, "TBase_APP_Form", "Dev two", 90)["visible"])
        self.wine.wait_for(image, lambda windows: not any(w["text"] == "Dev one" for w in windows),
                           "the first shell's window to go")
        lines = self.wait_journal(lambda lines: "DocumentTitleChanged=second" in lines[mark:],
                                  "the page in the new shell")[mark:]
        start_url = next(l for l in lines if l.startswith("Navigate=")).split("=", 1)[1]
        wait_for_output(r"^velumbra-pack dev: options changed, the shell started again$",
                        "the restart")

        # A name the folder lacks: the shell prints the 404 with its address in the terminal
        # (the new shell has a run segment of its own).
        missing = start_url.rsplit("/", 1)[0] + "/missing.html"
        self.command("navigate " + missing)
        self.wait_journal(lambda lines: "Fetched=404 " + missing in lines, "the missing page")
        wait_for_output("^velumbra: 404 " + re.escape(missing) + "$", "the 404 with its address")

        # Closing the window ends the shell and the development run.
        self.wine.post(self.wine.wait(image, "TBase_APP_Form", "Dev two", 90), win.WM_CLOSE)
        try:
            self.assertEqual(dev.wait(timeout=60), 0, output())
        except subprocess.TimeoutExpired:
            raise AssertionError("velumbra-pack dev did not end with its window:\n" + output())
        self.desktop.wait_for(lambda: not self.velumbra_processes_with(marker), 30,
                              "the shells and the packer to be gone")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--windows-build")
    parser.add_argument("--windows-product")
    parser.add_argument("--wine", default="/usr/lib/wine/wine64")
    ARGS, rest = parser.parse_known_args()
    suite = unittest.TestSuite()
    loader = unittest.defaultTestLoader
    suite.addTests(loader.loadTestsFromTestCase(OptionsSchemaTest))
    suite.addTests(loader.loadTestsFromTestCase(LinuxPackageTest))
    suite.addTests(loader.loadTestsFromTestCase(LinuxShellTest))
    suite.addTests(loader.loadTestsFromTestCase(LinuxShellWindowsTest))
    suite.addTests(loader.loadTestsFromTestCase(LinuxShellLookTest))
    suite.addTests(loader.loadTestsFromTestCase(LinuxDevelopmentTest))
    suite.addTests(loader.loadTestsFromTestCase(VirtualDesktopTest))
    suite.addTests(loader.loadTestsFromTestCase(UpdateServerTest))
    suite.addTests(loader.loadTestsFromTestCase(LinuxUpdateTest))
    if ARGS.windows_build and ARGS.windows_product:
        suite.addTests(loader.loadTestsFromTestCase(WindowsPackageTest))
        suite.addTests(loader.loadTestsFromTestCase(WindowsShellTest))
        suite.addTests(loader.loadTestsFromTestCase(WindowsShellEngineTest))
        suite.addTests(loader.loadTestsFromTestCase(WindowsUpdateTest))
    if rest:  # names given: run only the tests whose id contains one of them
        suite = unittest.TestSuite(test for test in _flatten(suite)
                                   if any(name in test.id() for name in rest))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
