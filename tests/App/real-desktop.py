#!/usr/bin/env python3
"""Tavrik on a real desktop: an X server (Xvfb), a window manager (openbox) and the application as
a user starts it.

1. Launches the application 20 times with a crash report left by an earlier run, alternately on
   the first-run guide and on the main window. Each time the crash-report sheet must come up
   above its window in the window manager's stacking order (_NET_CLIENT_LIST_STACKING), hold the
   keyboard (_NET_ACTIVE_WINDOW) and be centred on the window.
2. Runs the access page's layout test under the qt6ct platform theme set to larger fonts, at the
   screen's own scale and scaled by 1.25 and 1.5.

usage: xvfb-run -a -s "-screen 0 1600x1000x24" real-desktop.py TAVRIK ACCESS_PAGE_TEST
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LAUNCHES = 20
CENTRE_TOLERANCE = 24  # pixels: window decorations differ between a dialog and its window
THEME_FONT_PIXELS = 17


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def xprop(*arguments):
    result = subprocess.run(["xprop", *arguments], capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else ""


def window_list(name):
    text = xprop("-root", name)
    if "#" not in text:
        return []
    return [int(w.strip(), 16) for w in text.split("#", 1)[1].split(",") if w.strip()]


def active_window():
    text = xprop("-root", "_NET_ACTIVE_WINDOW")
    if "#" not in text:
        return None
    value = text.split("#", 1)[1].split(",")[0].strip()
    return int(value, 16) if value else None


KNOWN_WINDOWS = {}  # emptied for each launch: the X server hands a closed client's ids out again


def window_facts(window, known=KNOWN_WINDOWS):
    """The process id and the window a dialog belongs to (WM_TRANSIENT_FOR) of `window`; both are
    set before the window is mapped and never change, so they are read once a launch."""
    if window not in known:
        text = xprop("-id", hex(window), "_NET_WM_PID", "WM_TRANSIENT_FOR")
        pid = parent = None
        for line in text.splitlines():
            if line.startswith("_NET_WM_PID") and "=" in line:
                pid = int(line.split("=", 1)[1])
            elif line.startswith("WM_TRANSIENT_FOR") and "#" in line:
                parent = int(line.split("#", 1)[1].strip(), 16)
        if pid is None:
            return None, None  # not yet described: asked again at the next look
        known[window] = (pid, parent)
    return known[window]


def transient_for(window):
    return window_facts(window)[1]


def geometry(window):
    """The window's client area on the screen: x, y, width, height."""
    result = subprocess.run(["xwininfo", "-id", hex(window)], capture_output=True, text=True)
    values = {}
    for line in result.stdout.splitlines():
        if ":" in line:
            key, value = line.split(":", 1)
            values[key.strip()] = value.strip()
    try:
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))
    except (KeyError, ValueError):
        return None


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def start_window_manager(environment):
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=environment,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: "window id" in xprop("-root", "_NET_SUPPORTING_WM_CHECK"), 20, "openbox to manage the screen")
    return manager


