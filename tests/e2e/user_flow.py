#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays a disc image, a MIDI file and a WAV file through the real player as a user would.

Under Xvfb with its own session bus, the player is found through AT-SPI; its
controls are found by their accessible names and clicked with the mouse where
the screen reader says they are; file names are typed into the file dialog.
What the test sound server's sink plays is recorded from its monitor and its
pitch measured. Needs the test sound server (./test).
Usage: user_flow.py PATH-TO-CDPLAYER
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import time
import wave

from accessibility import Failure, Reader, Session, check, main, wait_for, walk, window_of

RATE = 44100
CD_TONES = [440.0, 660.0, 990.0]  # one per track
CD_TRACK_SECONDS = 4
MIDI_NOTE, MIDI_HZ = 69, 440.0  # A4
WAV_HZ = 523.0
TEST_SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"  # installed by scripts/ensure-deps


def tone(hz, seconds, amplitude=0.4):
    frames = int(RATE * seconds)
    return [int(amplitude * 32767 * math.sin(2 * math.pi * hz * i / RATE)) for i in range(frames)]


def write_disc(folder):
    """A BIN/CUE image of three audio tracks, each a whole number of sectors."""
    with open(os.path.join(folder, "disc.bin"), "wb") as bin_file:
        for hz in CD_TONES:
            bin_file.write(b"".join(struct.pack("<hh", s, s) for s in tone(hz, CD_TRACK_SECONDS)))
    cue = os.path.join(folder, "disc.cue")
    with open(cue, "w") as text:
        text.write('FILE "disc.bin" BINARY\n')
        for track in range(len(CD_TONES)):
            text.write("  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:00\n" % (track + 1, (CD_TRACK_SECONDS * track) // 60,
                                                                   (CD_TRACK_SECONDS * track) % 60))
    return cue


def write_wav(folder):
    path = os.path.join(folder, "tone.wav")
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<hh", s, s) for s in tone(WAV_HZ, 3.0)))
    return path


def write_midi(folder):
    """Format 0, 480 ticks a quarter at 120 bpm: piano, A4 held for eight seconds."""
    def delta(ticks):
        out = [ticks & 0x7F]
        ticks >>= 7
        while ticks:
            out.insert(0, 0x80 | (ticks & 0x7F))
            ticks >>= 7
        return bytes(out)

    events = (delta(0) + bytes([0xC0, 0]) + delta(0) + bytes([0x90, MIDI_NOTE, 110]) +
              delta(7680) + bytes([0x80, MIDI_NOTE, 0]) + delta(0) + bytes([0xFF, 0x2F, 0]))
    path = os.path.join(folder, "note.mid")
    with open(path, "wb") as out:
        out.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        out.write(b"MTrk" + struct.pack(">I", len(events)) + events)
    return path


