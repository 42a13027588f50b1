#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times the player's first MIDI open and its first note, from outside, as a user meets them.

  midi_timing.py CDPLAYER FIRST_SOUND MIDI LENGTH SOUNDFONT|-
starts the real player (CDPLAYER_SOUNDFONT set to SOUNDFONT, or unset for "-") under its own Xvfb
and session bus with Qt's AT-SPI bridge on, clicks Midi, types the file's path into the dialog and
presses Return, then reads the length read-out through AT-SPI over and over until it shows LENGTH
(mm:ss). It waits until the player has settled (the song's presets load after the open: its
threads then use less than SETTLED_NS of CPU in SETTLED_SPAN_S), then clicks Play. FIRST_SOUND
(bench_first_sound) records the test sink's monitor from before the open.
Return and the click are sent with the XTest extension from this process, timed just before they
are sent (CLOCK_MONOTONIC). Prints "open <ms> poll <ms> settled <ms> play <ms>": Return to the
length shown, the span in which the length appeared (from the start of the look before the one that
saw it, which found the read-out not on screen yet or showing something else, to the end of that
one: the resolution of "open"), Return to the start of the span in which the player was found
settled, and the click to the first sound.
Needs the test sound server (bench/run starts it).
"""
import ctypes
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from accessibility import Failure, Reader, Session, check, wait_for, walk, window_of  # noqa: E402

XK_RETURN = 0xFF0D
SETTLED_NS = 5_000_000
SETTLED_SPAN_S = 0.25


def cpu_ns(pid):
    """Time on a CPU of every thread of a process, from the scheduler's statistics."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended
    return total


def wait_until_settled(pid):
    """Returns when the process began a span of SETTLED_SPAN_S in which it used less than SETTLED_NS."""
    deadline = time.monotonic() + 30
    while True:
        start, used = time.monotonic_ns(), cpu_ns(pid)
        time.sleep(SETTLED_SPAN_S)
        if cpu_ns(pid) - used < SETTLED_NS:
            return start
        check(time.monotonic() < deadline, "the player did not settle in 30 s")


class FakeInput:
    """Keys and clicks sent through XTest, with the moment each is sent."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        for name in ("XTestFakeKeyEvent", "XTestFakeButtonEvent"):
            getattr(self.xtst, name).argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(os.environ["DISPLAY"].encode())
        check(self.display, "no X display for XTest")

    def key(self, keysym):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        at = time.monotonic_ns()
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XSync(self.display, 0)
        return at

    def click(self):
        """A left click where the pointer is; the time is that of the press (the button acts on release)."""
        at = time.monotonic_ns()
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XSync(self.display, 0)
        return at

    def close(self):
        self.x11.XCloseDisplay(self.display)


def showing(reader, window, role, name):
    found = [n for n in walk(window) if n.getRoleName() == role and n.name == name and reader.showing(n)]
    check(found, "no %s '%s' on screen" % (role, name))
    return found[0]


def centre(reader, node):
    e = node.queryComponent().getExtents(reader.pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def run(binary, first_sound, midi, length, soundfont):
    with Session(binary) as session:
        session.start_display()
        session.start_session_bus()
        import pyatspi  # connects to the session bus named above

        reader = Reader(pyatspi)
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.pop("CDPLAYER_SOUNDFONT", None)
        if soundfont != "-":
            env["CDPLAYER_SOUNDFONT"] = soundfont
        player = session.spawn([binary], env=env)
        wait_for("the player on the accessibility desktop",
                 lambda: check(player.poll() is None, "the player ended at start") or reader.application())
        window = wait_for("the window",
                          lambda: (w := window_of(reader, reader.application())) and reader.showing(w) and w)
        time.sleep(1.0)  # settled: the start's volume write and first paint are behind it
        # The monitor is recorded from before the open, so that the sink runs alike at the open and
        # at Play: a stream made while the sink stood idle and played after it woke for another
        # client starts a graph period or so later on PipeWire (bench_uncork_floor shows it too).
        recorder = subprocess.Popen([first_sound, "1500"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        check(recorder.stdout.readline().strip() == "ready", "the monitor recorder did not start")
        x, y = centre(reader, showing(reader, window, "push button", "Midi"))
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)
        dialog = wait_for("the file dialog", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Sequencer$"], capture_output=True,
            text=True).stdout.split())
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog[0]], check=True)
        subprocess.run(["xdotool", "type", "--delay", "5", midi], check=True)
        time.sleep(0.5)  # the dialog's completer settles before Return
        fake = FakeInput()
        pressed = fake.key(XK_RETURN)
        deadline = pressed + 10_000_000_000
        starts = []  # when each look at the read-out began (a look that found no read-out counts too)
        duration = None  # the track read-outs are on screen only with a device open
        while True:
            before = time.monotonic_ns()
            try:
                if duration is None:
                    duration = showing(reader, window, "label", "Duration Of Track")
                text = reader.text(duration)
            except Exception:  # not on screen yet, or busy while the window rearranges
                text = None
            after = time.monotonic_ns()
            starts.append(before)
            if text == length:
                break
            check(after < deadline, "the length read-out never showed %s (last read %r)" % (length, text))
        open_ms = (after - pressed) / 1e6
        # The length appeared after the start of the look before the last one and before the end of the last.
        poll_ms = (after - (starts[-2] if len(starts) > 1 else pressed)) / 1e6

        settled_ms = (wait_until_settled(player.pid) - pressed) / 1e6
        x, y = centre(reader, showing(reader, window, "push button", "Play"))
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
        clicked = fake.click()
        out, _ = recorder.communicate("%d\n" % clicked, timeout=20)
        fake.close()
        check(recorder.returncode == 0, "no sound after Play: %s" % out.strip())
        play_ms = float(out.split()[1])
        print("open %.2f poll %.2f settled %.2f play %.2f" % (open_ms, poll_ms, settled_ms, play_ms))


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    try:
        run(*sys.argv[1:])
    except Failure as failure:
        sys.exit("midi_timing: " + str(failure))