def isolated_environment(home):
    environment = dict(os.environ)
    for variable in ("TAVRIK_QUIT_AFTER_MS", "QT_SCALE_FACTOR", "QT_QPA_PLATFORMTHEME", "DBUS_SESSION_BUS_ADDRESS"):
        environment.pop(variable, None)
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    environment.update({
        "QT_QPA_PLATFORM": "xcb", "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_STATE_HOME": os.path.join(home, "state"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"), "XDG_RUNTIME_DIR": runtime,
    })
    return environment


def prepare_home(home, on_main_window):
    reports = os.path.join(home, "state", "Tavrik", "DiagnosticReports")
    os.makedirs(reports)
    with open(os.path.join(reports, "Tavrik-%d-4242.crash" % int(time.time())), "w") as report:
        report.write("Tavrik crash report\nSignal: SIGSEGV\n0 Tavrik 0x1234 main + 12\n")
    folder = os.path.join(home, "folder")
    os.makedirs(os.path.join(folder, "inside"))
    if on_main_window:
        os.makedirs(os.path.join(home, "config", "Tavrik"))
        with open(os.path.join(home, "config", "Tavrik", "Tavrik.conf"), "w") as settings:
            settings.write("[General]\nzembrolDidCompleteOnboarding=true\nzembrolLastScanPath=%s\n"
                           "zembrolShowMenuBarExtra=false\n" % folder)


def windows_of(pid):
    return [w for w in window_list("_NET_CLIENT_LIST_STACKING") if window_facts(w)[0] == pid]


def sheet_settled(pid):
    """The main window and its sheet once the window manager's stacking and focus have stopped
    changing for a moment: the order the window manager ends with, not one it passes through."""
    last = None
    stable_since = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        stacking = windows_of(pid)
        sheets = [w for w in stacking if transient_for(w) is not None]
        state = (tuple(stacking), active_window())
        if sheets and len(stacking) >= 2:
            if state != last:
                last, stable_since = state, time.monotonic()
            elif time.monotonic() - stable_since >= 0.3:
                return stacking, sheets[0]
        time.sleep(0.05)
    fail("no crash-report sheet settled over the window; windows: %s" % windows_of(pid))


def check_launch(tavrik, index):
    on_main_window = index % 2 == 1
    where = "launch %d (%s)" % (index + 1, "main window" if on_main_window else "first-run guide")
    home = tempfile.mkdtemp(prefix="tavrik-desktop-")
    try:
        prepare_home(home, on_main_window)
        KNOWN_WINDOWS.clear()
        process = subprocess.Popen([tavrik], env=isolated_environment(home),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            stacking, sheet = sheet_settled(process.pid)
            main = transient_for(sheet)
            if main not in stacking:
                fail("%s: the sheet belongs to no window of the application" % where)
            if stacking.index(sheet) < stacking.index(main):
                fail("%s: the sheet is stacked below its window: %s" % (where, [hex(w) for w in stacking]))
            if stacking[-1] != sheet:
                fail("%s: the sheet is not the topmost window" % where)
            if active_window() != sheet:
                fail("%s: the sheet does not hold the keyboard" % where)
            sx, sy, sw, sh = geometry(sheet)
            mx, my, mw, mh = geometry(main)
            dx = (sx + sw / 2) - (mx + mw / 2)
            dy = (sy + sh / 2) - (my + mh / 2)
            if abs(dx) > CENTRE_TOLERANCE or abs(dy) > CENTRE_TOLERANCE:
                fail("%s: the sheet %s is not centred on its window %s (off by %d, %d)"
                     % (where, (sx, sy, sw, sh), (mx, my, mw, mh), dx, dy))
        finally:
            process.send_signal(signal.SIGTERM)
            try:
                _, errors = process.communicate(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                fail("%s: the application did not quit" % where)
        if process.returncode != 0:
            fail("%s: the application ended with %s: %s" % (where, process.returncode, errors.decode(errors="replace")))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def check_access_page(test, scale):
    home = tempfile.mkdtemp(prefix="tavrik-theme-")
    try:
        environment = isolated_environment(home)
        theme = os.path.join(home, "config", "qt6ct")
        os.makedirs(theme)
        font = '"DejaVu Serif,%d,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"' % round(THEME_FONT_PIXELS * 72 / 96)
        with open(os.path.join(theme, "qt6ct.conf"), "w") as conf:
            conf.write("[Appearance]\nstyle=Fusion\ncustom_palette=false\n"
                       "[Fonts]\ngeneral=%s\nfixed=%s\n" % (font, font))
        environment.update({"QT_QPA_PLATFORMTHEME": "qt6ct", "TAVRIK_THEME_FONT_PIXELS": str(THEME_FONT_PIXELS)})
        if scale != 1:
            environment["QT_SCALE_FACTOR"] = str(scale)
        result = subprocess.run([test], env=environment, capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            fail("the access page at scale %s under qt6ct:\n%s%s" % (scale, result.stdout, result.stderr))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    tavrik, access_test = sys.argv[1], sys.argv[2]
    for tool in ("openbox", "xprop", "xwininfo"):
        if not shutil.which(tool):
            fail("%s is missing (scripts/install-deps.sh installs it)" % tool)
    manager = start_window_manager(dict(os.environ))
    try:
        for index in range(LAUNCHES):
            check_launch(tavrik, index)
        print("%d launches: the crash-report sheet came up above its window, centred, with the keyboard" % LAUNCHES)
        for scale in (1, 1.25, 1.5):
            check_access_page(access_test, scale)
        print("the access page under qt6ct's larger fonts: every control in its card, every button reached by Tab")
    finally:
        manager.terminate()
        manager.wait(10)


if __name__ == "__main__":
    main()
