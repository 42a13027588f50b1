#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the real player through AT-SPI as a screen reader does.

Starts Xvfb, a private D-Bus session bus (the accessibility bus and its
registry are started from it on demand) and the player with Qt's AT-SPI
bridge on, its CD device a silent two-track disc image written here. Finds
the player on the accessibility desktop and checks the names, roles, texts
and states of its controls in the idle panel and, after choosing the CD
through the button's own action, the read-outs of the loaded disc. Follows
the focus that Tab moves through every usable control, starts the disc
with Return, reads the About box opened with Alt+H and leaves through
Alt+F, Exit. Needs the test sound server (./test).
Usage: accessibility.py PATH-TO-CDPLAYER
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLE = "Mavo Cd Player 1.0 "
APPLICATION = "Mavo Cd Player"
DEVICE_BUTTONS = ["CD Player", "Wave", "Midi", "Stop", "Exit"]
TRANSPORT = ["Prev", "Next", "Play", "Pause", "Back", "Step", "Stop", "Record", "Eject"]
# Roles of the things a user works with or reads; containers and the inner parts of a combo box are left out.
CONTROL_ROLES = {"push button", "text", "combo box", "progress bar", "label", "menu item", "panel"}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=10.0):
    """Polls probe() until it returns something true; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = probe()
        except Failure:
            raise
        except Exception:  # the tree changes under us while the window rearranges
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


class Session:
    """Xvfb, a session bus and the player, each ended when the session closes."""

    def __init__(self, binary):
        self.binary = binary
        self.runtime = tempfile.mkdtemp(prefix="cdplayer-a11y.")
        os.chmod(self.runtime, 0o700)
        self.processes = []
        self.xvfb_log = None

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None and self.xvfb_log is not None:
            with open(self.xvfb_log.name) as text:
                sys.stdout.write("Xvfb said:\n" + text.read())
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.xvfb_log is not None:
            self.xvfb_log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def spawn(self, args, **kwargs):
        process = subprocess.Popen(args, **kwargs)
        self.processes.append(process)
        return process

    def start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb_log = open(os.path.join(self.runtime, "xvfb.log"), "w")
        # Without -noreset the server resets when xdpyinfo below leaves, turning the player away meanwhile.
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                    "-noreset"], pass_fds=(write_end,), stdout=self.xvfb_log, stderr=self.xvfb_log)
        os.close(write_end)
        with os.fdopen(read_end) as ready:  # Xvfb writes the display number once it takes clients
            number = ready.readline().strip()
        check(number, "Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        wait_for("the display %s to answer" % os.environ["DISPLAY"],
                 lambda: subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0)

    def start_session_bus(self):
        # The accessibility bus launcher is started by this bus and keeps its socket in the runtime folder.
        os.environ["XDG_RUNTIME_DIR"] = self.runtime
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=1"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        check(address, "the session bus did not start")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)  # the accessibility bus is the one this session bus starts

    def start_player(self):
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["CDPLAYER_CD_DEVICE"] = write_disc(self.runtime)
        return self.spawn([self.binary], env=env)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def describe(node):
    return "%s '%s'" % (node.getRoleName(), node.name)


class Reader:
    """What a screen reader asks of the player's accessible objects."""

    def __init__(self, pyatspi):
        self.pyatspi = pyatspi

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APPLICATION:
                return app
        return None

    def has(self, node, state):
        return node.getState().contains(state)

    def showing(self, node):
        return self.has(node, self.pyatspi.STATE_SHOWING)

    def sensitive(self, node):
        return self.has(node, self.pyatspi.STATE_SENSITIVE)

    def text(self, node):
        try:
            text = node.queryText()
        except NotImplementedError:
            raise Failure(describe(node) + " offers no text")
        return text.getText(0, -1)

    def value(self, node):
        return node.queryValue().currentValue

    def act(self, node, name):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check(name in names, "%s has no action %s (has %s)" % (describe(node), name, names))
        action.doAction(names.index(name))

    def labels_of(self, node):
        return [r.getTarget(i).name for r in node.getRelationSet()
                if r.getRelationType() == self.pyatspi.RELATION_LABELLED_BY for i in range(r.getNTargets())]

    def find(self, root, role, name):
        found = [n for n in walk(root) if n.getRoleName() == role and n.name == name]
        check(found, "no %s '%s'" % (role, name))
        return found

    def one(self, root, role, name):
        found = self.find(root, role, name)
        check(len(found) == 1, "%d of %s '%s'" % (len(found), role, name))
        return found[0]


def window_of(reader, app):
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.getRoleName() == "frame" and child.name == TITLE:
            return child
    return None


def message_box(reader, app):
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.getRoleName() in ("alert", "dialog") and reader.showing(child):
            return child
    return None


def answer_message(reader, app):
    """Reads the message box that is up and presses its OK; returns what it said."""
    box = wait_for("a message box", lambda: message_box(reader, app))
    check(box.name == APPLICATION, "the message box is titled '%s'" % box.name)
    said = " ".join(n.name for n in walk(box) if n.getRoleName() == "label" and n.name)
    check(said.strip(), "the message box says nothing a screen reader can read")
    reader.act(reader.one(box, "push button", "OK"), "Press")
    wait_for("the message box to close", lambda: message_box(reader, app) is None)
    return said


