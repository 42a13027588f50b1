// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/media_control.h"

#include "platform/media/device/time_format.h"
#include "platform/runtime/numbered_error.h"
#include "support/error_of.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <vector>

namespace {

using namespace platform;
using Button = MediaControl::Button;

using testsupport::errorOf;

TEST(MediaControl, WithNothingOpenOnlyCloseSucceeds)
{
    MediaControl c;
    // Close is the one command that succeeds with nothing open, and the mixed cases here and below
    // show that command names are matched without regard to case.
    EXPECT_EQ(errorOf([&] { c.setCommand("Close"); }), 0);
    EXPECT_EQ(errorOf([&] { c.setCommand("close"); }), 0);
    for (const char* command : {"Play", "pause", "Seek", "STOP", "Prev", "Next", "Back", "Step", "Eject", "Record"})
        EXPECT_EQ(errorOf([&] { c.setCommand(command); }), err::DeviceNotOpen) << command;
    EXPECT_EQ(errorOf([&] { c.Start(); }), err::DeviceNotOpen);
    EXPECT_EQ(errorOf([&] { c.Length(); }), err::DeviceNotOpen);
    EXPECT_EQ(errorOf([&] { c.Position(); }), err::DeviceNotOpen);
    EXPECT_EQ(errorOf([&] { c.Track(); }), err::DeviceNotOpen);
    EXPECT_EQ(c.Mode(), MciMode::NotOpen);
    // Each index from 0 to ButtonCount - 1 is cast to a Button, so no button may be enabled while
    // nothing is open.
    for (int i = 0; i < MediaControl::ButtonCount; ++i) EXPECT_FALSE(c.button(static_cast<Button>(i))->isEnabled());
}

TEST(MediaControl, AnUnknownDeviceTypeIsRefused)
{
    MediaControl c;
    c.setDeviceType("Videodisc");
    // An unknown device type gives DeviceNotOpen rather than an error of its own, and the mode
    // stays NotOpen.
    EXPECT_EQ(errorOf([&] { c.setCommand("Open"); }), err::DeviceNotOpen);
    EXPECT_EQ(c.Mode(), MciMode::NotOpen);
}

TEST(MediaControl, WithNoServerOpenFailsAtOnce)
{
    testsupport::TempDir dir;
    const QString wav = dir.path("tone.wav");
    testsupport::writeWav(wav, {}, testsupport::sineTone(44100, {440, 440}, 0.5, 0.5));
    testsupport::NoSoundServer noServer;
    MediaControl c;
    c.setDeviceType("WaveAudio");
    c.setFileName(wav);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(errorOf([&] { c.setCommand("Open"); }), err::DriverLoad);
    // The clock bounds the failed open at 5000 ms, so a missing server has to be noticed quickly
    // and not waited out.
    EXPECT_LT(clock.elapsed(), 5000) << "opening with no server must not hang";
    EXPECT_EQ(c.Mode(), MciMode::NotOpen);
}

class MediaControlWithWave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test in this fixture needs the running test sound server, and a failure here stops
        // the test before it starts.
        ASSERT_TRUE(testsupport::soundServerAvailable()) << "the test sound server is not running";
        wav = dir.path("tone.wav");
        // A 1.5 s tone, which the tests below expect to read back as a Length of 1500 ms.
        testsupport::writeWav(wav, {}, testsupport::sineTone(44100, {440, 660}, 1.5, 0.5));
        control.setDeviceType("waveaudio");
        control.setFileName(wav);
    }

    testsupport::TempDir dir;
    QString wav;
    MediaControl control;
};

