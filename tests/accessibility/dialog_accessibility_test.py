#!/usr/bin/python3
"""The Chronex dialog as assistive technology meets it, through the real accessibility bus.

Runs inside a D-Bus session of its own (dbus-run-session). It starts a private X server, the
accessibility bus (at-spi-bus-launcher, which starts the registry) and the real Chronex,
without the right to set the clock, and reads the program's tree with pyatspi as a screen
reader does: every control's role and name, the label of the server field, the NTS box's place
in the tab order, its mnemonic and its key exchange (on loopback), the announcement
of the status line's change at the end of a synchronisation (with a name the resolver refuses
itself, so nothing leaves the machine), and the About box's icon. Every process it starts is
ended before it returns.

Usage: dialog_accessibility_test.py PATH_TO_CHRONEX
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402

DIALOG_TITLE = "Chronex v1.08"
ABOUT_TITLE = "About Chronex"
CAP_SYS_TIME = 25
UNRESOLVABLE = "a..b"
NTS_SERVERS = ["time.cloudflare.com", "nts.netnod.se", "ptbtime1.ptb.de", "ntppool1.time.nl",
               "ptbtime2.ptb.de", "ptbtime3.ptb.de", "ptbtime4.ptb.de", "ntppool2.time.nl"]
NO_KEY_EXCHANGE = "127.0.9.77"
KEY_EXCHANGE_REFUSED = "GetLastError returned 10061"
RETRIEVE_FAILURE = "Failed to retreive time from NTP server, GetLastError returned 11001"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# The seconds a wait on the program may take: many on a loaded machine, with a sanitizer build.
PATIENCE = 90
# An X server on a display number no other X server on this machine uses.
XVFB_FREE_DISPLAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                                 "xvfb-free-display")

failures = []
passed = 0


def check(condition, what, seen=None):
    global passed
    if condition:
        passed += 1
        print("ok   " + what)
    else:
        failures.append(what)
        print("FAIL " + what + ("" if seen is None else ": saw " + repr(seen)))


def end_with_parent():
    # A child that outlives a crashed test is ended with it.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Processes:
    """The processes this test started, ended in reverse order of starting."""

    def __init__(self):
        self.started = []

    def start(self, argv, env, **options):
        process = subprocess.Popen(argv, env=env, preexec_fn=end_with_parent, **options)
        self.started.append(process)
        return process

    def end_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def wait_for(condition, timeout, step=0.1):
    """condition()'s first true value within timeout seconds, else None."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except GLib.Error:
            value = None  # an object that went away while it was read
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(step)


def start_x_server(processes):
    read_end, write_end = os.pipe()
    processes.start([XVFB_FREE_DISPLAY, str(write_end), "-screen", "0", "1280x1024x24"],
                    os.environ.copy(), pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    return ":" + number if number else None


def bus_name_owned(name):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (name,)),
                          GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def chronex_command(chronex):
    """Chronex without CAP_SYS_TIME in any of its sets, whoever runs the test."""
    if os.geteuid() != 0:
        return [chronex]
    return ["setpriv", "--inh-caps", "-sys_time", "--bounding-set", "-sys_time", "--", chronex]


