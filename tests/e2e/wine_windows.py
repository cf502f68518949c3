"""The Windows shell under wine64 on the virtual desktop: programs started with a fresh
per-installation folder and the window probe (window_probe_win32.cpp) that lists, reads and
drives their windows, since Wine has no accessibility bus.

Every process started here is ended by its id, also when a test fails.
"""
import json
import os
import signal
import subprocess
import tempfile
import time
from pathlib import Path

# Window messages and values the tests send, with the system's numbers.
WM_CLOSE = 0x0010
WM_COMMAND = 0x0111
WM_SYSCOMMAND = 0x0112
WM_HOTKEY = 0x0312
WM_LBUTTONUP = 0x0202
WM_RBUTTONUP = 0x0205
SC_MINIMIZE = 0xF020
WS_MINIMIZE = 0x20000000
WS_THICKFRAME = 0x00040000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000
WS_CAPTION = 0x00C00000
WS_EX_TOPMOST = 0x00000008
WS_EX_TOOLWINDOW = 0x00000080
WS_EX_APPWINDOW = 0x00040000
TRAY_CALLBACK = 0x8000 + 1   # kTrayCallbackMessage
TRAY_COMMAND_BASE = 100      # kTrayCommandBase + position in the tray menu
ABOUT_COMMAND = 2024


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


# The Chinese font of tools/install-deps.sh (fonts-wqy-microhei), which Wine finds among the
# system's fonts through fontconfig.
CJK_FONT_FILE = "wqy-microhei.ttc"
CJK_FONT_FACE = "WenQuanYi Micro Hei"
# Wine's own faces behind which the Chinese font is linked for the glyphs they lack: message
# boxes, menus and captions use Tahoma, dialogs MS Shell Dlg.
LINKED_FACES = ["Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif"]
# Faces the shell names that Wine does not have: the Chinese font stands in for them whole.
REPLACED_FACES = ["Segoe UI", "微软雅黑", "Microsoft YaHei"]


def _reg_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def link_cjk_font(wine):
    """Makes Chinese texts show real glyphs in the prefix's windows. The keys go in through a
    registry file in UTF-16, so the Chinese face names need no particular locale."""
    link = ",".join(f"{byte:02x}" for byte in
                    f"{CJK_FONT_FILE},{CJK_FONT_FACE}\0\0".encode("utf-16-le"))
    lines = ["Windows Registry Editor Version 5.00", "",
             r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]"]
    lines += [f"{_reg_string(face)}=hex(7):{link}" for face in LINKED_FACES]
    lines += ["", r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
    lines += [f"{_reg_string(face)}={_reg_string(CJK_FONT_FACE)}" for face in REPLACED_FACES]
    with tempfile.NamedTemporaryFile("wb", suffix=".reg", delete=False) as file:
        file.write(("\r\n".join(lines) + "\r\n").encode("utf-16"))
    try:
        wine.regedit(file.name)
    finally:
        os.unlink(file.name)


class WineWindows:
    """wine64 with the desktop's display; the probe run through it."""

    def __init__(self, desktop, wine, probe):
        self.wine = wine
        self.probe_exe = str(probe)
        self.env = dict(desktop.env, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")

    def probe(self, *args, timeout=120):
        """Runs the probe; its output goes through a file, because Wine's helper processes
        that the probe may start inherit its output and would hold a pipe open."""
        with tempfile.TemporaryFile() as output:
            process = subprocess.Popen([self.wine, self.probe_exe, *[str(a) for a in args]],
                                       env=self.env, stdout=output, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
            try:
                code = process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                raise AssertionError(f"the window probe did not end within {timeout} s: {args}")
            output.seek(0)
            lines = output.read().decode("utf-8").splitlines()
        return code, [json.loads(line) for line in lines if line.startswith("{")]

    def windows(self, image):
        return self.probe("list", image)[1]

    def wait(self, image, window_class, title="*", timeout=60, hidden=False):
        args = ["wait", image, window_class, title, int(timeout * 1000)] + (["hidden"] if hidden else [])
        started = time.monotonic()
        code, found = self.probe(*args, timeout=timeout + 60)
        if code != 0 or not found:
            raise AssertionError(f"no window {window_class!r} {title!r} of {image} within {timeout} s"
                                 f" (the probe ended with {code:#x} after"
                                 f" {time.monotonic() - started:.1f} s): {self.windows(image)}")
        return found[0]

    def wait_for(self, image, condition, what, timeout=60):
        """Lists the program's windows until `condition` holds for the list."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition(self.windows(image)):
                return
        raise AssertionError(f"timed out waiting for {what}: {self.windows(image)}")

    def wait_gone(self, window, timeout=60):
        code, _ = self.probe("gone", window["hwnd"], int(timeout * 1000), timeout=timeout + 60)
        if code != 0:
            raise AssertionError(f"window {window['class']!r} {window['text']!r} still there")

    def message_windows(self, image):
        return self.probe("messagewindows", image)[1]

    def global_atom(self, name):
        code, found = self.probe("atom", name)
        if code != 0 or not found:
            raise AssertionError(f"no global atom {name!r}")
        return found[0]["atom"]

    def click(self, control):
        self.probe("click", control["hwnd"])

    def set_text(self, control, text):
        self.probe("settext", control["hwnd"], text)

    def post(self, window, message, wparam=0, lparam=0):
        code, _ = self.probe("post", window["hwnd"], message, wparam, lparam)
        if code != 0:
            raise AssertionError(f"posting {message:#x} to {window['class']} failed")

    def start(self, executable, extra_env=None):
        return WineProcess(self, executable, extra_env)

    def regedit(self, reg_file):
        """Imports a registry file into the prefix."""
        result = subprocess.run([self.wine, "regedit", "/S", windows_path(reg_file)], env=self.env,
                                capture_output=True, timeout=120, start_new_session=True)
        if result.returncode != 0:
            raise AssertionError(f"regedit {reg_file} failed: {result.stderr!r}")


def child(window, window_class, text=None):
    """The first control of that class (and text, when given) in a listed window."""
    for control in window["children"]:
        if control["class"].lower() == window_class.lower() and (text is None or control["text"] == text):
            return control
    raise AssertionError(f"no {window_class} {text!r} in {window['text']!r}: {window['children']}")


def texts(window):
    return [control["text"] for control in window["children"]]


class WineProcess:
    """A packaged shell started under wine64; its probe image name is its folder and file."""

    def __init__(self, wine, executable, extra_env=None):
        executable = Path(executable)
        self.image = executable.parent.name + "\\" + executable.name
        self.process = subprocess.Popen([wine.wine, str(executable)], env=dict(wine.env, **(extra_env or {})),
                                        start_new_session=True, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def wait_for_exit(self, timeout=60):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the shell (pid {self.process.pid}) did not end within {timeout} s")

    def running(self):
        return self.process.poll() is None

    def end(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait()
