// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/device/time_format.h"
#include "platform/runtime/numbered_error.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TimeFormat, CdFramesSurviveTheRoundTripThroughMs)
{
    for (std::int64_t frames = 0; frames < 75 * 120; ++frames)
        ASSERT_EQ(msToCdFrames(cdFramesToMs(frames)), frames) << frames;
}

TEST(TimeFormat, PacksTheTrackInTheLowByte)
{
    // The packed value keeps the track in the lowest byte, then minutes, seconds and frames in the
    // higher bytes, so {3, 2, 15, 10} reads 0x0A, 0x0F, 0x02, 0x03 from the top byte down.
    EXPECT_EQ(packTmsf({3, 2, 15, 10}), 0x0A0F0203u);
    const Tmsf t = unpackTmsf(0x0A0F0203u);
    EXPECT_EQ(t.track, 3);
    EXPECT_EQ(t.minutes, 2);
    EXPECT_EQ(t.seconds, 15);
    EXPECT_EQ(t.frames, 10);
}

TEST(TimeFormat, ConvertsPositionsAgainstTrackStarts)
{
    // Tracks start at frames 0, 13 and 4513 (the second is not on a whole ms).
    const std::vector<std::int64_t> starts{0, cdFramesToMs(13), cdFramesToMs(4513)};
    EXPECT_EQ(msToTmsf(0, starts), packTmsf({1, 0, 0, 0}));
    EXPECT_EQ(msToTmsf(starts[1], starts), packTmsf({2, 0, 0, 0}));
    // 61000 ms past the third track's start is 61 s into track 3, which packs as 1 minute, 1
    // second and 0 frames.
    EXPECT_EQ(msToTmsf(starts[2] + 61000, starts), packTmsf({3, 1, 1, 0}));
    EXPECT_EQ(tmsfToMs(2, starts), starts[1]);  // a bare track number is that track's start
    EXPECT_EQ(tmsfToMs(packTmsf({3, 1, 1, 0}), starts), starts[2] + 61000);
    // Only three starts are given, so track 4 is out of range, and track numbers begin at 1, so 0
    // fails too.
    EXPECT_THROW(tmsfToMs(4, starts), NumberedError);
    EXPECT_THROW(tmsfToMs(0, starts), NumberedError);
}
