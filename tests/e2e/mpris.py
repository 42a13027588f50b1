#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real player through MPRIS 2 with playerctl, as the desktop's media keys do.

On a private session bus, the player starts with a disc image whose cue sheet carries
CD-Text and plays its track 1. Each case is a playerctl command (or a raw D-Bus call
where playerctl would not send one), the status it must leave, and what the test
sink's monitor must then hear: a track's tone or silence. Then the metadata, the
volume, a second player's bus name, opening a file by URI and Quit.
Needs the test sound server (./test).
Usage: mpris.py PATH-TO-CDPLAYER
"""
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse
import wave

from accessibility import Failure, Session, check, main, wait_for
from user_flow import CD_TONES, WAV_HZ, Monitor, pitch_heard, write_wav

PLAYER = "MavoCdPlayer"
SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
TITLES = ["Low Sine", None, "High Sine"]  # CD-Text per track; track 2 has none
ALBUM, ARTIST = "Tönë Album", "The Sines"
CD_TRACK_SECONDS = 15  # long enough that track 1 still plays through the cases that expect it


def write_disc(folder):
    import math
    import struct
    rate = 44100
    with open(os.path.join(folder, "disc.bin"), "wb") as data:
        for hz in CD_TONES:
            # Every tone here has a whole number of periods in a second: write one second, repeated.
            second = [int(0.4 * 32767 * math.sin(2 * math.pi * hz * i / rate)) for i in range(rate)]
            data.write(struct.pack("<%dh" % (2 * rate), *[v for s in second for v in (s, s)]) * CD_TRACK_SECONDS)
    cue = os.path.join(folder, "disc.cue")
    with open(cue, "w", encoding="utf-8") as text:
        text.write('TITLE "%s"\nPERFORMER "%s"\nFILE "disc.bin" BINARY\n' % (ALBUM, ARTIST))
        for track, title in enumerate(TITLES):
            text.write("  TRACK %02d AUDIO\n" % (track + 1))
            if title:
                text.write('    TITLE "%s"\n' % title)
            seconds = CD_TRACK_SECONDS * track
            text.write("    INDEX 01 %02d:%02d:00\n" % (seconds // 60, seconds % 60))
    return cue


def playerctl(*args, player=PLAYER):
    result = subprocess.run(["playerctl", "--player=" + player] + list(args), capture_output=True, text=True,
                            timeout=10)
    return result.stdout.strip()


def call(method, *args, interface="org.mpris.MediaPlayer2.Player"):
    """A method call as any MPRIS client sends it, where playerctl would refuse to send it."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.mpris.MediaPlayer2." + PLAYER,
                    "/org/mpris/MediaPlayer2", "%s.%s" % (interface, method)] + list(args),
                   check=True, capture_output=True, timeout=10)


def status_becomes(wanted, what):
    wait_for("%s: status %s (is %s)" % (what, wanted, playerctl("status")), lambda: playerctl("status") == wanted, 10)


def heard(folder, what):
    """What the sink plays over the next second: the pitch of a tone, or None for silence."""
    monitor = Monitor(folder, "".join(c if c.isalnum() else "-" for c in what))
    time.sleep(1.0)
    samples = monitor.stop()
    loud = [s for s in samples if abs(s) > 300]
    if len(loud) < len(samples) // 20:
        return None
    return pitch_heard(samples)


def expect_heard(folder, what, hz):
    got = heard(folder, what)
    if hz is None:
        check(got is None, "%s: heard %s Hz, expected silence" % (what, got))
        print("%s: silence" % what)
    else:
        check(got is not None and abs(got - hz) <= 8, "%s: heard %s, expected %d Hz" % (what, got, hz))
        print("%s: heard %d Hz" % (what, got))


