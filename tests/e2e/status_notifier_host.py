"""A StatusNotifier host for end-to-end tests.

It owns org.kde.StatusNotifierWatcher on a given session bus, so application indicators
register with it instead of falling back to an X tray, and lets a test read and drive the
registered item: its status, its dbusmenu labels, menu clicks and the secondary activation.

The D-Bus side needs python3-gi. It runs in a child process (this file with --serve) under an
interpreter that has gi, so the tests themselves may run under any Python 3. In the child the
GLib main loop serves the watcher on the main thread while a second thread answers the test's
requests, one JSON line each way, with blocking D-Bus calls. The child ends when asked, when
its input closes (the test process went away), or by its id.
"""
import importlib.util
import json
import os
import queue
import signal
import subprocess
import sys
import threading
import time

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
CALL_TIMEOUT_MS = 10000

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


class HostError(AssertionError):
    """A request the host could not carry out; a failed check for the test."""


# ---------------------------------------------------------------------------------------------
# Test side


def _python_with_gi():
    if importlib.util.find_spec("gi") is not None:
        return sys.executable
    # A Python of its own (pyenv, venv) lacks Debian's python3-gi; the system's has it.
    system_python = "/usr/bin/python3"
    if os.path.exists(system_python) and subprocess.run(
            [system_python, "-c", "import gi"], capture_output=True).returncode == 0:
        return system_python
    raise RuntimeError("the StatusNotifier host needs python3-gi (module gi)")