def controls(node):
    """The node and what lies under it, without the inner parts of combo boxes."""
    yield node
    if node.getRoleName() == "combo box":
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from controls(child)


def check_every_control_named(reader, window):
    for node in controls(window):
        role = node.getRoleName()
        if role not in CONTROL_ROLES:
            continue
        check(node.name.strip() != "", "a %s has no name" % role)


def check_idle_panel(reader, window):
    check_every_control_named(reader, window)
    frame1 = reader.one(window, "panel", "CD Player")
    buttons = [n for n in walk(frame1) if n.getRoleName() == "push button" and reader.showing(n)]
    check([b.name for b in buttons] == DEVICE_BUTTONS + TRANSPORT,
          "the buttons read %s" % [b.name for b in buttons])
    for b in buttons[:len(DEVICE_BUTTONS)]:
        check(reader.sensitive(b) and reader.has(b, reader.pyatspi.STATE_FOCUSABLE), describe(b) + " cannot be used")
        check(b.description == b.name, "%s describes itself as '%s'" % (describe(b), b.description))
    for b in buttons[len(DEVICE_BUTTONS):]:
        check(not reader.sensitive(b), describe(b) + " can be pressed with nothing open")
        check(reader.has(b, reader.pyatspi.STATE_FOCUSABLE), describe(b) + " is not focusable")

    device = reader.one(window, "label", "Device")
    check(reader.text(device) == "", "the device read-out says '%s' at start" % reader.text(device))
    time_run = reader.one(window, "text", "Time Run")
    check(not reader.showing(time_run), "the time read-out shows at start")
    check(reader.has(time_run, reader.pyatspi.STATE_READ_ONLY), "the time read-out can be edited")
    for hidden in [("progress bar", "Volume"), ("push button", "Volume down"), ("push button", "Volume up"),
                   ("label", "Duration Of Track")]:
        check(not reader.showing(reader.one(window, *hidden)), "%s '%s' shows at start" % hidden)
    # A combo box is named by its text, the chosen track; its label comes through the relation.
    tracks = [n for n in walk(window) if n.getRoleName() == "combo box"]
    check(len(tracks) == 1 and not reader.showing(tracks[0]), "the track list shows at start")
    check("Track No." in reader.labels_of(tracks[0]), "the track list is labelled %s" % reader.labels_of(tracks[0]))

    menus = [n for n in walk(window) if n.getRoleName() == "menu item" and reader.showing(n)]
    check([m.name for m in menus] == ["File", "Help"], "the menu bar reads %s" % [m.name for m in menus])
    reader.one(window, "menu item", "Exit")
    reader.one(window, "menu item", "About")


def write_disc(folder, tracks=2, seconds=3):
    """A BIN/CUE image of silent audio tracks, each a whole number of seconds."""
    sector_bytes, sectors_per_second = 2352, 75
    with open(os.path.join(folder, "disc.bin"), "wb") as image:
        image.write(bytes(sector_bytes * sectors_per_second * seconds * tracks))
    cue = os.path.join(folder, "disc.cue")
    with open(cue, "w") as sheet:
        sheet.write('FILE "disc.bin" BINARY\n')
        for track in range(tracks):
            start = seconds * track
            sheet.write("  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:00\n" % (track + 1, start // 60, start % 60))
    return cue


def check_disc_panel(reader, window):
    """Chooses the CD through the button's action and reads the loaded disc as a screen reader would."""
    reader.act(reader.one(window, "push button", "CD Player"), "Press")
    time_run = reader.one(window, "text", "Time Run")
    wait_for("the disc to load", lambda: reader.showing(time_run) and reader.text(time_run) == "[0]  00:00")
    check(reader.has(time_run, reader.pyatspi.STATE_READ_ONLY), "the time read-out can be edited")
    for name, text in [("Device", "CD Player"), ("Total tracks", "Total tracks:  2"), ("Duration Of Track", "00:03")]:
        readout = reader.one(window, "label", name)
        check(reader.showing(readout) and reader.text(readout) == text,
              "the read-out '%s' says '%s', not '%s'" % (name, reader.text(readout), text))
    for name in ("CD Player", "Wave", "Midi"):
        button = reader.find(window, "push button", name)[0]
        check(not reader.sensitive(button), "%s is still enabled with the CD chosen" % describe(button))
    tracks = [n for n in walk(window) if n.getRoleName() == "combo box"][0]
    check(reader.showing(tracks) and reader.sensitive(tracks), "the track list cannot be used")
    check(tracks.name == "1", "the track list reads '%s'" % tracks.name)
    volume = reader.one(window, "progress bar", "Volume")
    check(reader.showing(volume), "the volume bar is hidden with the CD chosen")
    check(0 < reader.value(volume) <= 2000, "the volume bar reads %s" % reader.value(volume))
    for name in ("Volume down", "Volume up"):
        button = reader.one(window, "push button", name)
        check(reader.showing(button) and reader.sensitive(button), describe(button) + " cannot be used")
    for label in ("Duration Of Track :", "Time Run :", "Track No.", "Volume"):
        check(reader.showing(reader.one(window, "label", label)), "label '%s' is hidden" % label)
    check_every_control_named(reader, window)


def keys(*names):
    """Types on the X keyboard into the window that has the focus, as a user does."""
    subprocess.run(["xdotool", "key", *names], check=True)


def focus_window():
    found = subprocess.run(["xdotool", "search", "--name", "^Mavo Cd Player 1\\.0 $"],
                           capture_output=True, text=True).stdout.split()
    check(found, "xdotool finds no window titled '%s'" % TITLE)
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], check=True)


