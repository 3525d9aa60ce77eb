#!/usr/bin/python3
"""Prints, as JSON, the accessible objects of one program's windows: role, name
and place on the screen of each object that is showing.

Runs with the system's Python, which has the AT-SPI bindings
(gir1.2-atspi-2.0); the accessibility bus is found through the session bus in
DBUS_SESSION_BUS_ADDRESS. Usage: accessible_tree.py PROGRAM_NAME
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def visit(node, found):
    if node is None:
        return
    try:
        states = node.get_state_set()
        showing = states.contains(Atspi.StateType.SHOWING)
        extents = node.get_extents(Atspi.CoordType.SCREEN)
        found.append({"role": node.get_role_name(), "name": node.get_name(), "showing": showing,
                      "enabled": states.contains(Atspi.StateType.ENABLED),
                      "focused": states.contains(Atspi.StateType.FOCUSED),
                      "checked": states.contains(Atspi.StateType.CHECKED),
                      "description": node.get_description() or "",
                      "x": extents.x, "y": extents.y, "width": extents.width, "height": extents.height})
        for index in range(node.get_child_count()):
            visit(node.get_child_at_index(index), found)
    except gi.repository.GLib.Error:
        # An object may go while it is read: a window closing, a page rebuilt.
        pass


def main(program):
    desktop = Atspi.get_desktop(0)
    found = []
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_name() == program:
            visit(application, found)
    json.dump(found, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