TEST_F(MediaControlWithWave, OpensAFileAsOneTrackInEitherTimeFormat)
{
    control.setCommand("OPEN");
    EXPECT_EQ(control.Mode(), MciMode::Stopped);
    // Before setTimeFormat is called, positions and lengths read in milliseconds.
    EXPECT_EQ(control.Length(), 1500);
    EXPECT_EQ(control.Tracks(), 1);
    EXPECT_EQ(control.Track(), 1);
    EXPECT_EQ(control.Start(), 0);
    EXPECT_EQ(control.TrackPosition(), 0);
    EXPECT_EQ(control.TrackLength(), 1500);
    control.setTimeFormat(TimeFormatTmsf);
    // In TMSF the track sits in the low byte, so track 1 at 0:00:00 reads as 1.
    EXPECT_EQ(control.Position(), 1);  // track 1, 0:00:00
    EXPECT_EQ(control.Start(), 1);
    // At 75 frames a second, 1.5 s is 112.5 frames, which is 1 second plus 37.5 frames, rounded to
    // 38.
    EXPECT_EQ(static_cast<std::uint32_t>(control.Length()), packTmsf({0, 0, 1, 38}));  // 1.5 s is 112.5 frames
    // The seek target is given in TMSF as track 1 at 0:01:00, and it reads back as 1000 ms once
    // the format is switched.
    control.setTo(packTmsf({1, 0, 1, 0}));
    control.setCommand("Seek");
    control.setTimeFormat(TimeFormatMilliseconds);
    EXPECT_EQ(control.Position(), 1000);
    // The file is a single track, so track 2 is refused, and format 3 is not one the control
    // accepts.
    EXPECT_EQ(errorOf([&] { control.setTrack(2); }), err::NotAvailable);
    EXPECT_EQ(errorOf([&] { control.setTimeFormat(3); }), err::NotAvailable);
}

TEST_F(MediaControlWithWave, CommandsSucceedInTheModesTheWindowSendsThem)
{
    control.setCommand("Open");
    control.setCommand("pause");  // right after opening, while stopped
    EXPECT_EQ(control.Mode(), MciMode::Paused);
    control.setTo(500);
    control.setCommand("Seek");  // while paused
    EXPECT_EQ(control.Position(), 500);
    control.setCommand("Play");
    EXPECT_EQ(control.Mode(), MciMode::Playing);
    // The wait lets the position move on, so the second Play can be checked for not sending it
    // back.
    QTest::qWait(200);
    const std::int32_t before = control.Position();
    control.setCommand("play");  // already playing: goes on undisturbed
    EXPECT_EQ(control.Mode(), MciMode::Playing);
    EXPECT_GE(control.Position(), before);
    control.setTo(0);
    control.setCommand("Seek");  // while playing
    EXPECT_EQ(control.Position(), 0);
    control.setCommand("Prev");  // while stopped
    EXPECT_EQ(control.Position(), 0);
    // Unsupported and unknown commands both report NotAvailable.
    EXPECT_EQ(errorOf([&] { control.setCommand("Eject"); }), err::NotAvailable);
    EXPECT_EQ(errorOf([&] { control.setCommand("Record"); }), err::NotAvailable);
    EXPECT_EQ(errorOf([&] { control.setCommand("Dance"); }), err::NotAvailable);
    control.setCommand("Close");
    EXPECT_EQ(control.Mode(), MciMode::NotOpen);
    // A second Close on a closed control succeeds as well.
    control.setCommand("Close");
}

TEST_F(MediaControlWithWave, StatusUpdatesFollowTheIntervalAndStopAtZero)
{
    control.setCommand("Open");
    QSignalSpy ticks(&control, &MediaControl::StatusUpdate);
    control.setUpdateInterval(50);
    QTest::qWait(1000);
    // At 50 ms a tick, one second should give about 20 updates, and the bounds leave room for
    // missed ticks.
    EXPECT_GE(ticks.count(), 10);  // about 20; a loaded machine may drop some
    EXPECT_LE(ticks.count(), 22);
    control.setUpdateInterval(1000);
    ticks.clear();
    QTest::qWait(1500);
    EXPECT_GE(ticks.count(), 1);
    EXPECT_LE(ticks.count(), 2);
    // An interval of 0 turns the updates off entirely.
    control.setUpdateInterval(0);
    ticks.clear();
    QTest::qWait(300);
    EXPECT_EQ(ticks.count(), 0);
}

