// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wave output volume: one 32-bit value for output device 0, the left
// channel in the low 16 bits and the right in the high 16 bits, each 0..65535.
// It starts at full volume and is kept for the whole run; WaveAudio streams
// follow it at once as a linear gain of channel / 65535.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>

namespace platform {

inline constexpr unsigned WaveOutNoError = 0;
inline constexpr unsigned WaveOutBadDeviceId = 2;    // there is no such output device
inline constexpr unsigned WaveOutInvalidParam = 11;  // nowhere to put the value

// Return WaveOutNoError, WaveOutBadDeviceId for any device but 0, or
// WaveOutInvalidParam for a null `volume`.
unsigned waveOutGetVolume(int device, std::uint32_t* volume);
unsigned waveOutSetVolume(int device, std::uint32_t volume);

// The value itself, for streams to follow.
const std::atomic<std::uint32_t>& waveOutVolume();

// Calls `changed` after every change of the value, on the thread that made it, for as long as
// the watch lives. `changed` must be quick and must not block.
class WaveOutVolumeWatch {
public:
    explicit WaveOutVolumeWatch(std::function<void()> changed);
    ~WaveOutVolumeWatch();
    WaveOutVolumeWatch(const WaveOutVolumeWatch&) = delete;
    WaveOutVolumeWatch& operator=(const WaveOutVolumeWatch&) = delete;

private:
    std::list<std::function<void()>>::iterator entry_;
};

}  // namespace platform
