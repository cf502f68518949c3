#!/usr/bin/env python3
"""Runs the packed example app on a virtual display (Xvfb with a window manager), waits for
its start page to load, saves a screenshot and ends it.

usage: tools/run_example_headless.py APP SCREENSHOT
"""
import os
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from desktop import ShellProcess, VirtualDesktop  # noqa: E402


def main():
    app, screenshot = Path(sys.argv[1]), Path(sys.argv[2])
    appdata = Path(os.environ.get("APPDATA") or tempfile.mkdtemp(prefix="velumbra-appdata-"))
    desktop = VirtualDesktop()
    shell = None
    try:
        shell = ShellProcess(desktop, app.resolve(), appdata)
        window = shell.wait_until_loaded()
        print(f"window {window:#x} \"{desktop.window_name(window)}\": start page loaded")
        # DOMContentLoaded comes before the first paint: wait until the page area below the
        # title bar shows more than a blank page's one or two colours.
        def painted():
            desktop.run(["import", "-window", str(window), str(screenshot)])
            colours = desktop.run(["convert", str(screenshot), "-gravity", "south", "-crop",
                                   "100%x80%+0+0", "+repage", "-format", "%k", "info:"])
            return int(colours) > 8
        desktop.wait_for(painted, 30, "the page to be painted")
        print(f"screenshot: {screenshot}")
    finally:
        if shell is not None:
            shell.end()
        desktop.close()


if __name__ == "__main__":
    main()