// A read-out of whole seconds, rounded, turns as the position passes each half second: with that
// step set, a playing device's updates come as it turns, not on every tick in between, and the
// interval times them again once it stops playing.
TEST_F(MediaControlWithWave, WithAStepUpdatesComeAsThePositionCrossesItWhilePlaying)
{
    // The file is rewritten as a 4 s tone before it is opened, so playback outlasts the 2.8 s
    // wait.
    testsupport::writeWav(wav, {}, testsupport::sineTone(44100, {440, 660}, 4.0, 0.5));
    control.setCommand("Open");
    std::vector<std::int64_t> positions;
    QObject::connect(&control, &MediaControl::StatusUpdate, &control,
                     [&] { positions.push_back(control.PositionMs()); });
    control.setUpdateStep(1000, 500);
    control.setUpdateInterval(50);
    control.setCommand("Play");
    QTest::qWait(2800);
    std::vector<std::int64_t> seconds;  // what each update would show
    // Adding 500 before the division rounds to the nearest second: 499 ms shows 0, 500 ms shows 1
    // and 1500 ms shows 2.
    for (std::int64_t ms : positions) seconds.push_back((ms + 500) / 1000);
    QString seen;
    for (std::int64_t ms : positions) seen += QString::number(ms) + " ";
    RecordProperty("positions", seen.toStdString());
    // Every second is shown, in turn, and an update that shows nothing new is rare.
    ASSERT_GE(seconds.size(), 3u) << seen.toStdString();
    EXPECT_EQ(seconds.front(), 0) << seen.toStdString();
    EXPECT_GE(seconds.back(), 2) << seen.toStdString();
    // No second may be skipped between one update and the next.
    for (std::size_t i = 1; i < seconds.size(); ++i) EXPECT_LE(seconds[i] - seconds[i - 1], 1) << seen.toStdString();
    // At most two updates are allowed for each second shown, far fewer than the 50 ms interval
    // alone would give.
    EXPECT_LE(seconds.size(), 2 * std::size_t(seconds.back() + 1)) << seen.toStdString();

    control.setCommand("Pause");
    positions.clear();
    QTest::qWait(500);
    // Once paused, the interval times the updates again: 500 ms at 50 ms a tick gives about 10.
    EXPECT_GE(positions.size(), 5u);  // about 10 at the interval of 50 ms
    // Stops the ticks before positions goes out of scope, since the connected lambda holds it by
    // reference.
    control.setUpdateInterval(0);
}

TEST_F(MediaControlWithWave, AButtonRaisesItsEventBeforeItsOwnAction)
{
    control.setCommand("Open");
    bool cancelPlay = true;
    MciMode modeDuringEvent = MciMode::NotOpen;
    // The handler takes cancel by reference, and recording the mode shows whether the event fires
    // before the Play action runs.
    QObject::connect(&control, &MediaControl::PlayClick, [&](bool& cancel) {
        modeDuringEvent = control.Mode();
        cancel = cancelPlay;
    });
    control.press(Button::Play);
    EXPECT_EQ(modeDuringEvent, MciMode::Stopped);
    // With cancel set, the press leaves the device stopped.
    EXPECT_EQ(control.Mode(), MciMode::Stopped);  // cancelled
    cancelPlay = false;
    control.press(Button::Play);
    EXPECT_EQ(control.Mode(), MciMode::Playing);
    // While playing, Play is disabled and Pause is enabled.
    EXPECT_FALSE(control.button(Button::Play)->isEnabled());
    EXPECT_TRUE(control.button(Button::Pause)->isEnabled());

    QSignalSpy prevDone(&control, &MediaControl::PrevCompleted);
    QSignalSpy nextDone(&control, &MediaControl::NextCompleted);
    control.press(Button::Prev);  // back to its start, still playing
    EXPECT_EQ(prevDone.count(), 1);
    // Allows a little time for playback to move on from the start before the position is read.
    EXPECT_LT(control.Position(), 300);
    EXPECT_EQ(control.Mode(), MciMode::Playing);

    control.press(Button::Pause);
    EXPECT_EQ(control.Mode(), MciMode::Paused);
    // The file's end: pressed while paused, so that the end is not heard (and the device
    // stopped) before the next press, however slowly this machine runs.
    control.press(Button::Next);
    EXPECT_EQ(nextDone.count(), 1);
    control.press(Button::Stop);
    EXPECT_EQ(control.Mode(), MciMode::Stopped);

    QSignalSpy failures(&control, &MediaControl::Failure);
    // A failing button does not throw; it raises Failure with the error number as the signal's
    // first argument.
    control.press(Button::Eject);
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures[0][0].toInt(), err::NotAvailable);
}

TEST_F(MediaControlWithWave, PlayingToTheEndStopsTheDevice)
{
    control.setCommand("Open");
    // Seeking to 1200 ms leaves 300 ms to play, well inside the 3000 ms wait.
    control.setTo(1200);
    control.setCommand("Seek");
    control.setCommand("Play");
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.Mode() == MciMode::Stopped; }, 3000));
    // At the end, the position equals the 1500 ms length.
    EXPECT_EQ(control.Position(), 1500);
    // The buttons follow once the device's end reaches the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.button(Button::Play)->isEnabled(); }, 2000));
    EXPECT_FALSE(control.button(Button::Pause)->isEnabled());
}

}  // namespace
