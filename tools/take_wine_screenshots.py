#!/usr/bin/env python3
"""Takes the Windows shell's screenshots in docs/ under wine64: the x86_64 build packed with
the example app in Chinese and in English, its main window with the runtime's error box, the
tray menu, the About box, the splash and the exit password dialog, each on a virtual desktop.

The Wine prefix gets the Chinese font of install-deps (WenQuanYi Micro Hei) linked behind its
own fonts and in place of Segoe UI, which Wine does not have (see wine_windows.link_cjk_font).

usage: tools/take_wine_screenshots.py [--linux-build build/linux]
           [--windows-build build/windows-x64] [--out docs]
WINEPREFIX defaults to the build's own prefix, as in tools/run-tests.sh.
"""
import argparse
import base64
import json
import os
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from desktop import VirtualDesktop  # noqa: E402
import wine_windows as win  # noqa: E402

WINE = "/usr/lib/wine/wine64"
LANGUAGES = {"zh": {"EX_Language_ID": 1, "EX_Title_String": "Velumbra 示例",
                    "EX_SoftName": "Velumbra 示例", "EX_Company": "示例公司"},
             "en": {"EX_Language_ID": 2, "EX_Title_String": "Velumbra example",
                    "EX_SoftName": "Velumbra example", "EX_Company": "Example Company"}}
COMMON = {"EX_Init_Width": 900, "EX_init_Height": 600, "EX_Init_Pos_Center": True,
          "EX_Version": "1.0.0"}
RUNTIME_MISSING = "WebView2 Runtime 111.0.1661.44 or higher is required"


