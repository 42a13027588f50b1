// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/cdplayer.h"

#include "platform/sound/wave_out.h"
#include "support/messages.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace {

using namespace platform;

// Puts one level in both 16-bit halves of the wave volume. The tests read the low half as the left
// channel and the high half as the right: both(20000) sets each to 20000.
std::uint32_t both(std::uint32_t channel) { return channel | channel << 16; }

std::uint32_t waveVolume()
{
    std::uint32_t v = 0;
    // EXPECT and not ASSERT, because gtest's ASSERT cannot be used in a function that returns a
    // value. A failed read returns 0.
    EXPECT_EQ(waveOutGetVolume(0, &v), 0u);
    return v;
}

class WaveVolume : public ::testing::Test {
protected:
    // Leaves both channels at full scale after each test; that is the value OnlyDeviceZeroExists
    // expects to read.
    void TearDown() override { waveOutSetVolume(0, 0xFFFFFFFFu); }
    testsupport::MessageCapture messages;
};

TEST_F(WaveVolume, DownStepsFrom20000AreRefusedOnceTheLevelReadsOne)
{
    cdplayer w;
    w.state.IsWave = True16;
    waveOutSetVolume(0, both(20000));
    // Each down step takes 4095 from each channel: 20000, 15905, 11810, 7715. Once the level reads
    // "1", the next step is refused and the volume stays.
    const std::pair<std::uint32_t, const char*> steps[] = {
        {15905, "2.362"}, {11810, "1.543"}, {7715, "1"}, {7715, "1"}};
    for (const auto& [channel, level] : steps) {
        w.cmdVolDec->click();
        EXPECT_EQ(waveVolume(), both(channel));
        EXPECT_EQ(w.state.WaveLevel, level);
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(WaveVolume, UpStepsMoveBothChannels)
{
    cdplayer w;
    w.state.IsWave = True16;
    waveOutSetVolume(0, 10000u | 30000u << 16);
    w.cmdVolInc->click();
    // 4095 is added to each channel on its own: 10000 becomes 14095 and 30000 becomes 34095.
    EXPECT_EQ(waveVolume(), 14095u | 34095u << 16);
    EXPECT_EQ(w.state.WaveLeft, 10000);  // the stored working copy has one step taken off
    EXPECT_EQ(w.state.WaveRight, 30000);
}

TEST_F(WaveVolume, StepsStopAtTheEndsOfTheRange)
{
    cdplayer w;
    w.state.IsWave = True16;
    waveOutSetVolume(0, both(63000));
    // 63000 + 4095 would pass 65535, so the step stops at 65535.
    w.cmdVolInc->click();
    EXPECT_EQ(waveVolume(), both(65535));
    w.cmdVolInc->click();
    EXPECT_EQ(waveVolume(), both(65535));

    waveOutSetVolume(0, both(3000));
    // Cleared so that no level left by the up steps can refuse the down step. 3000 − 4095 stops at
    // 0.
    w.state.WaveLevel = "";
    w.cmdVolDec->click();
    EXPECT_EQ(waveVolume(), both(0));
    w.cmdVolDec->click();  // at the bottom: a level of "7" does not refuse, but nothing wraps
    EXPECT_EQ(waveVolume(), both(0));
}

TEST_F(WaveVolume, TheButtonsDoNothingForMidiOrNoDevice)
{
    // True16 sets the MIDI flag; False16 leaves every device flag clear.
    for (Bool16 midi : {True16, False16}) {
        cdplayer w;
        w.state.IsMidi = midi;
        const std::int32_t cd = w.state.CdVolume;
        waveOutSetVolume(0, both(20000));
        w.cmdVolInc->click();
        w.cmdVolDec->click();
        EXPECT_EQ(waveVolume(), both(20000));
        EXPECT_EQ(w.state.CdVolume, cd);
        EXPECT_EQ(w.state.WaveLevel, "");
    }
}

TEST_F(WaveVolume, OnlyDeviceZeroExists)
{
    std::uint32_t v = 0;
    // Device 1 fails both to read and to write; only device 0 answers.
    EXPECT_NE(waveOutGetVolume(1, &v), 0u);
    EXPECT_NE(waveOutSetVolume(1, 0), 0u);
    EXPECT_EQ(waveOutGetVolume(0, &v), 0u);
    EXPECT_EQ(v, 0xFFFFFFFFu);
}

}  // namespace
