#!/usr/bin/env python3
"""End-to-end tests of the Linux tray icon on its own: velumbra_tray_check shows a GtkTrayIcon
on a virtual desktop whose session bus has a StatusNotifier host, which reads and drives the
icon as a desktop panel does.

Usage: tray_icon_test.py --linux-build build/linux [test names]
"""
import argparse
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from desktop import EVENT_LIMIT, VirtualDesktop, _kill  # noqa: E402
from status_notifier_host import StatusNotifierHost  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
ARGS = None  # filled in main()

CHINESE_MENU = ["显示主界面  ", "关于", "退出"]
ENGLISH_MENU = ["Display Main Form", "About", "Exit"]


class TrayCheckProgram:
    """velumbra_tray_check, its output lines read as they come; ended by id at the end."""

    def __init__(self, env, application_id, language_id):
        program = Path(ARGS.linux_build) / "tests" / "velumbra_tray_check"
        self.process = subprocess.Popen([str(program), application_id, str(language_id)],
                                        env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, encoding="utf-8", start_new_session=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)

    def next_line(self, timeout=EVENT_LIMIT):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"velumbra_tray_check said nothing for {timeout} s")
        if line is None:
            raise AssertionError("velumbra_tray_check ended")
        return line

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def end(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            _kill(self.process)
        self.process.stdout.close()


class TrayIconTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = VirtualDesktop()
        try:
            cls.host = StatusNotifierHost(cls.desktop.bus_address, start_timeout=EVENT_LIMIT)
        except Exception:
            cls.desktop.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.host.close()
        cls.desktop.close()

    def setUp(self):
        self.runtime = Path(tempfile.mkdtemp(prefix="velumbra-tray-"))
        self.addCleanup(shutil.rmtree, self.runtime, ignore_errors=True)

    def start(self, language_id=1, application_id="velumbra-tray-check"):
        """The program with its item registered; it starts visible."""
        env = dict(self.desktop.env, XDG_RUNTIME_DIR=str(self.runtime))
        program = TrayCheckProgram(env, application_id, language_id)
        self.addCleanup(program.end)
        self.assertEqual(program.next_line(), "visible 1")
        program.item = self.host.wait_for_item(EVENT_LIMIT, pid=program.process.pid)
        return program

    def test_menu_in_the_configured_language(self):
        # Language 2 is English; every other value, unknown ones included, is Chinese.
        for language_id, labels in [(1, CHINESE_MENU), (2, ENGLISH_MENU), (0, CHINESE_MENU),
                                    (3, CHINESE_MENU)]:
            with self.subTest(language_id=language_id):
                program = self.start(language_id)
                items = self.host.menu_items()
                self.assertEqual([item["type"] for item in items],
                                 ["standard", "separator", "standard", "standard"])
                self.assertEqual(self.host.menu_labels(), labels)
                self.assertTrue(all(item["enabled"] and item["visible"] for item in items))
                program.end()
                self.host.wait_for_item_gone()

    def test_menu_items_and_icon_activation_reach_the_program(self):
        program = self.start(2)
        for label, command in [("About", "About"), ("Display Main Form", "Show"),
                               ("Exit", "Exit")]:
            with self.subTest(label=label):
                self.host.click(label)
                self.assertEqual(program.next_line(), f"command {command}")
        # The indicator protocol has no plain click; the middle click stands for it.
        self.host.secondary_activate()
        self.assertEqual(program.next_line(), "command Show")

    def test_visibility_is_the_item_status(self):
        program = self.start()
        self.assertEqual(self.host.item_status(), "Active")
        for request, answer, status in [("hide", "visible 0", "Passive"),
                                        ("hide", "visible 0", "Passive"),
                                        ("show", "visible 1", "Active")]:
            with self.subTest(request=request):
                program.send(request)
                self.assertEqual(program.next_line(), answer)
                self.host.wait_for_status(status)
                self.assertEqual(self.host.item_status(), status)

    def test_icon_is_the_application_icon_in_the_runtime_folder(self):
        self.start()
        theme_path = Path(self.host.item_property("IconThemePath"))
        icon = theme_path / (self.host.item_property("IconName") + ".png")
        self.assertTrue(theme_path.is_relative_to(self.runtime), theme_path)
        self.assertEqual(icon.read_bytes(), (ROOT / "resources" / "app-icon.png").read_bytes())

    def test_item_leaves_with_the_program(self):
        program = self.start()
        program.send("quit")
        self.assertEqual(program.process.wait(timeout=30), 0)
        self.host.wait_for_item_gone()
        self.assertNotIn(program.item, self.host.items())


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux-build", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
