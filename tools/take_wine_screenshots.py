#!/usr/bin/env python3
"""Takes the Windows shell's screenshots in docs/ under wine64: the x86_64 build packed with
the example app in Chinese and in English, its main window with the runtime's error box, the
tray menu, the About box, the splash and the exit password dialog, and the online update's
what's-new and download windows (a package at 1.0.0.0 finding 1.1.0.0 on a loopback update
server), each on a virtual desktop.

The Wine prefix gets the Chinese font of install-deps (WenQuanYi Micro Hei) linked behind its
own fonts and in place of Segoe UI, which Wine does not have (see wine_windows.link_cjk_font).

usage: tools/take_wine_screenshots.py [--linux-build build/linux]
           [--windows-build build/windows-x64] [--out docs] [--only windows|update]
WINEPREFIX defaults to the build's own prefix, as in tools/run-tests.sh.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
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
UPDATE_NOTES = {"zh": "启动更快\n修复了托盘菜单的问题\n", "en": "Faster start\nThe tray menu is fixed\n"}


class Shooter:
    def __init__(self, linux_build, windows_build, out, work):
        self.linux_build, self.windows_build = linux_build, windows_build
        self.out, self.work = out, work
        self.desktop = VirtualDesktop()
        self.wine = win.WineWindows(self.desktop, WINE,
                                    windows_build / "tests" / "velumbra_window_probe.exe")
        win.link_cjk_font(self.wine)
        self.started = []
        self.update_server = None

    def close(self):
        for shell in self.started:
            shell.end()
        if self.update_server is not None:
            self.update_server.kill()
            self.update_server.wait()
            self.update_server.stdout.close()
        self.desktop.close()

    def packer(self, *args):
        self.desktop.run([str(self.linux_build / "tools" / "velumbra-pack"), *map(str, args)],
                         timeout=120)

    def update_url(self):
        """The loopback update server of the tests, serving work/www; its slow folder sends
        a file in pieces, so the download's window stays up a while."""
        if self.update_server is None:
            (self.work / "www").mkdir()
            self.update_server = subprocess.Popen(
                [sys.executable, str(ROOT / "tests" / "e2e" / "update_server.py"),
                 str(self.work / "www")], stdout=subprocess.PIPE, start_new_session=True)
            self.port = int(self.update_server.stdout.readline())
            self.packer("keygen", "--private", self.work / "vendor-private.pem", "--public",
                        self.work / "vendor-public.pem")
        return f"http://127.0.0.1:{self.port}/slow"

    def start(self, name, options, shell_version=None, file_name="app.exe", pack_only=False):
        document = json.loads((ROOT / "examples" / "options.json").read_text(encoding="utf-8"))
        document.update(COMMON)
        document.update(options)
        folder = self.work / name
        folder.mkdir()
        options_path = folder / "options.json"
        options_path.write_text(json.dumps(document, ensure_ascii=False), encoding="utf-8")
        packaged = folder / file_name
        shell_image = self.windows_build / "app" / "velumbra.exe"
        content = ROOT / "examples" / "app"
        extra = []
        if shell_version:
            versioned = folder / "shell.exe"
            shutil.copyfile(shell_image, versioned)
            self.packer("add-resource", versioned, "--version", shell_version)
            shell_image = versioned
            content = self.padded_content()
            extra = ["--update-key", self.work / "vendor-public.pem"]
        self.packer("pack", "--shell", shell_image, "--content", content, "--options",
                    options_path, "--icon", ROOT / "examples" / "icon.png", "--output", packaged,
                    *extra)
        if pack_only:
            return packaged
        shell = self.wine.start(packaged)
        self.started.append(shell)
        return shell

    def padded_content(self):
        """The example with 16 MB that do not compress: a download of a few seconds."""
        content = self.work / "padded-content"
        if not content.exists():
            shutil.copytree(ROOT / "examples" / "app", content)
            (content / "padding.bin").write_bytes(os.urandom(16 * 1024 * 1024))
        return content

    def shoot_update(self, language, options):
        url = self.update_url() + f"/{language}"
        title = options["EX_Title_String"]
        updating = dict(options, EX_Create_Update=True, EX_Update_URL=url,
                        EX_exeFileName="Demo.exe")
        new = self.start(f"update-new-{language}", updating, "1.1.0.0", "Demo.exe",
                         pack_only=True)
        published = self.work / "www" / "slow" / language
        published.mkdir(parents=True)
        (published / "Demo-1.1.exe").write_bytes(new.read_bytes())
        notes = self.work / f"notes-{language}.txt"
        notes.write_text(UPDATE_NOTES[language], encoding="utf-8")
        self.packer("sign-update", "--key", self.work / "vendor-private.pem", "--exe", new,
                    "--notes", notes, "--url", "Demo-1.1.exe", "--output",
                    published / "NewVersion.txt", "--version", "1.1.0.0", "--display", "1.1.0")
        shell = self.start(f"update-{language}", updating, "1.0.0.0", "Demo.exe")
        self.wine.wait(shell.image, "TBase_APP_Form", title, 90)
        # The what's-new window may come over the runtime's box, which goes after it.
        box = self.wine.wait(shell.image, "#32770", "Demo")
        self.wine.click(win.child(box, "Button"))
        caption = "Tolvaris 发现新版本" if language == "zh" else "Tolvaris New Version Detected"
        dialog = self.wine.wait(shell.image, "VelumbraDialog", caption, 90)
        self.settle()
        self.save([dialog], f"win32-whats-new-{language}")
        self.wine.click(win.child(dialog, "Button"))
        progress = self.wine.wait(shell.image, "VelumbraDialog",
                                  "Tolvaris 更新" if language == "zh" else "Tolvaris Update")
        self.settle()
        self.save([progress], f"win32-update-progress-{language}")
        self.end(shell)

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
    parser.add_argument("--only", choices=["windows", "update"],
                        help="only the shell's windows, or only the online update's")
    args = parser.parse_args()
    os.environ.setdefault("WINEPREFIX", str(Path(args.windows_build).resolve() / "wineprefix"))
    Path(os.environ["WINEPREFIX"]).mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="velumbra-wine-shots-") as work:
        Path(args.out).mkdir(parents=True, exist_ok=True)
        shooter = Shooter(Path(args.linux_build), Path(args.windows_build), Path(args.out),
                          Path(work))
        try:
            for language, options in LANGUAGES.items():
                if args.only != "update":
                    shooter.shoot(language, options)
                if args.only != "windows":
                    shooter.shoot_update(language, options)
        finally:
            shooter.close()


if __name__ == "__main__":
    main()
