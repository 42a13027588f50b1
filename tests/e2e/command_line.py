#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starts the real player with a file, a disc or a bad name on its command line.

Under Xvfb with its own session bus, as the desktop starts it from "Open With":
a WAV is heard on the test sink's monitor and its length shown; a disc image
named on the command line plays its track 1, in place of the one that
CDPLAYER_CD_DEVICE names; a text file, a missing file and a folder each say
"Invalid filename." and leave the panel idle with the player still running;
two arguments end it at once with exit code 2, and --help and --version answer,
all with no display to open a window on.
Needs the test sound server (./test).
Usage: command_line.py PATH-TO-CDPLAYER
"""
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse

from accessibility import Reader, Session, answer_message, check, main, message_box, wait_for, walk, window_of
from user_flow import CD_TONES, WAV_HZ, Monitor, User, expect_pitch, write_disc, write_wav


SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"


def start(session, reader, argument, cd_setting):
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["CDPLAYER_CD_DEVICE"] = cd_setting
    env["CDPLAYER_SOUNDFONT"] = SOUNDFONT  # the one the suite pins, whatever the system's default
    player = session.spawn([session.binary, argument], env=env)
    app = wait_for("the player on the accessibility desktop",
                   lambda: check(player.poll() is None, "the player ended at start") or reader.application())
    window = wait_for("the window", lambda: (w := window_of(reader, app)) and reader.showing(w) and w)
    return player, app, User(reader, window)


def leave(player):
    player.terminate()
    player.wait(timeout=10)


def plays(session, reader, folder, argument, cd_setting, pitch, duration, what):
    monitor = Monitor(folder, "".join(c if c.isalnum() else "-" for c in what))
    player, app, user = start(session, reader, argument, cd_setting)
    wait_for("%s to play" % what, lambda: user.text_of("text", "Time Run").strip() not in ("", "00:00", "[0]  00:00"),
             15)
    time.sleep(0.5)
    heard = monitor.stop()
    shown = user.text_of("label", "Duration Of Track")
    check(shown == duration, "%s: the length reads '%s', not '%s'" % (what, shown, duration))
    check(message_box(reader, app) is None, "%s: a message box is up" % what)
    leave(player)
    expect_pitch(heard, pitch, what)


def refused(session, reader, folder, argument, cd_setting, what):
    player, app, user = start(session, reader, argument, cd_setting)
    said = answer_message(reader, app)
    check(said.strip() == "Invalid filename.", "%s: the message says '%s'" % (what, said))
    for name in ("CD Player", "Wave", "Midi"):
        check(reader.sensitive(user.control("push button", name)), "%s: '%s' cannot be pressed" % (what, name))
    check(not [n for n in walk(user.window) if n.name == "Duration Of Track" and reader.showing(n)],
          "%s: a length is shown" % what)
    time.sleep(0.3)
    check(player.poll() is None, "%s: the player ended" % what)
    leave(player)
    print("%s: Invalid filename., idle panel, still running" % what)


def answered_without_a_window(session, wav):
    """Help, the version and usage errors: answered at once, with no display to open a window on."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    cases = [
        # (what, arguments, exit code, stdout has, stderr has)
        ("two arguments", [wav, wav], 2, None, "Usage:"),
        ("an unknown option", ["--loud", wav], 2, None, "Unknown option 'loud'"),
        ("--help", ["--help"], 0, "[FILE | DEVICE | URI]", None),
        ("--version", ["--version"], 0, "Mavo Cd Player 1.0", None),
    ]
    for what, arguments, code, out, err in cases:
        result = subprocess.run([session.binary] + arguments, capture_output=True, text=True, timeout=30, env=env)
        check(result.returncode == code, "%s: exit code %d, expected %d" % (what, result.returncode, code))
        check(out is None and result.stdout == "" or out is not None and out in result.stdout,
              "%s: stdout %r" % (what, result.stdout))
        check(err is None and result.stderr == "" or err is not None and err in result.stderr,
              "%s: stderr %r" % (what, result.stderr))
        print("%s: exit code %d" % (what, code))


def run(binary):
    check(os.environ.get("PULSE_SERVER"), "no test sound server: run through ./test")
    with Session(binary) as session, tempfile.TemporaryDirectory(prefix="cdplayer-args.") as folder:
        named = os.path.join(folder, "a tone.mid")  # a WAV by its content, whatever its name says
        os.rename(write_wav(folder), named)
        wav = write_wav(folder)
        disc_folder = os.path.join(folder, "named")
        os.mkdir(disc_folder)
        cue = write_disc(disc_folder)
        # The setting names a disc whose track 1 sounds otherwise: the command line must win.
        other_folder = os.path.join(folder, "setting")
        os.mkdir(other_folder)
        setting = write_disc_with_tone(other_folder, CD_TONES[2])
        text = os.path.join(folder, "notes.wav")
        with open(text, "w") as out:
            out.write("not a wave\n")

        answered_without_a_window(session, wav)
        session.start_display()
        session.start_session_bus()
        import pyatspi  # connects to the session bus named above

        reader = Reader(pyatspi)
        plays(session, reader, folder, wav, setting, WAV_HZ, "00:03", "cdplayer tone.wav")
        plays(session, reader, folder, "file://" + urllib.parse.quote(named), setting, WAV_HZ, "00:03",
              "cdplayer file:///a%20tone.mid")
        plays(session, reader, folder, cue, setting, CD_TONES[0], "00:04", "cdplayer disc.cue")
        for argument, what in ((text, "a text file"), (os.path.join(folder, "missing.wav"), "a missing file"),
                               (folder, "a folder")):
            refused(session, reader, folder, argument, setting, what)


def write_disc_with_tone(folder, hz):
    import user_flow
    saved = user_flow.CD_TONES
    user_flow.CD_TONES = [hz]
    try:
        return write_disc(folder)
    finally:
        user_flow.CD_TONES = saved


if __name__ == "__main__":
    sys.exit(main(run, __doc__, "command line test"))
