#!/usr/bin/python3
"""Waits until an X window has a property, and prints its value.

The window's property changes are selected before its current value is read, so a value set
at any moment is seen: one set before the read is in the read, one set after it comes as an
event. (`xprop -spy` does it the other way round: it lists the properties first and selects
their changes after, and a value set in between is never reported.)

Run in its own process with the desktop's DISPLAY:
  x11_property_wait.py WINDOW NAME SECONDS
Prints the value (numbers joined by ", ", text as it is) and exits 0; exits 3 when the window
does not get the property within SECONDS, 4 when the window is not there or goes away.
"""
import select
import sys
import time

from Xlib import X, display, error

NOT_WITHIN_LIMIT = 3
WINDOW_GONE = 4


def value_text(window, atom):
    """The property's value as text, or None while the window does not have it."""
    prop = window.get_full_property(atom, X.AnyPropertyType)
    if prop is None:
        return None
    if isinstance(prop.value, bytes):
        return prop.value.decode("utf-8", "replace")
    if isinstance(prop.value, str):
        return prop.value
    return ", ".join(str(item) for item in prop.value)


def next_event(connection, deadline):
    """The next event, or None once the deadline has passed."""
    while connection.pending_events() == 0:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return None
        select.select([connection], [], [], remaining)
    return connection.next_event()


def wait_for_property(connection, window_id, name, seconds):
    deadline = time.monotonic() + seconds
    window = connection.create_resource_object("window", window_id)
    atom = connection.intern_atom(name)
    # Requests are answered in order: once this selection is made, every later change of the
    # property sends an event, and the first read below sees every earlier one.
    window.change_attributes(event_mask=X.PropertyChangeMask | X.StructureNotifyMask)
    value = value_text(window, atom)
    while value is None:
        event = next_event(connection, deadline)
        if event is None:
            return NOT_WITHIN_LIMIT
        if event.type == X.DestroyNotify and event.window.id == window_id:
            return WINDOW_GONE
        if event.type == X.PropertyNotify and event.atom == atom:
            value = value_text(window, atom)
    print(value)
    return 0


def main():
    window_id, name, seconds = int(sys.argv[1], 0), sys.argv[2], float(sys.argv[3])
    connection = display.Display()
    try:
        return wait_for_property(connection, window_id, name, seconds)
    except error.BadWindow:
        return WINDOW_GONE
    finally:
        connection.close()


if __name__ == "__main__":
    sys.exit(main())