def holds_clock_right(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"):
                if int(value, 16) & (1 << CAP_SYS_TIME):
                    return True
    return False


def described(accessible):
    return (accessible.getRoleName(), accessible.name)


def children(accessible):
    return [child for child in accessible if child is not None]


def targets(accessible, relation_type):
    found = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == relation_type:
            found += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return found


def find_window(application, title):
    for window in children(application):
        if window.getRoleName() == "dialog" and window.name == title:
            return window
    return None


def press(accessible, action_name="Press"):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == action_name:
            return action.doAction(i)
    return False


def run_events_until(condition, timeout):
    """Lets pyatspi deliver events until condition() holds or timeout seconds pass."""
    end = time.monotonic() + timeout

    def poll():
        if condition() or time.monotonic() >= end:
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(50, poll)
    pyatspi.Registry.start()
    return condition()


def check_main_dialog(dialog):
    controls = children(dialog)
    combo = next((c for c in controls if c.getRoleName() == "combo box"), None)
    check(combo is not None, "the server field is a combo box")
    if combo is None:
        return None
    edit = next((c for c in children(combo) if c.getRoleName() == "text"), None)
    check(edit is not None, "the combo box has an edit field")
    if edit is None:
        return None
    value = edit.queryText().getText(0, -1)
    # On this desktop a combo box's own name is its text, as GTK's are: screen readers say its
    # label, which they find through the labelled-by relation.
    shown = [described(c) for c in controls]
    expected = [("push button", "Synchronise time"), ("push button", "Exit"),
                ("status bar", ""), ("label", "SNTP server:"), ("combo box", value),
                ("check box", "Authenticate with NTS"),
                ("check box", "Synchronise time every hour")]
    check(shown == expected, "each control of the dialog has its role and name", shown)
    check(value == "time.nist.gov", "the server field shows the default server", value)
    if shown != expected:
        return None

    label = controls[3]
    check([t.name for t in targets(combo, pyatspi.RELATION_LABELLED_BY)] == ["SNTP server:"],
          "the combo box is labelled \"SNTP server:\"")
    check([described(t) for t in targets(label, pyatspi.RELATION_LABEL_FOR)] ==
          [described(combo)], "\"SNTP server:\" is the label for the combo box")
    unlabelled = [described(c) for c in controls
                  if c != combo and targets(c, pyatspi.RELATION_LABELLED_BY)]
    check(unlabelled == [], "no other control is labelled by a neighbouring text", unlabelled)
    check(described(edit) == ("text", "SNTP server:") and "EditableText" in
          edit.get_interfaces(), "the edit field is an editable text named \"SNTP server:\"",
          described(edit))

    lists = [c for c in children(combo) if c.getRoleName() == "list"]
    entries = [item.name for item in children(lists[0])] if lists else []
    check(len(entries) == 20 and set(NTS_SERVERS) <= set(entries) and "time.nist.gov" in entries,
          "the list holds eighteen servers, NIST's and NTS's", entries)
    return edit


def check_nts_box(dialog, edit, display_env):
    synchronise, status = children(dialog)[0], children(dialog)[2]
    nts, hourly = children(dialog)[5:7]

    def keys(*names):
        return subprocess.run(["xdotool", "search", "--sync", "--name", "^Chronex v1\\.08$",
                               "windowfocus", "--sync", "key"] + list(names),
                              env=display_env, timeout=30).returncode == 0

    def has(accessible, state):
        accessible.clearCache()
        return accessible.getState().contains(state)

    # From "Synchronise time", where the focus is as the dialog opens, past "Exit" and the
    # server field.
    keys("Tab", "Tab", "Tab")
    check(wait_for(lambda: has(nts, pyatspi.STATE_FOCUSED), PATIENCE),
          "three tabs lead to \"Authenticate with NTS\"")
    keys("Tab")
    check(wait_for(lambda: has(hourly, pyatspi.STATE_FOCUSED), PATIENCE),
          "the next tab leads to the hourly box")
    keys("alt+n")
    check(wait_for(lambda: has(nts, pyatspi.STATE_CHECKED), PATIENCE), "Alt+N ticks it")

    # Ticked, the program reaches the key exchange through its TLS module: a loopback address
    # where nothing listens refuses the connection (10061), where a module not found would give
    # 126.
    edit.queryEditableText().setTextContents(NO_KEY_EXCHANGE)
    press(synchronise)

    def status_text():
        status.clearCache()
        return status.name

    shown = wait_for(lambda: KEY_EXCHANGE_REFUSED in status_text(), PATIENCE)
    check(shown, "ticked, a synchronisation runs the key exchange", status_text())
    keys("alt+n")
    check(wait_for(lambda: not has(nts, pyatspi.STATE_CHECKED), PATIENCE),
          "and Alt+N again unticks it")


def check_status_announced(dialog, edit):
    status = children(dialog)[2]
    synchronise = children(dialog)[0]
    announced = []

    def on_event(event):
        try:
            if event.source.getRoleName() != "status bar":
                return
            text = event.any_data if isinstance(event.any_data, str) else event.source.name
            announced.append((event.type, text or ""))
        except GLib.Error:
            pass

    kinds = ["object:property-change:accessible-name", "object:text-changed"]
    for kind in kinds:
        pyatspi.Registry.registerEventListener(on_event, kind)
    edit.queryEditableText().setTextContents(UNRESOLVABLE)
    press(synchronise)
    run_events_until(lambda: any(RETRIEVE_FAILURE in text for _, text in announced), PATIENCE)
    for kind in kinds:
        pyatspi.Registry.deregisterEventListener(on_event, kind)

    check(("object:property-change:accessible-name", RETRIEVE_FAILURE) in announced,
          "the status line's new text is announced, as a status bar's name, when the "
          "synchronisation ends", announced)
    status.clearCache()
    check(status.getRoleName() == "status bar" and status.name == RETRIEVE_FAILURE,
          "the status line is a status bar named by its text, without the line feed",
          (status.getRoleName(), status.name))


def check_about_box(application, display_env):
    # The About box opens from the dialog's menu (Shift+F10), whose item is chosen by its
    # mnemonic; keys go to the dialog's window as a window manager would send them. A pop-up
    # menu is no child of the application: it is found by its showing.
    menus = []

    def on_showing(event):
        try:
            if event.detail1 and event.source.getRoleName() == "popup menu":
                menus.append([item.name for item in children(event.source)])
        except GLib.Error:
            pass

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    opened = subprocess.run(["xdotool", "search", "--sync", "--name", "^Chronex v1\\.08$",
                             "windowfocus", "--sync", "key", "shift+F10"],
                            env=display_env, timeout=30).returncode == 0
    run_events_until(lambda: menus, PATIENCE)
    pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")
    check(opened and menus and menus[0] == ["Minimise", "Close", "", "About Chronex..."],
          "the dialog's menu opens from the keyboard, its items named without their mnemonics",
          menus)
    if not menus:
        return
    subprocess.run(["xdotool", "key", "a"], env=display_env, timeout=30)
    about = wait_for(lambda: find_window(application, ABOUT_TITLE), PATIENCE)
    check(about is not None, "the About box opens")
    if about is None:
        return
    shown = wait_for(lambda: [described(c) for c in children(about)] if
                     len(children(about)) == 4 else None, PATIENCE)
    check(shown == [("image", "Chronex"), ("label", "Chronex, Version 1.08"),
                    ("label", "\u00a9 2026 The Chronex developers"), ("push button", "OK")],
          "the About box's icon is named after the program, and each control has its role and "
          "name", shown)
    press(children(about)[-1])
    check(wait_for(lambda: find_window(application, ABOUT_TITLE) is None, PATIENCE),
          "OK closes the About box")


def main(chronex):
    processes = Processes()
    runtime = tempfile.mkdtemp(prefix="chronex-a11y-")
    try:
        display = start_x_server(processes)
        if display is None:
            check(False, "Xvfb starts")
            return
        env = os.environ.copy()
        env.update({"DISPLAY": display, "XDG_RUNTIME_DIR": runtime})
        processes.start([BUS_LAUNCHER, "--launch-immediately"], env)
        if not wait_for(lambda: bus_name_owned("org.a11y.Bus"), PATIENCE):
            check(False, "the accessibility bus starts")
            return

        chronex_env = dict(env, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        program = processes.start(chronex_command(chronex), chronex_env)
        desktop = pyatspi.Registry.getDesktop(0)
        application = wait_for(lambda: next((a for a in children(desktop)
                                             if a.name == "Chronex"), None), PATIENCE)
        dialog = application and wait_for(lambda: find_window(application, DIALOG_TITLE), PATIENCE)
        check(dialog is not None, "the dialog appears on the accessibility bus")
        if dialog is None:
            return
        if holds_clock_right(program.pid):
            check(False, "Chronex runs without CAP_SYS_TIME")
            return

        edit = check_main_dialog(dialog)
        if edit is not None:
            check_nts_box(dialog, edit, env)
            check_status_announced(dialog, edit)
        check_about_box(application, env)

        press(children(dialog)[1])  # Exit
        try:
            code = program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "Exit ends the program", code)
    finally:
        processes.end_all()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
    print("%d passed, %d failed" % (passed, len(failures)))
    sys.exit(1 if failures or not passed else 0)