def open_menu_by_keyboard(reader, window, accelerator, item):
    """Opens a menu with its Alt accelerator and waits until the screen reader sees its item."""
    keys(accelerator)
    return wait_for("'%s' to show after %s" % (item, accelerator),
                    lambda: reader.showing(node := reader.one(window, "menu item", item)) and node)


def key_of(node):
    """Tells controls apart that share a name (the window's Stop and the media control's)."""
    return (node.getRoleName(), node.name, node.parent.name, node.getIndexInParent())


def focused(reader, window):
    """The control with the keyboard focus; an editable combo box holds it in its inner text."""
    found = [n for n in controls(window)
             if any(reader.has(part, reader.pyatspi.STATE_FOCUSED) for part in walk(n))
             and (n.getRoleName() == "combo box" or n.childCount == 0)]
    return key_of(found[0]) if len(found) == 1 else None


def tab(reader, window, before, *first):
    """Presses Tab (after any keys named in first) and returns the control it focuses."""
    keys(*first, "Tab")
    return wait_for("the focus to move on from %s" % (before,),
                    lambda: (now := focused(reader, window)) and now != before and now)


def tab_to(reader, window, wanted, limit):
    now = focused(reader, window)
    for _ in range(limit):
        if now == wanted:
            break
        now = tab(reader, window, now)
    check(now == wanted, "Tab never reached %s" % (wanted,))


def check_tab_walks_every_control(reader, window, player):
    """Tab visits, in reading order, every control the screen reader shows as usable, and comes round."""
    usable = [key_of(n) for n in controls(window)
              if n.getRoleName() in ("push button", "combo box", "text") and reader.showing(n)
              and reader.sensitive(n) and reader.has(n, reader.pyatspi.STATE_FOCUSABLE)]
    check(len(usable) > 4, "only %s can be used" % usable)
    focus_window()
    tab_to(reader, window, usable[0], 2 * len(usable))
    heard = [usable[0]]
    for _ in usable:
        heard.append(tab(reader, window, heard[-1]))
    check(heard == usable + usable[:1],
          "Tab went through %s, not %s" % ([k[1] for k in heard], [k[1] for k in usable]))
    # The Tab after them shows that both were handled.
    check(tab(reader, window, heard[-1], "Escape", "Escape") == usable[1], "Escape moved the focus")
    check(player.poll() is None and reader.showing(window), "Escape closed the window")


def check_return_presses(reader, window):
    """Return on the focused Play starts the disc, and the time read-out moves on."""
    tab_to(reader, window, key_of(reader.one(window, "push button", "Play")), 30)
    keys("Return")
    time_run = reader.one(window, "text", "Time Run")
    said = wait_for("the time read-out to move", lambda: (t := reader.text(time_run)) != "[0]  00:00" and t)
    check(said in ("[ 1]  00:01", "[ 1]  00:02", "[ 2]  00:00", "[ 2]  00:01"), "the time read-out says '%s'" % said)


def check_about(reader, app, window):
    # Menu items act at once, so a box they open would hold the action's answer: use the keyboard.
    focus_window()
    open_menu_by_keyboard(reader, window, "alt+h", "About")
    keys("a")
    said = answer_message(reader, app)
    check("This program is freeware" in said, "the About box reads '%s'" % said)


def run(binary):
    check(os.environ.get("PULSE_SERVER"), "no test sound server: run through ./test")
    with Session(binary) as session:
        session.start_display()
        session.start_session_bus()
        import pyatspi  # connects to the session bus named above

        reader = Reader(pyatspi)
        player = session.start_player()
        app = wait_for("the player on the accessibility desktop",
                       lambda: check(player.poll() is None, "the player ended at start") or reader.application())
        window = wait_for("the window '%s'" % TITLE,
                          lambda: (w := window_of(reader, app)) is not None and reader.showing(w) and w)
        check_idle_panel(reader, window)
        check_disc_panel(reader, window)
        check_tab_walks_every_control(reader, window, player)
        check_return_presses(reader, window)
        check_about(reader, app, window)

        focus_window()
        open_menu_by_keyboard(reader, window, "alt+f", "Exit")
        keys("e")
        try:
            code = player.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("File > Exit did not end the player")
        check(code == 0, "the player exited with %d" % code)


def main(test=None, usage=__doc__, name="accessibility test"):
    """Runs a test on the player named on the command line; 0 when it passed."""
    if len(sys.argv) != 2:
        print(usage)
        return 2
    try:
        (test or run)(sys.argv[1])
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    print("%s passed" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
