#!/usr/bin/env python3
"""Reads letterloom's windows as a screen reader reads them, through AT-SPI.

    accessible_tree.py PROGRAM FOLDER FLAG

Starts PROGRAM (Qt's xcb platform, accessibility on) in the empty FOLDER, so
that it opens its language window; prints that window's tree, presses the
flag button named FLAG through its action, as a screen reader's user does,
then prints the main window's tree and ends the program. One line a node:
its depth in blanks, then "role | name | description". Exits 1 when a window
does not come within the time limit. Needs a session bus with the
accessibility bus (at-spi-bus-launcher) and an X display.
"""
import os
import subprocess
import sys
import time

import pyatspi

WAIT_SECONDS = 60
STABLE_SECONDS = 0.5
LANGUAGE_TITLE = "Letterloom Language"
MAIN_TITLE_START = "LETTERLOOM"


def program_node(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def tree_lines(node, depth=0):
    lines = ["  " * depth + " | ".join([node.getRoleName(), node.name, node.description])]
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            lines += tree_lines(child, depth + 1)
    return lines


def wait_for_frame(pid, wanted):
    """The lines of the program's frame whose name `wanted` accepts, once its
    tree has stayed the same for a while: the program may still be making
    its gadgets when the frame first shows."""
    end = time.monotonic() + WAIT_SECONDS
    seen, same_since = None, None
    while time.monotonic() < end:
        app = program_node(pid)
        frames = [app.getChildAtIndex(i) for i in range(app.childCount)] if app is not None else []
        frame = next((f for f in frames if f is not None and wanted(f.name) and f.childCount > 0), None)
        lines = tree_lines(frame) if frame is not None else None
        if lines is not None and lines == seen:
            if time.monotonic() - same_since >= STABLE_SECONDS:
                return frame, lines
        else:
            seen, same_since = lines, time.monotonic()
        time.sleep(0.1)
    return None, None


def press(frame, name):
    for i in range(frame.childCount):
        child = frame.getChildAtIndex(i)
        if child is not None and child.name == name:
            child.queryAction().doAction(0)
            return True
    return False


def main():
    program, folder, flag = sys.argv[1:4]
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                       HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    shown = subprocess.Popen([program], cwd=folder, env=environment)
    try:
        language, lines = wait_for_frame(shown.pid, lambda name: name == LANGUAGE_TITLE)
        if language is None:
            print("no language window", file=sys.stderr)
            return 1
        print("\n".join(lines), flush=True)
        if not press(language, flag):
            print("no flag button named " + flag, file=sys.stderr)
            return 1
        main_window, lines = wait_for_frame(shown.pid, lambda name: name.startswith(MAIN_TITLE_START))
        if main_window is None:
            print("no main window", file=sys.stderr)
            return 1
        print("\n".join(lines), flush=True)
        return 0
    finally:
        shown.kill()
        shown.wait()


if __name__ == "__main__":
    sys.exit(main())
