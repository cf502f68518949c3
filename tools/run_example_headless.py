#!/usr/bin/env python3
"""Runs the packed example app on a virtual display (Xvfb with a window manager), waits for
its start page to load and its video to play, saves a screenshot and ends it. When the app
does not get there, the shell's own output is printed with the error.

usage: tools/run_example_headless.py APP SCREENSHOT
"""
import os
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from desktop import EVENT_LIMIT, ShellProcess, VirtualDesktop  # noqa: E402


def main():
    app, screenshot = Path(sys.argv[1]), Path(sys.argv[2])
    appdata = Path(os.environ.get("APPDATA") or tempfile.mkdtemp(prefix="velumbra-appdata-"))
    desktop = VirtualDesktop()
    shell = None
    try:
        started = time.monotonic()
        shell = ShellProcess(desktop, app.resolve(), appdata)
        window = shell.wait_until_loaded()
        print(f"window {window:#x} \"{desktop.window_name(window)}\": start page loaded after "
              f"{time.monotonic() - started:.1f} s")
        # DOMContentLoaded comes before the first paint: wait until the page area below the
        # title bar shows more than a blank page's one or two colours.
        def painted():
            desktop.run(["import", "-window", str(window), str(screenshot)])
            colours = desktop.run(["convert", str(screenshot), "-gravity", "south", "-crop",
                                   "100%x80%+0+0", "+repage", "-format", "%k", "info:"])
            return int(colours) > 8
        desktop.wait_for(painted, EVENT_LIMIT, "the page to be painted")
        # The clip is the only thing on the page that moves: while it plays, the window's
        # pixels change from one look to the next.
        first = desktop.capture(desktop.window_frame(window))
        desktop.wait_for(lambda: desktop.capture(desktop.window_frame(window)) != first,
                         EVENT_LIMIT, "the example's video to play")
        print("video: playing")
        desktop.run(["import", "-window", str(window), str(screenshot)])
        print(f"screenshot: {screenshot}")
        # What the shell and its engine printed: on a fresh machine the first start may print
        # more than later ones (caches being built), and that is worth seeing.
        output = shell.output()
        print(f"output of the shell: {len(output.encode())} bytes")
        for line in output.splitlines()[:20]:
            print(f"  {line}")
    except AssertionError as error:
        sys.exit(f"run_example_headless: {error}\n--- output of the shell ---\n"
                 f"{shell.output() if shell is not None else ''}")
    finally:
        if shell is not None:
            shell.close()
        desktop.close()


if __name__ == "__main__":
    main()
