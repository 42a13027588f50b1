// SPDX-License-Identifier: GPL-3.0-or-later
// The CD device behind the media control: packed track positions, Prev and Next,
// Eject and a vanishing image, on a generated disc image and the test sound server.
#include "platform/media/device/time_format.h"
#include "platform/media/media_control.h"
#include "platform/runtime/numbered_error.h"
#include "support/cd_image.h"
#include "support/private_sound_server.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace platform;
using namespace testsupport;

namespace {

// Each test writes a fresh three-track image, points the device setting at it, and opens it in
// SetUp with positions in packed TMSF form.
class CdMediaControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        control.setDeviceType("CDAudio");
        control.setCommand("Open");
        control.setTimeFormat(TimeFormatTmsf);
    }

    // Reads the packed position back into its track, minutes, seconds and frames.
    Tmsf position() const { return unpackTmsf(static_cast<std::uint32_t>(control.Position())); }

    TempDir dir;
    CdImage image = writeCdImage(dir.root(), "disc", threeToneTracks());
    ScopedEnv source{"CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue)};
    MediaControl control;
};

TEST_F(CdMediaControlTest, ToATrackNumberSeeksToTheFirstFrameOfThatTrack)
{
    ASSERT_EQ(control.Tracks(), 3);
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        // In TMSF, the bare number t packs as track t at 00:00:00, so the position after the seek
        // reads back as t itself.
        control.setTo(t);
        control.setCommand("Seek");
        EXPECT_EQ(control.Position(), t);  // track t, 00:00:00
        // In milliseconds, the same position must fall on the track's first sector.
        control.setTimeFormat(TimeFormatMilliseconds);
        EXPECT_EQ(msToCdFrames(control.Position()), image.startSectors[t - 1]);
        control.setTimeFormat(TimeFormatTmsf);
    }
}

TEST_F(CdMediaControlTest, NextAndPrevGoToTrackStartsAndRaiseTheirCompletedEvents)
{
    QSignalSpy nextDone(&control, &MediaControl::NextCompleted);
    QSignalSpy prevDone(&control, &MediaControl::PrevCompleted);
    control.press(MediaControl::Button::Next);
    EXPECT_EQ(control.Position(), 2);
    control.press(MediaControl::Button::Next);
    EXPECT_EQ(control.Position(), 3);
    // Track 3 at frame 40, part way into the track.
    control.setTo(static_cast<std::int32_t>(packTmsf({3, 0, 0, 40})));
    control.setCommand("Seek");
    EXPECT_EQ(control.Position(), static_cast<std::int32_t>(packTmsf({3, 0, 0, 40})));
    // Prev from inside a track returns to the start of that same track.
    control.setCommand("Prev");
    EXPECT_EQ(control.Position(), 3);
    control.press(MediaControl::Button::Prev);
    EXPECT_EQ(control.Position(), 3);
    control.press(MediaControl::Button::Prev);  // again at once: the track before
    EXPECT_EQ(control.Position(), 2);
    EXPECT_EQ(nextDone.count(), 2);
    EXPECT_EQ(prevDone.count(), 2);
}

TEST_F(CdMediaControlTest, WhilePlayingThePackedPositionsLowByteTurnsToTrack2AtTheBoundary)
{
    ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running";
    // Track 1 is 75 frames: start 30 frames before its end.
    control.setTo(static_cast<std::int32_t>(packTmsf({1, 0, 0, 45})));
    control.setCommand("Seek");
    control.setCommand("Play");
    std::vector<Tmsf> seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            seen.push_back(position());
            // Polls until playback is 20 frames into track 2, well past the boundary.
            return seen.back().track == 2 && seen.back().frames >= 20;
        },
        5000));
    control.setCommand("Stop");

    const auto firstInTrack2 = std::find_if(seen.begin(), seen.end(), [](const Tmsf& t) { return t.track == 2; });
    ASSERT_NE(firstInTrack2, seen.begin());
    const Tmsf lastInTrack1 = *(firstInTrack2 - 1);
    EXPECT_EQ(lastInTrack1.track, 1);
    // The last track-1 reading is at or after the frame 45 that the seek started from.
    EXPECT_GE(lastInTrack1.frames, 45);
    EXPECT_EQ(firstInTrack2->minutes, 0);
    EXPECT_EQ(firstInTrack2->seconds, 0);
    // Once track 2 is reached, the position never falls back to track 1.
    EXPECT_TRUE(std::all_of(firstInTrack2, seen.end(), [](const Tmsf& t) { return t.track == 2; }));
}

TEST_F(CdMediaControlTest, EjectOnAnImageClosesTheDevice)
{
    ASSERT_TRUE(control.button(MediaControl::Button::Eject)->isEnabled());
    // On an image there is no tray to open, so Eject closes the device.
    control.setCommand("Eject");
    EXPECT_FALSE(control.isOpen());
    EXPECT_EQ(control.Mode(), MciMode::NotOpen);
}

TEST_F(CdMediaControlTest, AnImageRemovedWhilePlayingClosesTheDeviceWithAFailure)
{
    ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running";
    QSignalSpy failures(&control, &MediaControl::Failure);
    control.setCommand("Play");
    ASSERT_TRUE(QTest::qWaitFor([&] { return position().frames >= 5; }, 5000));
    // Removing the bin file while playing makes reading fail part way through.
    ASSERT_TRUE(QFile::remove(image.bin));
    ASSERT_TRUE(failures.wait(5000));
    // The Failure signal's first argument carries the error number.
    EXPECT_EQ(failures.front().front().toInt(), err::InvalidDeviceId);
    EXPECT_FALSE(control.isOpen());
}

}  // namespace
