"""A virtual desktop for end-to-end tests: Xvfb with a window manager and a private session
bus, the shell's windows found through xdotool and xprop, and a small HTTP server that page
scripts report to.

Every process started here is ended by its id, also when a test fails.
"""
import http.server
import json
import os
import queue
import re
import signal
import subprocess
import threading
import time


def _kill(process):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait()


def _start_announcing(command_for_fd, what):
    """Starts a server that writes one line to the file descriptor it is given once it accepts
    clients (Xvfb's display number, dbus-daemon's address); returns the process and the line."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(command_for_fd(write_end), pass_fds=(write_end,),
                               start_new_session=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        line = pipe.readline().strip()
    if not line:
        _kill(process)
        raise RuntimeError(f"{what} did not start")
    return process, line


def _start_session_bus():
    """A private dbus-daemon; returns the process and its address."""
    return _start_announcing(
        lambda fd: ["dbus-daemon", "--session", "--nofork", f"--print-address={fd}"], "dbus-daemon")


class VirtualDesktop:
    """Xvfb on a free display number, with openbox managing its windows and a session bus of
    its own, so tray icons and other session services stay inside the test."""

    def __init__(self):
        self.xvfb, number = _start_announcing(
            lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0", "1600x1000x24",
                        "-nolisten", "tcp"], "Xvfb")
        self.display = f":{number}"
        try:
            self.session_bus, self.bus_address = _start_session_bus()
        except Exception:
            _kill(self.xvfb)
            raise
        self.env = dict(os.environ, DISPLAY=self.display, GDK_BACKEND="x11",
                        DBUS_SESSION_BUS_ADDRESS=self.bus_address)
        self.window_manager = subprocess.Popen(["openbox"], env=self.env, start_new_session=True,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # openbox announces itself by the _NET_SUPPORTING_WM_CHECK property of the root window.
        self.wait_for(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                      check=False), 20, "the window manager")

    def close(self):
        _kill(self.window_manager)
        _kill(self.session_bus)
        _kill(self.xvfb)

    def run(self, command, check=True, timeout=30):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise AssertionError(f"{command} failed: {result.stderr}")
        return result.stdout

    @staticmethod
    def wait_for(condition, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError(f"timed out waiting for {what}")

    def visible_windows_of(self, pid):
        out = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], check=False)
        return [int(line) for line in out.split()]

    def wait_for_window(self, pid, timeout=60):
        """The first visible window of the process, waited for by xdotool."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            # xdotool gives up with BadWindow when a window it looks at goes away meanwhile.
            out = self.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                           check=False, timeout=timeout)
            if out.split():
                return int(out.split()[0])
        raise AssertionError(f"no window of process {pid} within {timeout} s")

    def wait_for_named_window(self, pid, name, timeout=60):
        """The first visible window of the process with exactly that title."""
        pattern = "^" + re.escape(name) + "$"
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            out = self.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                            "--name", pattern], check=False)
            if out.split():
                return int(out.split()[0])
            time.sleep(0.1)
        raise AssertionError(f"no window {name!r} of process {pid} within {timeout} s")

    def is_viewable(self, window):
        out = self.run(["xwininfo", "-id", str(window)], check=False)
        return "IsViewable" in out

    def window_property(self, window, name):
        return self.run(["xprop", "-id", str(window), name], check=False)

    def wait_for_property(self, window, name, timeout=60):
        """Blocks on xprop -spy until the property is set (no polling of the page)."""
        # All properties: naming one makes xprop give up while its atom does not exist yet.
        spy = subprocess.Popen(["stdbuf", "-oL", "xprop", "-id", str(window), "-spy"], env=self.env,
                               stdout=subprocess.PIPE, text=True, start_new_session=True)
        timer = threading.Timer(timeout, _kill, [spy])
        timer.start()
        try:
            for line in spy.stdout:
                if line.startswith(name + "(") and "=" in line:
                    return line.split("=", 1)[1].strip()
        finally:
            timer.cancel()
            _kill(spy)
        raise AssertionError(f"window {window} never got {name}")

    def window_name(self, window):
        return self.run(["xdotool", "getwindowname", str(window)]).strip()

    def window_size(self, window):
        """The window's size without the invisible margins of client-side decorations."""
        out = self.run(["xdotool", "getwindowgeometry", "--shell", str(window)])
        values = dict(line.split("=", 1) for line in out.split())
        extents = self.window_property(window, "_GTK_FRAME_EXTENTS")
        left, right, top, bottom = ([int(v) for v in extents.split("=", 1)[1].split(",")]
                                    if "=" in extents else (0, 0, 0, 0))
        return int(values["WIDTH"]) - left - right, int(values["HEIGHT"]) - top - bottom

    def screenshot(self, path):
        self.run(["import", "-window", "root", str(path)])


