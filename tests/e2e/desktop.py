"""A virtual desktop for end-to-end tests: Xvfb with a window manager and a private session
bus, the shell's windows found through xdotool and xprop, and a small HTTP server that page
scripts report to.

Every process started here is ended by its id, also when a test fails.
"""
import http.server
import json
import os
import shutil
import queue
import re
import signal
import subprocess
import tempfile
import threading
import time

# How long a test waits for one event before it gives up. Passing runs never wait this long
# (every wait ends on its event), so the limit is set for a machine that is busy with other
# builds: starting a window manager or a web engine can then take a minute.
EVENT_LIMIT = 120

# Waits for a window property without missing one set as the wait begins (see the script).
PROPERTY_WAIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "x11_property_wait.py")

# Messages of the toolkit's libraries that the shell may print on a test desktop, each with
# the reason it is no fault of the shell. Everything else GLib or GTK calls a warning or a
# critical fails the test.
KNOWN_TOOLKIT_MESSAGES = [
    # The accessibility bus of the test session is started on demand by the session bus; on
    # a busy machine it can answer too late for a program's registration, which then only
    # warns (the program runs on, unseen by screen readers).
    (re.compile(r"dbind-WARNING .*Couldn't register with accessibility bus"),
     "accessibility bus slow to start on a busy machine"),
    (re.compile(r"Couldn't connect to accessibility bus"), "no accessibility bus in the session"),
    # GTK's accessibility bridge answering a test's screen-reader queries about a dialog
    # that is being destroyed (the exit password dialog's test waits for it to go that way)
    # trips over its half-gone widgets; which check fails varies from run to run. No such
    # query comes without a screen reader.
    (re.compile(r"Atk-CRITICAL .*atk_state_set_contains_state"),
     "a test's accessibility query about a closing dialog"),
    (re.compile(r"Gtk-CRITICAL .*gtk_container_forall: assertion 'GTK_IS_CONTAINER"),
     "a test's accessibility query about a closing dialog"),
    (re.compile(r"GLib-GObject-CRITICAL .*g_object_unref: assertion 'G_IS_OBJECT"),
     "a test's accessibility query about a closing dialog"),
]

TOOLKIT_MESSAGE = re.compile(r"^\(.*?\): ([\w-]+)-(CRITICAL|WARNING) \*\*: (?:[\d:.]+: )?(.*)$")


