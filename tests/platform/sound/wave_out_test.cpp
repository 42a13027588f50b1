// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound/wave_out.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(WaveOut, StartsAtFullVolumeAndKeepsWhatIsSet)
{
    std::uint32_t volume = 0;
    // Device 0 reads all bits set before any volume is set.
    ASSERT_EQ(waveOutGetVolume(0, &volume), WaveOutNoError);
    EXPECT_EQ(volume, 0xFFFFFFFFu);

    // The low half alone, the high half alone, none and all must each come back unchanged; the
    // last value restores the starting volume, which the next test expects on device 0.
    for (std::uint32_t value : {0x12345678u, 0x0000FFFFu, 0xFFFF0000u, 0u, 0xFFFFFFFFu}) {
        ASSERT_EQ(waveOutSetVolume(0, value), WaveOutNoError);
        ASSERT_EQ(waveOutGetVolume(0, &volume), WaveOutNoError);
        EXPECT_EQ(volume, value);
        // The shared atomic holds the same value the getter returns.
        EXPECT_EQ(waveOutVolume().load(), value);
    }
}

TEST(WaveOut, OnlyDeviceZeroExists)
{
    // The 7 shows whether a failed read wrote to the variable.
    std::uint32_t volume = 7;
    for (int device : {1, -1, 99}) {
        EXPECT_NE(waveOutGetVolume(device, &volume), WaveOutNoError) << device;
        EXPECT_NE(waveOutSetVolume(device, 0), WaveOutNoError) << device;
    }
    EXPECT_EQ(volume, 7u) << "a failed read wrote to the caller's variable";
    // A null destination is an error return, not a write.
    EXPECT_NE(waveOutGetVolume(0, nullptr), WaveOutNoError);
    ASSERT_EQ(waveOutGetVolume(0, &volume), WaveOutNoError);
    EXPECT_EQ(volume, 0xFFFFFFFFu) << "a failed set changed device 0";
}
