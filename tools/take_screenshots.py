#!/usr/bin/env python3
"""Takes the screenshots in docs/ from the built Linux shell: the example app packed in
Chinese and in English, its window, header menu, context menu, splash, About box, exit
password and clear-data dialogs, the online update's what's-new and progress windows, each on
a virtual desktop.

usage: tools/take_screenshots.py [--linux-build build/linux] [--out docs] [--only update]
"""
import argparse
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from desktop import Accessibility, ShellProcess, VirtualDesktop, _kill  # noqa: E402

LANGUAGES = {"zh": {"EX_Language_ID": 1, "EX_Title_String": "Velumbra 示例",
                    "EX_SoftName": "Velumbra 示例"},
             "en": {"EX_Language_ID": 2, "EX_Title_String": "Velumbra example",
                    "EX_SoftName": "Velumbra example"}}


class Shooter:
    def __init__(self, build, out, work):
        self.build, self.out, self.work = build, out, work
        self.desktop = VirtualDesktop()
        self.a11y = Accessibility(self.desktop)

    def close(self):
        self.desktop.close()

    def pack(self, name, options):
        document = json.loads((ROOT / "examples" / "options.json").read_text(encoding="utf-8"))
        document.update(options)
        options_path = self.work / f"{name}.json"
        options_path.write_text(json.dumps(document, ensure_ascii=False), encoding="utf-8")
        packaged = self.work / name
        self.desktop.run([str(self.build / "tools" / "velumbra-pack"), "pack", "--shell",
                          str(self.build / "app" / "velumbra"), "--content",
                          str(self.build / "examples" / "app"), "--options", str(options_path),
                          "--icon", str(ROOT / "examples" / "icon.png"),
                          "--output", str(packaged)], timeout=120)
        return packaged

    def start(self, name, options):
        shell = ShellProcess(self.desktop, self.pack(name, options), self.work / f"{name}-data")
        return shell

    def save(self, window, name):
        path = self.out / f"{name}.png"
        left, top, width, height = self.desktop.window_frame(window)
        self.desktop.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}",
                          "+repage", str(path)])
        print(f"wrote {path}")

    def save_area(self, windows, name):
        """One picture around several windows (a window and its open menu)."""
        frames = [self.desktop.window_frame(w) for w in windows]
        left = min(f[0] for f in frames)
        top = min(f[1] for f in frames)
        right = max(f[0] + f[2] for f in frames)
        bottom = max(f[1] + f[3] for f in frames)
        path = self.out / f"{name}.png"
        self.desktop.run(["import", "-window", "root", "-crop",
                          f"{right - left}x{bottom - top}+{left}+{top}", "+repage", str(path)])
        print(f"wrote {path}")

    def wait_painted(self, window):
        """The page area shows more than a blank page's few colours."""
        def painted():
            pixels = self.desktop.capture(self.desktop.window_frame(window))
            return len(set(pixels)) > 64
        self.desktop.wait_for(painted, 120, "the page to be painted")

    def shoot(self, language, options):
        title = options["EX_Title_String"]
        shell = self.start(f"main-{language}", options)
        try:
            window = shell.wait_until_loaded(title)
            self.desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
            self.wait_painted(window)
            self.save(window, f"main-window-{language}")

            known = self.desktop.visible_windows_of(shell.pid)
            self.desktop.run(["xdotool", "mousemove", "--window", str(window), "22", "22",
                              "click", "1"])
            menu = self.desktop.new_menu_of(shell.pid, known)
            self.desktop.wait_for(lambda: self.desktop.is_viewable(menu), 30, "the menu")
            self.save_area([window, menu], f"header-menu-{language}")
            self.desktop.run(["xdotool", "key", "Escape"])
            self.desktop.wait_for(lambda: not self.desktop.is_viewable(menu), 30, "the menu")

            known = self.desktop.visible_windows_of(shell.pid)
            self.desktop.run(["xdotool", "mousemove", "--window", str(window), "560", "420",
                              "click", "3"])
            menu = self.desktop.new_menu_of(shell.pid, known)
            self.save_area([window, menu], f"context-menu-{language}")
            self.desktop.run(["xdotool", "key", "Escape"])
            self.desktop.wait_for(lambda: not self.desktop.is_viewable(menu), 30, "the menu")

            about_caption = "关于" if language == "zh" else "About"
            self.a11y.activate(shell.pid, title, f"{about_caption} {options['EX_SoftName']}")
            about = self.desktop.wait_for_named_window(shell.pid, about_caption)
            self.a11y.wait_for_texts(shell.pid, about_caption)
            self.save(about, f"about-box-{language}")
            self.a11y.activate(shell.pid, about_caption, "关 闭")
            self.a11y.wait_for_window_gone(shell.pid, about_caption)

            self.desktop.run(["xdotool", "key", "F4"])
            clear = self.desktop.wait_for_named_window(shell.pid, "清理系统缓存数据")
            self.a11y.wait_for_texts(shell.pid, "清理系统缓存数据")
            self.save(clear, f"clear-data-{language}")
        finally:
            shell.close()

        shell = self.start(f"exit-{language}", dict(options, EX_Confirm_on_Exit=True,
                                                     EX_ExitPassword="secret"))
        try:
            window = shell.wait_until_loaded(title)
            self.desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
            self.desktop.run(["xdotool", "key", "alt+F4"])
            dialog = self.desktop.wait_for_named_window(shell.pid, "退出")
            self.a11y.wait_for_texts(shell.pid, "退出")
            self.desktop.run(["xdotool", "type", "--delay", "20", "secret"])
            self.save(dialog, f"exit-password-{language}")
        finally:
            shell.close()

        shell = self.start(f"splash-{language}", dict(options, EX_Include_SplashForm=True,
                                                       EX_SplashDelay=60,
                                                       EX_Splash_Title="Velumbra",
                                                       EX_Splash_Detail=options["EX_SoftName"]))
        try:
            splash = self.desktop.wait_for_named_window(shell.pid, "Velumbra")
            self.desktop.wait_for(lambda: self.desktop.window_frame(splash)[2:] == (640, 400), 60,
                                  "the splash's size")
            self.save(splash, f"splash-{language}")
        finally:
            shell.close()

    def packer(self, *words):
        self.desktop.run([str(self.build / "tools" / "velumbra-pack"), *map(str, words)],
                         timeout=120)

    def shoot_update(self, language, options):
        """A package at 1.0.0.0 that finds 1.1.0.0 on a slow loopback server."""
        work = self.work / f"update-{language}"
        work.mkdir()
        self.packer("keygen", "--private", work / "private.pem", "--public", work / "public.pem")
        server = subprocess.Popen(["/usr/bin/python3", str(ROOT / "tests" / "e2e" /
                                                          "update_server.py"), str(work / "www")],
                                  stdout=subprocess.PIPE, start_new_session=True)
        try:
            url = f"http://127.0.0.1:{int(server.stdout.readline())}/slow/app"
            packages = {}
            for version in ("1.0.0.0", "1.1.0.0"):
                shell = work / f"shell-{version}"
                shutil.copyfile(self.build / "app" / "velumbra", shell)
                shell.chmod(0o755)
                self.packer("add-resource", shell, "--version", version)
                document = json.loads((ROOT / "examples" / "options.json").read_text("utf-8"))
                document.update(options, EX_Create_Update=True, EX_Update_URL=url,
                                EX_exeFileName="Demo")
                (work / "options.json").write_text(json.dumps(document, ensure_ascii=False),
                                                   encoding="utf-8")
                packages[version] = work / version / "Demo"
                packages[version].parent.mkdir()
                self.packer("pack", "--shell", shell, "--content", self.build / "examples" / "app",
                            "--options", work / "options.json", "--output", packages[version],
                            "--update-key", work / "public.pem")
            (work / "www" / "slow" / "app").mkdir(parents=True)
            shutil.copyfile(packages["1.1.0.0"], work / "www" / "slow" / "app" / "Demo-1.1.0")
            notes = ("启动更快\n新的关于窗口\n修正了托盘菜单\n" if language == "zh" else
                     "Faster start\nA new About box\nThe tray menu's fix\n")
            (work / "notes.txt").write_text(notes, encoding="utf-8")
            self.packer("sign-update", "--key", work / "private.pem", "--exe",
                        packages["1.1.0.0"], "--notes", work / "notes.txt", "--url",
                        "Demo-1.1.0", "--output", work / "www" / "slow" / "app" /
                        "NewVersion.txt", "--display", "1.1.0")
            shell = ShellProcess(self.desktop, packages["1.0.0.0"], work / "data")
            try:
                caption = ("Tolvaris New Version Detected" if language == "en" else
                           "Tolvaris 发现新版本")
                dialog = self.desktop.wait_for_named_window(shell.pid, caption)
                self.a11y.wait_for_texts(shell.pid, caption)
                self.save(dialog, f"whats-new-{language}")
                self.a11y.activate(shell.pid, caption, "Start Update" if language == "en"
                                   else "开始更新")
                progress_caption = "Tolvaris Update" if language == "en" else "Tolvaris 更新"
                progress = self.desktop.wait_for_named_window(shell.pid, progress_caption)
                self.desktop.wait_for(
                    lambda: any("MB /" in text for text in
                                self.a11y.texts(shell.pid, progress_caption) or []),
                    60, "the download's first bytes")
                self.save(progress, f"update-progress-{language}")
            finally:
                shell.close()
                subprocess.run(["pkill", "-KILL", "-g", str(shell.pid)], check=False)
        finally:
            _kill(server)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux-build", default=str(ROOT / "build" / "linux"))
    parser.add_argument("--out", default=str(ROOT / "docs"))
    parser.add_argument("--only", choices=["update"])
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="velumbra-shots-") as work:
        Path(args.out).mkdir(parents=True, exist_ok=True)
        shooter = Shooter(Path(args.linux_build), Path(args.out), Path(work))
        try:
            for language, options in LANGUAGES.items():
                if args.only is None:
                    shooter.shoot(language, options)
                shooter.shoot_update(language, options)
        finally:
            shooter.close()


if __name__ == "__main__":
    main()