def relative_luminance(colour):
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = colour
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast_ratio(first, second):
    high, low = sorted((relative_luminance(first), relative_luminance(second)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def text_contrast(pixels):
    """Contrast of the text in a screenshot of a menu or dialog against its background: the
    background is the most frequent colour, the text the colour farthest from it in contrast
    among those that cover enough pixels to be letters (anti-aliasing fringes do not)."""
    counts = {}
    for pixel in pixels:
        counts[pixel] = counts.get(pixel, 0) + 1
    background = max(counts, key=counts.get)
    enough = max(8, len(pixels) // 1000)
    return max((contrast_ratio(colour, background) for colour, count in counts.items()
                if count >= enough), default=1.0)


def toolkit_problems(output):
    """The GLib and GTK warnings and criticals in a program's output that are not known."""
    problems = []
    for line in output.splitlines():
        match = TOOLKIT_MESSAGE.match(line.strip())
        if match and not any(pattern.search(line) for pattern, _ in KNOWN_TOOLKIT_MESSAGES):
            problems.append(line.strip())
    return problems


def _kill(process):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait()


def _start_announcing(command_for_fd, what, env=None):
    """Starts a server that writes one line to the file descriptor it is given once it accepts
    clients (Xvfb's display number, dbus-daemon's address); returns the process and the line."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(command_for_fd(write_end), pass_fds=(write_end,), env=env,
                               start_new_session=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        line = pipe.readline().strip()
    if not line:
        _kill(process)
        raise RuntimeError(f"{what} did not start")
    return process, line


def _start_session_bus(env):
    """A private dbus-daemon; returns the process and its address. The services it starts on
    demand (the accessibility bus) get `env`."""
    return _start_announcing(
        lambda fd: ["dbus-daemon", "--session", "--nofork", f"--print-address={fd}"], "dbus-daemon",
        env)


class VirtualDesktop:
    """Xvfb on a free display number, with openbox managing its windows and a session bus of
    its own, so tray icons and other session services stay inside the test. What it started
    is ended again when it cannot finish starting."""

    WIDTH, HEIGHT = 1600, 1000

    def __init__(self, window_manager=("openbox",), ready_limit=EVENT_LIMIT):
        self.xvfb = self.session_bus = self.window_manager = None
        # Session services put their sockets in the runtime folder; without one of its own,
        # every desktop's accessibility bus would listen on the same ~/.cache/at-spi/bus, and a
        # desktop started beside this one would take its accessibility away.
        self.runtime_dir = tempfile.mkdtemp(prefix="velumbra-runtime-")
        try:
            self._start(list(window_manager), ready_limit)
        except BaseException:
            self.close()
            raise

    def _start(self, window_manager, ready_limit):
        # -noreset: by default the server resets when its last client leaves, and drops a client
        # that is connecting meanwhile. The first readiness check below can be that last client
        # while the window manager connects, which then fails to open the display.
        self.xvfb, number = _start_announcing(
            lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0",
                        f"{self.WIDTH}x{self.HEIGHT}x24", "-nolisten", "tcp", "-noreset"], "Xvfb")
        self.display = f":{number}"
        self.session_bus, self.bus_address = _start_session_bus(
            dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime_dir))
        self.env = dict(os.environ, DISPLAY=self.display, GDK_BACKEND="x11",
                        DBUS_SESSION_BUS_ADDRESS=self.bus_address, XDG_RUNTIME_DIR=self.runtime_dir)
        log_path = os.path.join(self.runtime_dir, "window-manager.log")
        with open(log_path, "w") as log:  # what it says is shown when it ends early
            self.window_manager = subprocess.Popen(window_manager, env=self.env,
                                                   start_new_session=True, stdout=log,
                                                   stderr=subprocess.STDOUT)
        # openbox announces itself by the _NET_SUPPORTING_WM_CHECK property of the root window.
        def announced():
            for process, what in ((self.window_manager, "the window manager"), (self.xvfb, "Xvfb")):
                if process.poll() is not None:
                    with open(log_path) as log:
                        raise AssertionError(f"{what} ended with code {process.returncode}; "
                                             f"the window manager said: {log.read().strip()}")
            return "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                           check=False)
        self.wait_for(announced, ready_limit, "the window manager")

    def close(self):
        for process in (self.window_manager, self.session_bus, self.xvfb):
            if process is not None:
                _kill(process)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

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

    def wait_for_window(self, pid, timeout=EVENT_LIMIT):
        """The first visible window of the process, waited for by xdotool."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            # xdotool gives up with BadWindow when a window it looks at goes away meanwhile.
            out = self.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                           check=False, timeout=timeout)
            if out.split():
                return int(out.split()[0])
        raise AssertionError(f"no window of process {pid} within {timeout} s")

    def wait_for_named_window(self, pid, name, timeout=EVENT_LIMIT):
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

    def wait_for_property(self, window, name, timeout=EVENT_LIMIT):
        """Blocks until the window has the property (no polling) and gives its value."""
        command = ["/usr/bin/python3", PROPERTY_WAIT, str(window), name, str(timeout)]
        result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                timeout=timeout + 60)
        if result.returncode == 0:
            return result.stdout.strip()
        if result.returncode == 3:
            raise AssertionError(f"window {window} never got {name}")
        if result.returncode == 4:
            raise AssertionError(f"window {window} was gone before it got {name}")
        raise AssertionError(f"waiting for {name} on window {window} failed: {result.stderr}")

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

    def capture(self, rect):
        """The screen's pixels in rect (left, top, width, height) as (r, g, b) tuples."""
        left, top, width, height = rect
        result = subprocess.run(["import", "-window", "root", "-crop",
                                 f"{width}x{height}+{left}+{top}", "+repage", "-depth", "8",
                                 "rgb:-"], env=self.env, capture_output=True, timeout=60)
        if result.returncode != 0:
            raise AssertionError(f"screenshot failed: {result.stderr!r}")
        data = result.stdout
        return [tuple(data[i:i + 3]) for i in range(0, len(data) - 2, 3)]

    def new_menu_of(self, pid, known, timeout=EVENT_LIMIT):
        """A menu window the process opened that is not among `known` (GTK also keeps small
        helper windows of its own, off screen)."""
        def menus():
            return [w for w in self.visible_windows_of(pid) if w not in known and
                    "MENU" in self.window_property(w, "_NET_WM_WINDOW_TYPE")]
        return self.wait_for(menus, timeout, f"a menu of process {pid}")[0]

    def window_frame(self, window):
        """The window's outer rectangle on the screen (left, top, width, height), title bar and
        borders included, without the invisible margins of client-side decorations."""
        out = self.run(["xwininfo", "-id", str(window)])
        values = dict((key.strip(), value.strip()) for key, _, value in
                      (line.partition(":") for line in out.splitlines()) if value)
        left, top = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        width, height = int(values["Width"]), int(values["Height"])
        extents = self.window_property(window, "_GTK_FRAME_EXTENTS")
        e_left, e_right, e_top, e_bottom = ([int(v) for v in extents.split("=", 1)[1].split(",")]
                                            if "=" in extents else (0, 0, 0, 0))
        return (left + e_left, top + e_top, width - e_left - e_right, height - e_top - e_bottom)


class ShellProcess:
    """A packaged shell started on the desktop; ended by id when the test ends. Its output
    goes to a file, never to a pipe nobody reads: a shell that has written a pipe full would
    stop in the middle of its work."""

    def __init__(self, desktop, executable, appdata, extra_env=None, arguments=()):
        env = dict(desktop.env, APPDATA=str(appdata), XDG_CONFIG_HOME=str(appdata / "config"))
        env.update(extra_env or {})
        self.desktop = desktop
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([str(executable), *arguments], env=env,
                                        start_new_session=True,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.window = None

    @property
    def pid(self):
        return self.process.pid

    def output(self):
        """What the shell has written to its stdout and stderr so far."""
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")

    def _failed(self, error):
        return AssertionError(f"{error}\n--- output of the shell (pid {self.pid}) ---\n"
                              f"{self.output()}--- end of output ---")

    def wait_until_loaded(self, title=None, timeout=EVENT_LIMIT):
        """The main window (by its title when given), once its first page has loaded."""
        try:
            self.window = (self.desktop.wait_for_named_window(self.pid, title, timeout) if title
                           else self.desktop.wait_for_window(self.pid, timeout))
            self.desktop.wait_for_property(self.window, "_VELUMBRA_PAGE_LOADED", timeout)
        except AssertionError as error:
            raise self._failed(error) from None
        return self.window

    def wait_for_exit(self, timeout=EVENT_LIMIT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise self._failed(f"the shell (pid {self.pid}) did not end within {timeout} s") from None

    def running(self):
        return self.process.poll() is None

    def end(self):
        _kill(self.process)

    def close(self):
        self.end()
        self.log.close()


class Accessibility:
    """The windows of a process read and driven through AT-SPI (a11y_query.py)."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "a11y_query.py")

    def __init__(self, desktop):
        self.desktop = desktop

    def _query(self, *args):
        result = subprocess.run(["/usr/bin/python3", self.SCRIPT, *[str(a) for a in args]],
                                env=self.desktop.env, capture_output=True, text=True,
                                timeout=EVENT_LIMIT)
        if result.returncode == 3:
            return None
        # The accessibility bus is started on demand; on a busy machine the query may not get
        # through to it the first time. The caller's wait asks again.
        if result.returncode != 0 and "accessibility bus" in result.stderr:
            return None
        if result.returncode != 0:
            raise AssertionError(f"a11y query {args} failed: {result.stderr}")
        return result.stdout

    def windows(self, pid):
        return json.loads(self._query("windows", pid) or "[]")

    def texts(self, pid, window):
        out = self._query("texts", pid, window)
        return None if out is None else json.loads(out)

    def elements(self, pid, window):
        """[role, name] of every element of the window; None while it is not there."""
        out = self._query("elements", pid, window)
        return None if out is None else [tuple(pair) for pair in json.loads(out)]

    def wait_for_texts(self, pid, window, timeout=EVENT_LIMIT):
        """The texts of the window, once it is there."""
        return self.desktop.wait_for(lambda: self.texts(pid, window), timeout, f"window {window!r}")

    def wait_for_window_gone(self, pid, window, timeout=EVENT_LIMIT):
        self.desktop.wait_for(lambda: window not in self.windows(pid), timeout,
                              f"window {window!r} to close")

    def contents(self, pid, window, name, timeout=EVENT_LIMIT):
        """The text inside the element named `name` (a text box), once it is there."""
        out = self.desktop.wait_for(lambda: self._query("contents", pid, window, name), timeout,
                                    f"{name!r} in window {window!r}")
        return json.loads(out)

    def activate(self, pid, window, name, timeout=EVENT_LIMIT):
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
