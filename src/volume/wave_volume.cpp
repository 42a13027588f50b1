// SPDX-License-Identifier: GPL-3.0-or-later
// The wave output volume steps, and the routing of the "+" and "-" buttons.

#include "window/cdplayer.h"

#include "platform/runtime/error_modes.h"
#include "platform/sound/wave_out.h"
#include "platform/widgets/message_box.h"

#include <algorithm>

using platform::False16;
using platform::Ignore;
using platform::IgnoreTest;
using platform::True16;

namespace {
// One step of the volume buttons, and the top of a 16-bit channel level.
constexpr int WaveStep = 4095;
constexpr int ChannelMax = 65535;

// The 32-bit wave volume holds the left channel in its low 16 bits and the right channel in its
// high 16 bits.
int leftOf(std::uint32_t volume) { return static_cast<int>(volume & 0xFFFF); }
int rightOf(std::uint32_t volume) { return static_cast<int>(volume >> 16); }
// Keeps only the low 16 bits and reads them as signed: 65535 becomes -1, and 0 - 4095 stays -4095.
std::int16_t asInt16(int channel) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(channel & 0xFFFF)); }
// The reverse of leftOf and rightOf: left -1 (0xFFFF) with right 0 gives 0x0000FFFF.
std::int32_t joined(std::int16_t left, std::int16_t right)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(left)) |
                                     static_cast<std::uint32_t>(static_cast<std::uint16_t>(right)) << 16);
}
}  // namespace

// CD is checked first; with MIDI or no device chosen, neither volume button does anything.
void cdplayer::cmdVolInc_Click()
{
    if (state.IsCD)
        CD_VolumeUp();
    else if (state.IsWave)
        WAVE_VolumeUp();
}

void cdplayer::cmdVolDec_Click()
{
    if (state.IsCD)
        CD_VolumeDown();
    else if (state.IsWave)
        WAVE_VolumeDown();
}

// Reads the wave-out volume into the state and derives WaveLevel, the text the step functions
// compare with "1" and "10" to stop.
Bool16 cdplayer::WAVE_GetVolume()
{
    std::uint32_t volume = 0;
    unsigned result = 1;
    Ignore([&] { state.hWaveOut = 0; });
    Ignore([&] { result = platform::waveOutGetVolume(state.hWaveOut, &volume); });
    if (IgnoreTest([&] { return result != 0; })) {
        Ignore([&] { platform::MsgBox("Couldn't get wave volume."); });
        return False16;
    }
    Ignore([&] { state.WaveVolume = static_cast<std::int32_t>(volume); });
    // x is the left channel minus one step, read as a signed 16-bit value: left 20000 gives 15905,
    // while left 40000 gives 35905, which wraps to -29631.
    const std::int16_t x = asInt16(leftOf(volume) - WaveStep);
    // WaveVolume ends as both channels one step below the volume that was read, not as the volume
    // itself.
    Ignore([&] {
        state.WaveWork = static_cast<std::int32_t>(volume);
        state.LeftValue = asInt16(leftOf(volume) - WaveStep);
        state.RightValue = asInt16(rightOf(volume) - WaveStep);
        state.WaveLeft = static_cast<std::int16_t>(state.LeftValue);
        state.WaveRight = static_cast<std::int16_t>(state.RightValue);
        state.WaveWork = joined(state.WaveLeft, state.WaveRight);
        state.WaveVolume = state.WaveWork;
    });
    if (x >= 0) {
        const double q = x / 5000.0;
        // Example: x 15905 gives q 3.181 and the text "3.181"; left 5000 gives x 905 and q 0.181,
        // which is held at "1".
        state.WaveLevel = q < 1 ? "1" : q > 6 ? "6" : QString::number(q, 'g', 15);
    } else {
        // Example: x -29631 gives q about 3.95, which is held at "7".
        const double q = -x / 7500.0;
        state.WaveLevel = q < 7 ? "7" : q > 10 ? "10" : QString::number(q, 'g', 15);
    }
    return True16;
}

void cdplayer::WAVE_VolumeDown()
{
    // At level "1" the down button writes nothing.
    if (state.WaveLevel == "1") return;
    WaveStepBy(-WaveStep);
}

void cdplayer::WAVE_VolumeUp()
{
    if (state.WaveLevel == "10") return;
    WaveStepBy(WaveStep);
}

// Each step reads the volume again, moves both channels by `step`, writes the result, then
// re-reads so that WaveLevel follows the new volume.
void cdplayer::WaveStepBy(int step)
{
    std::uint32_t volume = 0;
    unsigned result = 1;
    Ignore([&] { state.hWaveOut = 0; });
    Ignore([&] { result = platform::waveOutGetVolume(state.hWaveOut, &volume); });
    // A step whose own read failed writes nothing.
    if (result != 0) return;
    Ignore([&] {
        // Each channel stops at the ends of its range instead of wrapping round.
        state.WaveLeft = asInt16(std::clamp(leftOf(volume) + step, 0, ChannelMax));
        // Example: right 63000 + 4095 = 67095 is held at 65535, and 2000 - 4095 is held at 0.
        state.WaveRight = asInt16(std::clamp(rightOf(volume) + step, 0, ChannelMax));
        state.WaveWork = joined(state.WaveLeft, state.WaveRight);
        state.WaveVolume = state.WaveWork;
    });
    Ignore([&] { platform::waveOutSetVolume(state.hWaveOut, static_cast<std::uint32_t>(state.WaveVolume)); });
    // WAVE_GetVolume refreshes WaveLevel, which the next up or down click checks before it steps.
    Ignore([&] { WAVE_GetVolume(); });
}