class ShellProcess:
    """A packaged shell started on the desktop; ended by id when the test ends."""

    def __init__(self, desktop, executable, appdata, extra_env=None):
        env = dict(desktop.env, APPDATA=str(appdata), XDG_CONFIG_HOME=str(appdata / "config"))
        env.update(extra_env or {})
        self.desktop = desktop
        self.process = subprocess.Popen([str(executable)], env=env, start_new_session=True,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.window = None

    @property
    def pid(self):
        return self.process.pid

    def wait_until_loaded(self, title=None, timeout=90):
        """The main window (by its title when given), once its first page has loaded."""
        self.window = (self.desktop.wait_for_named_window(self.pid, title, timeout) if title
                       else self.desktop.wait_for_window(self.pid, timeout))
        self.desktop.wait_for_property(self.window, "_VELUMBRA_PAGE_LOADED", timeout)
        return self.window

    def wait_for_exit(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the shell (pid {self.pid}) did not end within {timeout} s")

    def running(self):
        return self.process.poll() is None

    def end(self):
        _kill(self.process)
        self.process.stdout.close()


class Accessibility:
    """The windows of a process read and driven through AT-SPI (a11y_query.py)."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "a11y_query.py")

    def __init__(self, desktop):
        self.desktop = desktop

    def _query(self, *args):
        result = subprocess.run(["/usr/bin/python3", self.SCRIPT, *[str(a) for a in args]],
                                env=self.desktop.env, capture_output=True, text=True, timeout=30)
        if result.returncode == 3:
            return None
        if result.returncode != 0:
            raise AssertionError(f"a11y query {args} failed: {result.stderr}")
        return result.stdout

    def windows(self, pid):
        return json.loads(self._query("windows", pid) or "[]")

    def texts(self, pid, window):
        out = self._query("texts", pid, window)
        return None if out is None else json.loads(out)

    def wait_for_texts(self, pid, window, timeout=30):
        """The texts of the window, once it is there."""
        return self.desktop.wait_for(lambda: self.texts(pid, window), timeout, f"window {window!r}")

    def wait_for_window_gone(self, pid, window, timeout=30):
        self.desktop.wait_for(lambda: window not in self.windows(pid), timeout,
                              f"window {window!r} to close")

    def activate(self, pid, window, name, timeout=30):
        """Runs the element's action (a button's click), waiting for it to appear."""
        self.desktop.wait_for(lambda: self._query("activate", pid, window, name) is not None,
                              timeout, f"{name!r} in window {window!r}")


class ReportServer:
    """Collects what page scripts post to /report/<name>; serves files given by path."""

    def __init__(self):
        self.reports = queue.Queue()
        self.pages = {}
        self.requests = []
        self.hang_paths = set()  # requests to these paths get no answer for a minute
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _headers(self, status, length=0, content_type="text/plain"):
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(length))
                self.end_headers()

            def do_GET(self):
                owner.requests.append(self.path)
                if self.path.split("?")[0] in owner.hang_paths:
                    time.sleep(60)
                    return
                body = owner.pages.get(self.path.split("?")[0])
                if body is None:
                    self._headers(404)
                    return
                data = body.encode("utf-8")
                self._headers(200, len(data), "text/html; charset=utf-8")
                self.wfile.write(data)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                text = self.rfile.read(length).decode("utf-8")
                owner.reports.put((self.path.rsplit("/", 1)[-1], text))
                self._headers(204)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    def report_script(self):
        """A page-side helper: report(name, value) posts to this server."""
        return ("<script>function report(name, value) { fetch('%s/report/' + name, "
                "{method: 'POST', body: typeof value === 'string' ? value : JSON.stringify(value)}); }"
                "</script>" % self.origin)

    def next_report(self, name, timeout=60):
        """Waits for the next report of that name (others are kept for later)."""
        deadline = time.monotonic() + timeout
        held = []
        try:
            while True:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise AssertionError(f"no report {name!r} within {timeout} s")
                try:
                    got, value = self.reports.get(timeout=remaining)
                except queue.Empty:
                    continue
                if got == name:
                    return value
                held.append((got, value))
        finally:
            for item in held:
                self.reports.put(item)

    def close(self):
        self.server.shutdown()
        self.server.server_close()
