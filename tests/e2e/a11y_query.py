#!/usr/bin/python3
"""Reads and drives the windows of one process through the accessibility bus (AT-SPI).

Run in its own process with the desktop's environment (DISPLAY, DBUS_SESSION_BUS_ADDRESS):
  a11y_query.py texts PID WINDOW        names of every element of that window, as JSON
  a11y_query.py windows PID             the names of the process's windows, as JSON
  a11y_query.py elements PID WINDOW     [role, name] of every element of that window that is
                                        on screen (hidden ones are left out), as JSON
  a11y_query.py activate PID WINDOW NAME  runs the first action of the element named NAME
  a11y_query.py contents PID WINDOW NAME  the text inside the element named NAME (a text
                                        box's content), as JSON
Exits with 3 when the window or element is not there (yet).
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def application_of(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def windows_of(pid):
    app = application_of(pid)
    if app is None:
        return []
    return [app.get_child_at_index(i) for i in range(app.get_child_count())
            if app.get_child_at_index(i) is not None]


def elements(node, depth=0):
    yield node
    if depth > 40:
        return
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from elements(child, depth + 1)


def window_named(pid, name):
    for window in windows_of(pid):
        if window.get_name() == name:
            return window
    sys.exit(3)


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    if command == "windows":
        print(json.dumps([w.get_name() for w in windows_of(pid)], ensure_ascii=False))
    elif command == "texts":
        window = window_named(pid, sys.argv[3])
        print(json.dumps([e.get_name() for e in elements(window) if e.get_name()],
                         ensure_ascii=False))
    elif command == "elements":
        window = window_named(pid, sys.argv[3])
        print(json.dumps([[e.get_role_name(), e.get_name()] for e in elements(window)
                          if e.get_state_set().contains(Atspi.StateType.SHOWING)],
                         ensure_ascii=False))
    elif command == "activate":
        window = window_named(pid, sys.argv[3])
        for element in elements(window):
            if element.get_name() == sys.argv[4]:
                action = element.get_action_iface()
                if action is not None and action.get_n_actions() > 0:
                    action.do_action(0)
                    return
        sys.exit(3)
    elif command == "contents":
        window = window_named(pid, sys.argv[3])
        for element in elements(window):
            if element.get_name() == sys.argv[4]:
                text = element.get_text_iface()
                if text is not None:
                    print(json.dumps(text.get_text(0, text.get_character_count()),
                                     ensure_ascii=False))
                    return
        sys.exit(3)
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