class Shooter:
    def __init__(self, linux_build, windows_build, out, work):
        self.linux_build, self.windows_build = linux_build, windows_build
        self.out, self.work = out, work
        self.desktop = VirtualDesktop()
        self.wine = win.WineWindows(self.desktop, WINE,
                                    windows_build / "tests" / "velumbra_window_probe.exe")
        win.link_cjk_font(self.wine)
        self.started = []

    def close(self):
        for shell in self.started:
            shell.end()
        self.desktop.close()

    def start(self, name, options):
        document = json.loads((ROOT / "examples" / "options.json").read_text(encoding="utf-8"))
        document.update(COMMON)
        document.update(options)
        folder = self.work / name
        folder.mkdir()
        options_path = folder / "options.json"
        options_path.write_text(json.dumps(document, ensure_ascii=False), encoding="utf-8")
        packaged = folder / "app.exe"
        self.desktop.run([str(self.linux_build / "tools" / "velumbra-pack"), "pack", "--shell",
                          str(self.windows_build / "app" / "velumbra.exe"), "--content",
                          str(ROOT / "examples" / "app"), "--options", str(options_path),
                          "--output", str(packaged)], timeout=120)
        shell = self.wine.start(packaged)
        self.started.append(shell)
        return shell

    def end(self, shell):
        shell.end()
        self.started.remove(shell)

    def save(self, windows, name):
        """One picture around the windows' rectangles (a window with its box or menu)."""
        rects = [w["rect"] for w in windows]
        left = max(0, min(r[0] for r in rects))
        top = max(0, min(r[1] for r in rects))
        right = min(VirtualDesktop.WIDTH, max(r[0] + r[2] for r in rects))
        bottom = min(VirtualDesktop.HEIGHT, max(r[1] + r[3] for r in rects))
        path = self.out / f"{name}.png"
        self.desktop.run(["import", "-window", "root", "-crop",
                          f"{right - left}x{bottom - top}+{left}+{top}", "+repage", str(path)])
        print(f"wrote {path}")

    def splash_picture(self):
        """A gradient with the example's logo, smaller than the splash, so the stretch shows."""
        path = self.work / "splash.png"
        self.desktop.run(["convert", "-size", "320x180", "gradient:#2f6fb3-#e8f2fb",
                          str(ROOT / "examples" / "app" / "img" / "logo.png"), "-gravity", "center",
                          "-composite", str(path)])
        return path.read_bytes()

    def settle(self):
        """Two listings in a row: the probe's own round trips let the shell paint."""
        for _ in range(2):
            self.wine.windows("app.exe")

    def shoot(self, language, options):
        title = options["EX_Title_String"]
        shell = self.start(f"main-{language}", dict(options, EX_Minimize_to_Tray_on_Close=True))
        window = self.wine.wait(shell.image, "TBase_APP_Form", title, 90)
        box = self.wine.wait(shell.image, "#32770", "app")
        assert any(RUNTIME_MISSING in text for text in win.texts(box)), win.texts(box)
        self.settle()
        self.save([window, box], f"win32-main-window-{language}")
        self.wine.click(win.child(box, "Button"))
        self.wine.wait_gone(box)

        tray = self.wine.wait(shell.image, "VelumbraTrayWindow", hidden=True)
        self.wine.post(tray, win.TRAY_CALLBACK, 0, win.WM_RBUTTONUP)
        menu = self.wine.wait(shell.image, "#32768")
        self.settle()
        self.save([menu], f"win32-tray-menu-{language}")
        # A click beside the menu ends it, as on Windows.
        self.desktop.run(["xdotool", "mousemove", "5", str(VirtualDesktop.HEIGHT - 5), "click", "1"])
        self.wine.wait_gone(menu)

        self.wine.post(tray, win.WM_COMMAND, win.TRAY_COMMAND_BASE + 2)  # About
        about = self.wine.wait(shell.image, "VelumbraDialog")
        self.settle()
        self.save([about], f"win32-about-box-{language}")
        self.end(shell)

        shell = self.start(f"exit-{language}", dict(options, EX_Confirm_on_Exit=True,
                                                     EX_ExitPassword="secret"))
        window = self.wine.wait(shell.image, "TBase_APP_Form", title, 90)
        box = self.wine.wait(shell.image, "#32770", "app")
        self.wine.click(win.child(box, "Button"))
        self.wine.wait_gone(box)
        self.wine.post(window, win.WM_CLOSE)
        dialog = self.wine.wait(shell.image, "VelumbraDialog", "退出")
        self.wine.set_text(win.child(dialog, "Edit"), "secret")
        dialog = self.wine.wait(shell.image, "VelumbraDialog", "退出")
        self.settle()
        self.save([dialog], f"win32-exit-password-{language}")
        self.end(shell)

        # A tab page's failed start has a box of its own, and the show goes on to the splash.
        shell = self.start(f"splash-{language}", dict(
            options, EX_TabStyle=True, EX_Include_SplashForm=True, EX_SplashDelay=60,
            EX_SplashScale=40, EX_Splash_Title="Velumbra", EX_Splash_Detail=options["EX_SoftName"],
            EX_Splash_Image=base64.b64encode(self.splash_picture()).decode("ascii")))
        box = self.wine.wait(shell.image, "#32770", "出错啦", 90)
        self.wine.click(win.child(box, "Button"))
        splash = self.wine.wait(shell.image, "TForm_Preview_Splash", "Velumbra")
        self.settle()
        self.save([splash], f"win32-splash-{language}")
        self.end(shell)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux-build", default=str(ROOT / "build" / "linux"))
    parser.add_argument("--windows-build", default=str(ROOT / "build" / "windows-x64"))
    parser.add_argument("--out", default=str(ROOT / "docs"))
    args = parser.parse_args()
    os.environ.setdefault("WINEPREFIX", str(Path(args.windows_build).resolve() / "wineprefix"))
    Path(os.environ["WINEPREFIX"]).mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="velumbra-wine-shots-") as work:
        Path(args.out).mkdir(parents=True, exist_ok=True)
        shooter = Shooter(Path(args.linux_build), Path(args.windows_build), Path(args.out),
                          Path(work))
        try:
            for language, options in LANGUAGES.items():
                shooter.shoot(language, options)
        finally:
            shooter.close()


if __name__ == "__main__":
    main()
