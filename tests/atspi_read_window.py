#!/usr/bin/python3
"""Starts korvel-tools with a settings file of its own and prints its window as AT-SPI
shows it to a screen reader, then presses Exit.

Usage: atspi_read_window.py KORVEL_TOOLS LANGUAGE_FLAG [OUTPUT [scan]]

With "scan", COM1 is /dev/null (no serial line) and no other port has a device: Scan Module
is pressed first, and the window is read once its message panel says the scan found nothing.

Needs DISPLAY (an X server) and a session bus whose org.a11y.Bus can be activated,
e.g. under dbus-run-session. Writes to OUTPUT (default: stdout; under dbus-run-session
the AT-SPI registry daemon prints there too) one line per accessible object,
depth-first in child order, indented two spaces per level:

  ROLE @X,Y WxH name="..." description="..." [text="..."]

with the box relative to the window ("@hidden" for an object not showing), the strings
JSON-quoted, and text= only for objects with the Text interface. Exits 0 once the tool
has ended by its own Exit, 1 on any failure (the reason on stderr).
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# A loaded 2-core machine can take many seconds to start Qt and the a11y bus.
APPEAR_SECONDS = 30
EXIT_SECONDS = 20
SCAN_SECONDS = 60
POLL_SECONDS = 0.1
CALL_TIMEOUT_MS = 10000  # libatspi's own 800 ms fails calls on a busy machine

# The typelib marks the action's name getter deprecated, yet it is the only one Python has.
warnings.filterwarnings("ignore", r"Atspi\.Action\.get_action_name", DeprecationWarning)

LANGUAGES = ("English", "ChineseGB", "ChineseBIG5")


def fail(message):
    print(f"atspi_read_window: {message}", file=sys.stderr)
    sys.exit(1)


def write_settings(config_home, flag, ports=False):
    # As the tool itself saves the language flag: a regedit 5.00 file in UTF-8.
    folder = os.path.join(config_home, "VORDA")
    os.makedirs(folder)
    with open(os.path.join(folder, "KORVEL_Tools.reg"), "w", encoding="utf-8", newline="\n") as f:
        f.write(
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools]\n"
            f'"LanguageFlag"="{flag}"\n\n'
        )
        if ports:
            f.write("[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n")
            f.write('"COM1"="/dev/null"\n')
            f.write("".join(f'"COM{n}"=""\n' for n in range(2, 17)) + "\n")


def quoted(text):
    return json.dumps(text or "", ensure_ascii=False)


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def box(node, origin):
    """Where an object lies in the window, as "X,Y WxH"."""
    # Qt answers in screen coordinates whichever kind is asked for.
    extents = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return f"{extents.x - origin[0]},{extents.y - origin[1]} {extents.width}x{extents.height}"


def describe(node, origin, shown):
    line = (
        f"{node.get_role_name()} @{box(node, origin) if shown else 'hidden'}"
        f" name={quoted(node.get_name())} description={quoted(node.get_description())}"
    )
    if "Text" in node.get_interfaces():
        line += f" text={quoted(Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)))}"
    return line


def window_origin(window):
    extents = Atspi.Component.get_extents(window, Atspi.CoordType.SCREEN)
    return extents.x, extents.y


def walk(node, origin, depth, lines, shown=True):
    # A closed popup's items still claim to be showing: what is inside a hidden object is hidden.
    shown = shown and showing(node)
    lines.append("  " * depth + describe(node, origin, shown))
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            walk(child, origin, depth + 1, lines, shown)


def find_window(pid):
    """The tool's showing top-level window, or None while it has none."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None or app.get_process_id() != pid:
            continue
        # Every read goes to the tool itself, never to a copy cached from earlier events.
        app.set_cache_mask(Atspi.Cache.NONE)
        for child in range(app.get_child_count()):
            window = app.get_child_at_index(child)
            if window is not None and showing(window):
                return window
    return None


def read_tree(tool, deadline):
    """The window's lines once two walks in a row agree."""
    previous = None
    while time.monotonic() < deadline:
        if tool.poll() is not None:
            fail(f"the tool ended with status {tool.returncode} before it could be read")
        try:
            window = find_window(tool.pid)
            if window is not None:
                lines = []
                walk(window, window_origin(window), 0, lines)
                if lines == previous:
                    return window, lines
                previous = lines
                continue
        except GLib.Error:
            pass  # the bus or the window still coming up
        time.sleep(POLL_SECONDS)
    fail(f"no steady window of the tool on the AT-SPI desktop within {APPEAR_SECONDS} s")