def run(binary):
    check(os.environ.get("PULSE_SERVER"), "no test sound server: run through ./test")
    with Session(binary) as session, tempfile.TemporaryDirectory(prefix="cdplayer-mpris.") as folder:
        cue = write_disc(folder)
        wav = write_wav(folder)
        session.start_session_bus()
        # The soundfont the suite pins: the system's default may be one that takes seconds to load.
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", CDPLAYER_SOUNDFONT=SOUNDFONT)
        env.pop("CDPLAYER_CD_DEVICE", None)
        player = session.spawn([binary, cue], env=env)
        wait_for("the player on the bus", lambda: check(player.poll() is None, "the player ended") or
                 PLAYER in playerctl("--list-all", player="%any").split(), 15)
        status_becomes("Playing", "cdplayer disc.cue")

        # The metadata of track 1, from the cue sheet's CD-Text, and its length.
        meta = "{{mpris:trackid}}|{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}|{{xesam:trackNumber}}"
        got = playerctl("metadata", "--format", meta)
        check(got == "'/org/example/MavoCdPlayer/Track/1'|Low Sine|%s|%s|%d|1" % (ARTIST, ALBUM, CD_TRACK_SECONDS * 10**6),
              "track 1's metadata: %s" % got)
        check(playerctl("metadata", "xesam:url") == "file://" + urllib.parse.quote(cue), "the url: %s" %
              playerctl("metadata", "xesam:url"))

        cases = [
            # (what, command, status after it, what the sink plays then)
            ("started with the disc", None, "Playing", CD_TONES[0]),
            ("pause", lambda: playerctl("pause"), "Paused", None),
            ("play", lambda: playerctl("play"), "Playing", CD_TONES[0]),
            ("play-pause while playing", lambda: playerctl("play-pause"), "Paused", None),
            ("play-pause while paused", lambda: playerctl("play-pause"), "Playing", CD_TONES[0]),
            ("SetPosition to 10 s into track 1", lambda: playerctl("position", "10"), "Playing", CD_TONES[0]),
            ("next", lambda: playerctl("next"), "Playing", CD_TONES[1]),
            ("stop", lambda: playerctl("stop"), "Stopped", None),
            ("Play with the panel idle (its button greyed)", lambda: call("Play"), "Stopped", None),
        ]
        for what, command, status, hz in cases:
            if command:
                command()
            status_becomes(status, what)
            expect_heard(folder, what, hz)
            if what.startswith("SetPosition"):
                position = float(playerctl("position"))
                check(10.0 <= position < CD_TRACK_SECONDS, "the position after SetPosition: %s s" % position)
            if what == "next":
                got = playerctl("metadata", "--format", meta)
                check(got == "'/org/example/MavoCdPlayer/Track/2'|Track 2|%s|%s|%d|2" % (ARTIST, ALBUM,
                                                                                      CD_TRACK_SECONDS * 10**6),
                      "track 2's metadata: %s" % got)
        check(playerctl("metadata") == "", "metadata after stop: %s" % playerctl("metadata"))

        # Opening by URI plays as the command line does; the file's name is its title.
        call("OpenUri", "string:" + "file://" + urllib.parse.quote(wav))
        status_becomes("Playing", "OpenUri")
        check(playerctl("metadata", "xesam:title") == "tone", "the WAV's title: %s" % playerctl("metadata", "xesam:title"))
        check(playerctl("metadata", "mpris:length") == "3000000", "the WAV's length: %s" %
              playerctl("metadata", "mpris:length"))
        expect_heard(folder, "OpenUri of a WAV", WAV_HZ)

        # The volume is the speaker's: 0.5 is 32768 of 65536.
        playerctl("volume", "0.5")
        wait_for("the volume to read 0.5", lambda: abs(float(playerctl("volume")) - 0.5) < 0.001)
        sink = subprocess.run(["pactl", "get-sink-volume", "@DEFAULT_SINK@"], capture_output=True, text=True).stdout
        check("32768" in sink, "the sink's volume after 0.5: %s" % sink)
        subprocess.run(["pactl", "set-sink-volume", "@DEFAULT_SINK@", "65536"], check=True)

        # A second player takes a name of its own.
        second = session.spawn([binary], env=env)
        instance = "%s.instance%d" % (PLAYER, second.pid)
        wait_for("the second player as %s" % instance, lambda: instance in playerctl("--list-all", player="%any"))
        call("Quit", interface="org.mpris.MediaPlayer2")
        try:
            check(player.wait(timeout=10) == 0, "the player exited with %d after Quit" % player.returncode)
        except subprocess.TimeoutExpired:
            raise Failure("Quit did not end the player")
        check(second.poll() is None, "Quit ended the second player too")
        print("Quit ended the first player, the second goes on")


if __name__ == "__main__":
    sys.exit(main(run, __doc__, "MPRIS test"))
