#pragma once
// The volume of wave output device 0: one 32-bit value, the left channel in
// the low 16 bits and the right in the high 16 bits, each 0 (silent) to 65535
// (full). It starts at full and is kept for the whole run; wave playback
// follows it at once.
//
// Both functions return 0 on success and a non-zero code for any other device.

#include <atomic>
#include <cstdint>

namespace platform {

unsigned waveOutGetVolume(std::uint32_t device, std::uint32_t* volume);
unsigned waveOutSetVolume(std::uint32_t device, std::uint32_t volume);

// The value itself, for streams to follow.
const std::atomic<std::uint32_t>& waveOutVolume();

}  // namespace platform