def press_exit(window, exit_box):
    """Presses the push button at `exit_box` (x, y in the window) through its action."""
    press_button(window, exit_box)


def wait_for_message(tool, text, deadline):
    """Until the message panel (the label at 8,4) is named `text`."""
    while time.monotonic() < deadline:
        try:
            window = find_window(tool.pid)
            stack = [window] if window is not None else []
            origin = window_origin(window) if window is not None else (0, 0)
            while stack:
                node = stack.pop()
                if node.get_role() == Atspi.Role.LABEL and node.get_name() == text:
                    extents = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
                    if (extents.x - origin[0], extents.y - origin[1]) == (8, 4):
                        return
                stack.extend(node.get_child_at_index(i) for i in range(node.get_child_count()))
        except GLib.Error:
            pass
        time.sleep(POLL_SECONDS)
    fail(f"the message panel did not say {text!r} within {SCAN_SECONDS} s")


def press_button(window, button_box):
    """Presses the push button at `button_box` (x, y in the window) through its action."""
    origin = window_origin(window)
    stack = [window]
    while stack:
        node = stack.pop()
        if node.get_role() == Atspi.Role.PUSH_BUTTON:
            extents = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
            if (extents.x - origin[0], extents.y - origin[1]) == button_box:
                for action in range(Atspi.Action.get_n_actions(node)):
                    if Atspi.Action.get_action_name(node, action) == "Press":
                        Atspi.Action.do_action(node, action)
                        return
                fail(f"the button at {button_box} has no Press action")
        stack.extend(node.get_child_at_index(i) for i in range(node.get_child_count()))
    fail(f"no push button at {button_box} to press")


def main():
    scan = len(sys.argv) == 5 and sys.argv[4] == "scan"
    if len(sys.argv) not in (3, 4, 5) or sys.argv[2] not in LANGUAGES or (
        len(sys.argv) == 5 and not scan
    ):
        fail(f"usage: {sys.argv[0]} KORVEL_TOOLS {'|'.join(LANGUAGES)} [OUTPUT [scan]]")
    if not os.environ.get("DISPLAY"):
        fail("DISPLAY is not set")
    tool_path, flag = sys.argv[1], sys.argv[2]
    if not os.access(tool_path, os.X_OK):
        fail(f"no program at {tool_path}")
    # Stopped from outside, the tool still goes with it (see the finally below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    Atspi.init()
    Atspi.set_timeout(CALL_TIMEOUT_MS, APPEAR_SECONDS * 1000)

    with tempfile.TemporaryDirectory(prefix="korvel-atspi-") as config_home:
        write_settings(config_home, flag, ports=scan)
        env = dict(os.environ)
        env.update(
            QT_QPA_PLATFORM="xcb",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            XDG_CONFIG_HOME=config_home,
            XDG_STATE_HOME=config_home,
        )
        tool = subprocess.Popen([tool_path], env=env, stdout=sys.stderr)
        try:
            window, lines = read_tree(tool, time.monotonic() + APPEAR_SECONDS)
            if scan:
                # Scan Module sits below the panels, where the layout puts it in every language.
                press_button(window, (8, 88))
                wait_for_message(tool, "Module Not Find", time.monotonic() + SCAN_SECONDS)
                window, lines = read_tree(tool, time.monotonic() + APPEAR_SECONDS)
            if len(sys.argv) >= 4:
                with open(sys.argv[3], "w", encoding="utf-8") as output:
                    output.write("\n".join(lines) + "\n")
            else:
                sys.stdout.reconfigure(encoding="utf-8")
                print("\n".join(lines), flush=True)
            # Exit sits at the window's foot, where the layout puts it in every language.
            press_exit(window, (8, 376))
            try:
                status = tool.wait(timeout=EXIT_SECONDS)
            except subprocess.TimeoutExpired:
                fail(f"the tool was still running {EXIT_SECONDS} s after Exit was pressed")
            if status != 0:
                fail(f"the tool ended with status {status} after Exit")
        finally:
            if tool.poll() is None:
                tool.kill()
                tool.wait()


if __name__ == "__main__":
    main()