class StatusNotifierHost:
    """The watcher and host on the bus at bus_address, started at construction.

    Blocking methods raise HostError on failure or time-out. The item the methods act on is
    the one wait_for_item() returned last.
    """

    def __init__(self, bus_address, start_timeout=120):
        self._process = subprocess.Popen(
            [_python_with_gi(), os.path.abspath(__file__), "--serve", bus_address],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True,
            text=True, encoding="utf-8", bufsize=1)
        self._lines = queue.Queue()
        self._reader = threading.Thread(target=self._read_lines, daemon=True)
        self._reader.start()
        self._lock = threading.Lock()
        self._next_id = 1
        try:
            self._answer(0, start_timeout)  # "ready" once the watcher name is owned
        except Exception:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    @property
    def pid(self):
        return self._process.pid

    def wait_for_item(self, timeout=120, pid=None):
        """Blocks until an item is registered (of process pid, when given); returns its bus
        name and object path and makes it the item the other methods use."""
        found = self._request("wait_for_item", timeout + 5, timeout=timeout, pid=pid)
        return found["bus_name"], found["object_path"]

    def wait_for_item_gone(self, timeout=120):
        """Blocks until the item has left: its process ended or dropped off the bus."""
        self._request("wait_for_item_gone", timeout + 5, timeout=timeout)

    def items(self):
        """All registered items as (bus name, object path), oldest first."""
        return [(i["bus_name"], i["object_path"]) for i in self._request("items")]

    def item_status(self):
        """The item's Status property: "Active", "Passive" or "NeedsAttention"."""
        return self._request("item_status")

    def wait_for_status(self, status, timeout=120):
        """Blocks until the item's status is `status` (it announces changes by NewStatus)."""
        self._request("wait_for_status", timeout + 5, status=status, timeout=timeout)

    def item_property(self, name):
        """Any property of the item's org.kde.StatusNotifierItem interface."""
        return self._request("item_property", name=name)

    def menu_items(self):
        """The top level of the item's menu: dicts with id, type ("standard" or "separator"),
        label, enabled and visible."""
        return self._request("menu_items")

    def menu_labels(self):
        """The labels of the menu's top-level entries, separators left out."""
        return [item["label"] for item in self.menu_items() if item["type"] != "separator"]

    def click(self, label):
        """Clicks the menu entry with exactly this label, as a host does when it is chosen."""
        self._request("click", label=label)

    def secondary_activate(self, x=0, y=0):
        """SecondaryActivate on the item: a middle click on the icon."""
        self._request("secondary_activate", x=x, y=y)

    def close(self):
        """Stops the host: asks it to quit, ends it by its id when it does not."""
        if self._process.poll() is None:
            try:
                self._process.stdin.write(json.dumps({"op": "quit"}) + "\n")
                self._process.stdin.flush()
                self._process.wait(timeout=5)
            except (OSError, ValueError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self._process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self._process.wait()
        for stream in (self._process.stdin, self._process.stdout):
            try:
                stream.close()
            except OSError:
                pass

    def _read_lines(self):
        for line in self._process.stdout:
            self._lines.put(line)
        self._lines.put(None)  # the child has gone

    def _request(self, op, reply_timeout=CALL_TIMEOUT_MS / 1000 + 5, **args):
        with self._lock:
            if self._process.poll() is not None:
                raise HostError("the StatusNotifier host is not running")
            request_id, self._next_id = self._next_id, self._next_id + 1
            self._process.stdin.write(json.dumps({"id": request_id, "op": op, "args": args}) + "\n")
            self._process.stdin.flush()
            return self._answer(request_id, reply_timeout)

    def _answer(self, request_id, timeout):
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self._lines.get(timeout=max(0, deadline - time.monotonic()))
            except queue.Empty:
                raise HostError(f"the StatusNotifier host did not answer within {timeout} s")
            if line is None:
                raise HostError("the StatusNotifier host ended")
            answer = json.loads(line)
            if answer["id"] == request_id:  # a late answer to a timed-out request is dropped
                break
        if not answer["ok"]:
            raise HostError(answer["error"])
        return answer.get("result")


# ---------------------------------------------------------------------------------------------
# Child side: the watcher on the bus


class _Watcher:
    def __init__(self, address):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self.loop = GLib.MainLoop()
        self.changed = threading.Condition()
        self.items = []  # dicts: service, bus_name, object_path, pid (oldest first)
        self.statuses = {}  # (bus_name, object_path) -> the last NewStatus
        self.current = None

        interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self.bus.register_object(WATCHER_PATH, interface, self._on_method_call,
                                 self._on_get_property, None)
        self.bus.signal_subscribe(None, ITEM_INTERFACE, "NewStatus", None, None,
                                  Gio.DBusSignalFlags.NONE, self._on_new_status)
        self.bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus",
                                  "NameOwnerChanged", "/org/freedesktop/DBus", None,
                                  Gio.DBusSignalFlags.NONE, self._on_name_owner_changed)
        reply = self._call_bus("RequestName", GLib.Variant("(su)", (WATCHER_NAME, 4)))
        if reply[0] != 1:  # 4 = do not queue; 1 = primary owner
            raise RuntimeError(f"{WATCHER_NAME} is owned by someone else on this bus")

    # -- watcher, on the main loop

    def _on_method_call(self, bus, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            self._register_item(sender, params.unpack()[0])
            invocation.return_value(None)
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
            self._emit("StatusNotifierHostRegistered", None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def _on_get_property(self, bus, sender, path, interface, name):
        GLib = self.GLib
        if name == "RegisteredStatusNotifierItems":
            with self.changed:
                return GLib.Variant("as", [item["service"] for item in self.items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def _register_item(self, sender, service):
        # Items name either their object path (on the caller's connection) or a bus name.
        if service.startswith("/"):
            bus_name, object_path = sender, service
        else:
            bus_name, object_path = service, "/StatusNotifierItem"
        full = bus_name + object_path
        try:
            pid = self._call_bus("GetConnectionUnixProcessID",
                                 self.GLib.Variant("(s)", (bus_name,)))[0]
        except Exception:
            pid = None
        with self.changed:
            if any(item["service"] == full for item in self.items):
                return
            self.items.append({"service": full, "bus_name": bus_name,
                               "object_path": object_path, "pid": pid})
            self.changed.notify_all()
        self._emit("StatusNotifierItemRegistered", self.GLib.Variant("(s)", (full,)))

    def _on_name_owner_changed(self, bus, sender, path, interface, signal_name, params):
        name, _, new_owner = params.unpack()
        if new_owner:
            return
        with self.changed:
            gone = [item for item in self.items if item["bus_name"] == name]
            self.items = [item for item in self.items if item["bus_name"] != name]
            self.changed.notify_all()
        for item in gone:
            self._emit("StatusNotifierItemUnregistered",
                       self.GLib.Variant("(s)", (item["service"],)))

    def _on_new_status(self, bus, sender, path, interface, signal_name, params):
        with self.changed:
            self.statuses[(sender, path)] = params.unpack()[0]
            self.changed.notify_all()

    def _emit(self, signal_name, params):
        self.bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, signal_name, params)

    # -- requests, on the request thread

    def _call(self, bus_name, path, interface, method, params, reply_type=None):
        reply = self.bus.call_sync(
            bus_name, path, interface, method, params,
            self.GLib.VariantType.new(reply_type) if reply_type else None,
            self.Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        return reply.unpack() if reply is not None else None

    def _call_bus(self, method, params):
        return self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          method, params)

    def _item(self):
        with self.changed:
            if self.current is None:
                raise HostError("no item: call wait_for_item first")
            if self.current not in self.items:
                raise HostError(f"the item {self.current['service']} has gone")
            return self.current

    def _item_property(self, name):
        item = self._item()
        return self._call(item["bus_name"], item["object_path"], "org.freedesktop.DBus.Properties",
                          "Get", self.GLib.Variant("(ss)", (ITEM_INTERFACE, name)))[0]

    def op_wait_for_item(self, timeout, pid=None):
        def match():
            return next((i for i in self.items if pid is None or i["pid"] == pid), None)

        with self.changed:
            if not self.changed.wait_for(match, timeout):
                raise HostError(f"no StatusNotifierItem registered within {timeout} s")
            self.current = match()
            return {"bus_name": self.current["bus_name"],
                    "object_path": self.current["object_path"]}

    def op_wait_for_item_gone(self, timeout):
        with self.changed:
            if self.current is None:
                raise HostError("no item: call wait_for_item first")
            if not self.changed.wait_for(lambda: self.current not in self.items, timeout):
                raise HostError(f"the item {self.current['service']} stayed for {timeout} s")
        return None

    def op_items(self):
        with self.changed:
            return [{"bus_name": i["bus_name"], "object_path": i["object_path"]}
                    for i in self.items]

    def op_item_status(self):
        return self._item_property("Status")

    def op_item_property(self, name):
        return self._item_property(name)

    def op_wait_for_status(self, status, timeout):
        item = self._item()
        key = (item["bus_name"], item["object_path"])
        with self.changed:
            self.statuses.pop(key, None)  # from here on, NewStatus speaks for the item
        if self._item_property("Status") == status:
            return None
        with self.changed:
            if not self.changed.wait_for(lambda: self.statuses.get(key) == status, timeout):
                raise HostError(f"the item's status did not become {status} within {timeout} s")
        return None

    def _menu_layout(self):
        item = self._item()
        menu_path = self._item_property("Menu")
        layout = self._call(item["bus_name"], menu_path, MENU_INTERFACE, "GetLayout",
                            self.GLib.Variant("(iias)", (0, 1, [])), "(u(ia{sv}av))")[1]
        return item, menu_path, layout

    def op_menu_items(self):
        _, _, (_, _, children) = self._menu_layout()
        entries = []
        for entry_id, props, _ in children:
            entries.append({"id": entry_id, "type": props.get("type", "standard"),
                            "label": props.get("label", ""),
                            "enabled": props.get("enabled", True),
                            "visible": props.get("visible", True)})
        return entries

    def op_click(self, label):
        GLib = self.GLib
        item, menu_path, (root_id, _, children) = self._menu_layout()
        entry_id = next((cid for cid, props, _ in children if props.get("label") == label), None)
        if entry_id is None:
            raise HostError(f"no menu entry labelled {label!r}")
        try:  # what a host asks before it opens the menu; optional for the item
            self._call(item["bus_name"], menu_path, MENU_INTERFACE, "AboutToShow",
                       GLib.Variant("(i)", (root_id,)))
        except GLib.Error:
            pass
        timestamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
        self._call(item["bus_name"], menu_path, MENU_INTERFACE, "Event",
                   GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), timestamp)))
        return None

    def op_secondary_activate(self, x, y):
        item = self._item()
        self._call(item["bus_name"], item["object_path"], ITEM_INTERFACE, "SecondaryActivate",
                   self.GLib.Variant("(ii)", (x, y)))
        return None