class Monitor:
    """Records the test sink's monitor into a WAV file while in use."""

    def __init__(self, folder, name):
        self.path = os.path.join(folder, name + ".wav")
        sink = os.environ.get("CDPLAYER_TEST_SINK", "cdplayer_test")
        # A small fragment: with its default one (2 s from pipewire-pulse) the recorder loses
        # what it has not been handed yet when it is stopped.
        self.process = subprocess.Popen(["parecord", "--device=%s.monitor" % sink, "--rate=44100", "--channels=2",
                                         "--format=s16le", "--file-format=wav", "--latency-msec=10", self.path])
        time.sleep(1.0)  # parecord takes up to a second to start taking samples

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        with wave.open(self.path) as recording:
            data = recording.readframes(recording.getnframes())
        return list(struct.unpack("<%dh" % (len(data) // 2), data))[0::2]  # the left channel


def strength(samples, hz):
    """Goertzel: how strongly a frequency is present, full-scale sine = 1."""
    k = 2 * math.cos(2 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x / 32768.0 + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2 * math.sqrt(max(power, 0.0)) / len(samples)


def pitch_heard(samples):
    """The strongest whole-hertz frequency from 200 to 1200 Hz in the last loud half second of a recording."""
    loud = [i for i, s in enumerate(samples) if abs(s) > 300]
    check(loud, "the monitor heard nothing")
    window = samples[max(loud[0], loud[-1] - RATE // 2):loud[-1]]
    coarse = max(range(200, 1201, 5), key=lambda hz: strength(window, hz))
    return max(range(coarse - 5, coarse + 6), key=lambda hz: strength(window, hz))


def expect_pitch(samples, hz, what):
    heard = pitch_heard(samples)
    check(abs(heard - hz) <= 8, "%s: heard %d Hz, expected %d Hz" % (what, heard, hz))
    print("%s: heard %d Hz" % (what, heard))


class User:
    """Clicks and types as a person would, finding the controls through the screen reader."""

    def __init__(self, reader, window):
        self.reader = reader
        self.window = window

    def showing(self, role, name):
        return [n for n in walk(self.window) if n.getRoleName() == role and n.name == name and self.reader.showing(n)]

    def control(self, role, name, nth=0):
        found = self.showing(role, name)
        check(len(found) > nth, "no %s '%s' on screen" % (role, name))
        return found[nth]

    def click(self, name, nth=0):
        button = self.control("push button", name, nth)
        check(self.reader.sensitive(button), "'%s' cannot be pressed" % name)
        extents = button.queryComponent().getExtents(self.reader.pyatspi.DESKTOP_COORDS)
        x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)

    def text_of(self, role, name):
        return self.reader.text(self.control(role, name))

    def wait_text(self, role, name, wanted, timeout=10.0):
        # The control may not be on screen yet: a device opens while the window keeps painting.
        return wait_for("%s '%s' to read '%s'" % (role, name, wanted),
                        lambda: any(self.reader.text(n) == wanted for n in self.showing(role, name)), timeout)

    def choose_file(self, dialog_title, path):
        found = wait_for("the file dialog '%s'" % dialog_title, lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % dialog_title],
            capture_output=True, text=True).stdout.split())
        subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], check=True)
        subprocess.run(["xdotool", "type", "--delay", "5", path], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)


def start(session, reader, cue):
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["CDPLAYER_CD_DEVICE"] = cue
    env["CDPLAYER_SOUNDFONT"] = TEST_SOUNDFONT  # the pitches heard were measured with it
    player = session.spawn([session.binary], env=env)
    wait_for("the player on the accessibility desktop",
             lambda: check(player.poll() is None, "the player ended at start") or reader.application())
    window = wait_for("the window", lambda: (w := window_of(reader, reader.application())) and reader.showing(w) and w)
    return player, User(reader, window)


def play_disc_and_midi(session, reader, folder, cue, midi):
    # The pitches are measured only once the clicks are done: measuring is slow on a loaded
    # machine, and the player goes on meanwhile.
    player, user = start(session, reader, cue)
    user.click("CD Player")
    user.wait_text("text", "Time Run", "[0]  00:00")
    monitor = Monitor(folder, "cd-track1")
    user.click("Play")
    time.sleep(1.2)
    track1 = monitor.stop()
    monitor = Monitor(folder, "cd-track2")
    user.click("Next")
    time.sleep(1.2)
    track2 = monitor.stop()
    wait_for("the read-out to show track 2", lambda: user.text_of("text", "Time Run").startswith("[ 2]"), 5)
    user.click("Stop")  # the window's own Stop: back to the idle panel
    wait_for("the idle panel", lambda: reader.sensitive(user.control("push button", "Midi")))

    user.click("Midi")
    user.choose_file("Sequencer", midi)
    user.wait_text("text", "Time Run", "    00:00")
    monitor = Monitor(folder, "midi")
    user.click("Play")
    time.sleep(1.2)
    note = monitor.stop()
    user.click("Stop", 1)  # the media control's Stop with a file open ends the program
    try:
        code = player.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure("Stop with a file open did not end the player")
    check(code == 0, "the player exited with %d after Stop" % code)
    expect_pitch(track1, CD_TONES[0], "CD track 1")
    expect_pitch(track2, CD_TONES[1], "CD track 2 after Next")
    expect_pitch(note, MIDI_HZ, "MIDI note A4")


def play_wave(session, reader, folder, cue, wav):
    player, user = start(session, reader, cue)
    user.click("Wave")
    user.choose_file("WaveAudio", wav)
    user.wait_text("text", "Time Run", "    00:00")
    check(user.text_of("label", "Duration Of Track") == "00:03", "the WAV's length reads '%s'"
          % user.text_of("label", "Duration Of Track"))
    monitor = Monitor(folder, "wav")
    user.click("Play")
    wait_for("the read-out to move", lambda: user.text_of("text", "Time Run") in ("    00:01", "    00:02"), 5)
    tone_heard = monitor.stop()
    subprocess.run(["xdotool", "key", "alt+f"], check=True)
    wait_for("the File menu", lambda: reader.showing(user.control("menu item", "Exit")))
    subprocess.run(["xdotool", "key", "e"], check=True)
    try:
        code = player.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure("File > Exit did not end the player")
    check(code == 0, "the player exited with %d" % code)
    expect_pitch(tone_heard, WAV_HZ, "WAV")


def run(binary):
    check(os.environ.get("PULSE_SERVER"), "no test sound server: run through ./test")
    with Session(binary) as session, tempfile.TemporaryDirectory(prefix="cdplayer-flow.") as folder:
        cue, wav, midi = write_disc(folder), write_wav(folder), write_midi(folder)
        session.start_display()
        session.start_session_bus()
        import pyatspi  # connects to the session bus named above

        reader = Reader(pyatspi)
        play_disc_and_midi(session, reader, folder, cue, midi)
        play_wave(session, reader, folder, cue, wav)


if __name__ == "__main__":
    sys.exit(main(run, __doc__, "user flow test"))
