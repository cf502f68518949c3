#!/usr/bin/env python3
"""End-to-end tests of real packaged executables.

Every test packs the example app (or a variant) with velumbra-pack, starts the packaged
program with a fresh data folder ("APPDATA" set to a temporary folder) and looks at what it
did. Processes are started through run_process(), which ends them by id on time-out.
"""
import argparse
import datetime
import getpass
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from desktop import Accessibility, ReportServer, ShellProcess, VirtualDesktop  # noqa: E402
from status_notifier_host import StatusNotifierHost  # noqa: E402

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


def payload_of(packaged: Path) -> bytes:
    """The appended payload, read through the footer's offset and size."""
    data = packaged.read_bytes()
    offset, size = struct.unpack_from("<qq", data, len(data) - 44 + 16)
    assert offset + size + 44 == len(data)
    return data[offset:offset + size]


class PackagedAppTest(unittest.TestCase):
    """Shared helpers: a temporary folder per test and the packer."""

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="velumbra-e2e-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def packer(self):
        return str(Path(ARGS.linux_build) / "tools" / "velumbra-pack")

    def pack(self, shell, options=None, content=EXAMPLE_CONTENT, name="app"):
        options_path = self.work / f"{name.replace('/', '-')}-options.json"
        document = json.loads(EXAMPLE_OPTIONS.read_text(encoding="utf-8"))
        document.update(options or {})
        options_path.write_text(json.dumps(document, ensure_ascii=False), encoding="utf-8")
        output = self.work / name
        output.parent.mkdir(parents=True, exist_ok=True)
        run_process([self.packer(), "pack", "--shell", str(shell), "--content", str(content),
                     "--options", str(options_path), "--output", str(output)])
        return output

    def inspect(self, packaged):
        return run_process([self.packer(), "inspect", str(packaged)]).stdout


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

    def launch(self, packaged, appdata=None):
        shell = ShellProcess(self.desktop, packaged, appdata or self.work / "appdata")
        self.addCleanup(shell.end)
        return shell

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
        self.launch(packaged, appdata).wait_until_loaded()
        self.assertEqual([p.name for p in archives[0].parent.iterdir()], ["UI.zip"])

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
        cases = [
            ("missing folder", self.shell(), self.work / "nowhere", EXAMPLE_OPTIONS, "content folder not found"),
            ("invalid json", self.shell(), EXAMPLE_CONTENT, bad_json, "not valid JSON"),
            ("not an object", self.shell(), EXAMPLE_CONTENT, not_object, "JSON object"),
            ("too large", self.shell(), EXAMPLE_CONTENT, huge, "too large"),
            ("not an executable", text_file, EXAMPLE_CONTENT, EXAMPLE_OPTIONS, "not a Windows or Linux executable"),
        ]
        for name, shell, content, options, message in cases:
            with self.subTest(name):
                output = self.work / "out"
                result = run_process([self.packer(), "pack", "--shell", str(shell), "--content", str(content),
                                      "--options", str(options), "--output", str(output)], check=False)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertFalse(output.exists())


class LinuxShellTest(DesktopTest):
    """The desktop shell: window, browser, tabs, keys, host object, single instance, autostart."""

    def test_start_page_comes_from_the_local_server_with_the_window_options(self):
        content = self.content({"index.html": "<title>index.html</title><script>"
                                "document.addEventListener('DOMContentLoaded', () => "
                                "report('href', location.href));</script>"})
        packaged = self.pack(self.shell(), {"EX_Title_String": "Window caption test",
                                            "EX_Init_Width": 900, "EX_init_Height": 640,
                                            "EX_Init_Pos_Center": False}, content=content)
        shell = self.launch(packaged)
        href = self.reports.next_report("href")
        self.assertRegex(href, r"^http://localhost:\d+/Velumbra/\d{18,19}/index\.html$")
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


class LinuxShellWindowsTest(DesktopTest):
    """Tray and exit, hotkey, splash, clearing data, About box."""

    def launch_loaded(self, options, content=EXAMPLE_CONTENT, title="Velumbra example"):
        shell = self.launch(self.pack(self.shell(), dict({"EX_Title_String": title}, **options),
                                      content=content))
        shell.wait_until_loaded(title)
        return shell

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

    def test_about_box_shows_version_build_time_name_and_company(self):
        shell = self.launch_loaded({"EX_AboutDialog": True, "EX_Language_ID": 2, "EX_Version": "1.2.3",
                                    "EX_SoftName": "About test", "EX_Company": "Example Co",
                                    "EX_BuildTime": 46000.5})
        self.a11y.activate(shell.pid, "Velumbra example", "About About test")
        texts = self.a11y.wait_for_texts(shell.pid, "About")
        build_time = (datetime.datetime(1899, 12, 30) + datetime.timedelta(days=46000.5))
        for expected in ("1.2.3 ( win32 )", build_time.strftime("%Y-%m-%d %H:%M:%S"),
                         "About test", "Example Co"):
            self.assertIn(expected, texts)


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

    def test_running_shell_finds_its_options_and_payload(self):
        shell = Path(ARGS.windows_build) / "app" / "velumbra.exe"
        for url_mode in [False, True]:
            with self.subTest(url_mode=url_mode):
                packaged = self.pack(shell, {"EX_is_URL": url_mode}, name=f"run{int(url_mode)}/app.exe")
                data_folder = self.wine_data_folder(packaged)
                run_process([ARGS.wine, str(packaged)], timeout=180)
                archive = data_folder / "temp" / "UI.zip"
                if url_mode:
                    self.assertFalse(archive.exists())
                else:
                    self.assertTrue(archive.exists(), data_folder)
                    self.assertEqual(archive.read_bytes(), payload_of(packaged))

    def test_loader_library_is_written_into_the_engine_folder_once(self):
        # The engine folder is named after the executable's file name alone, so this run
        # gets a name no other run uses.
        name = f"engine-{os.getpid()}-{time.monotonic_ns()}.exe"
        packaged = self.pack(Path(ARGS.windows_build) / "app" / "velumbra.exe", name=f"loader/{name}")
        self.wine_data_folder(packaged)
        engine_folder = self.wine_appdata() / "Velumbra_Child" / path_hash(name)
        self.addCleanup(shutil.rmtree, engine_folder, ignore_errors=True)
        loader = engine_folder / "WebView2Loader32.dll"
        built = Path(ARGS.windows_build) / "webview2_loader" / "WebView2Loader.dll"

        run_process([ARGS.wine, str(packaged)], timeout=180)
        self.assertEqual(loader.read_bytes(), built.read_bytes())

        # A loader already there (a vendor's own) is kept on the next run.
        loader.write_bytes(b"vendor loader")
        run_process([ARGS.wine, str(packaged)], timeout=180)
        self.assertEqual(loader.read_bytes(), b"vendor loader")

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


def _flatten(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from _flatten(item)
        else:
            yield item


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
    suite.addTests(loader.loadTestsFromTestCase(LinuxPackageTest))
    suite.addTests(loader.loadTestsFromTestCase(LinuxShellTest))
    suite.addTests(loader.loadTestsFromTestCase(LinuxShellWindowsTest))
    if ARGS.windows_build and ARGS.windows_product:
        suite.addTests(loader.loadTestsFromTestCase(WindowsPackageTest))
    if rest:  # names given: run only the tests whose id contains one of them
        suite = unittest.TestSuite(test for test in _flatten(suite)
                                   if any(name in test.id() for name in rest))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