def _serve(address):
    import gi
    gi.require_version("Gio", "2.0")
    gi.require_version("GLib", "2.0")
    from gi.repository import GLib

    def send(request_id, answer):
        answer["id"] = request_id
        sys.stdout.write(json.dumps(answer, ensure_ascii=False) + "\n")
        sys.stdout.flush()

    try:
        watcher = _Watcher(address)
    except Exception as error:  # noqa: BLE001 - reported to the test
        send(0, {"ok": False, "error": f"the StatusNotifier host did not start: {error}"})
        return 1

    def answer_requests():
        for line in sys.stdin:
            request = json.loads(line)
            if request["op"] == "quit":
                break
            handler = getattr(watcher, "op_" + request["op"], None)
            try:
                if handler is None:
                    raise HostError(f"unknown request {request['op']}")
                answer = {"ok": True, "result": handler(**request.get("args", {}))}
            except GLib.Error as error:
                answer = {"ok": False, "error": f"{request['op']}: {error.message}"}
            except Exception as error:  # noqa: BLE001 - reported to the test
                answer = {"ok": False, "error": f"{request['op']}: {error}"}
            send(request["id"], answer)
        GLib.idle_add(watcher.loop.quit)  # asked to quit, or the test process went away

    threading.Thread(target=answer_requests, daemon=True).start()
    send(0, {"ok": True, "result": "ready"})
    watcher.loop.run()
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--serve":
        sys.exit(_serve(sys.argv[2]))
    sys.exit("usage: status_notifier_host.py --serve BUS_ADDRESS")
