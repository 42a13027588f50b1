/*
 * Keeps one process-wide atomic volume for wave device 0, which the get and set functions read and
 * write after checking the device number. Streams hold a reference to the same atomic and read it
 * directly.
 */
#include "platform/wave_out.h"

namespace platform {
namespace {

std::atomic<std::uint32_t>& volumeOfDevice0()
{
    // Both 16-bit halves start at their top value, so playback starts at full volume.
    static std::atomic<std::uint32_t> volume{0xFFFFFFFFu};
    return volume;
}

}  // namespace

unsigned waveOutGetVolume(int device, std::uint32_t* volume)
{
    if (device != 0) return WaveOutBadDeviceId;
    if (!volume) return WaveOutInvalidParam;
    *volume = volumeOfDevice0().load();
    return WaveOutNoError;
}

unsigned waveOutSetVolume(int device, std::uint32_t volume)
{
    if (device != 0) return WaveOutBadDeviceId;
    volumeOfDevice0().store(volume);
    return WaveOutNoError;
}

const std::atomic<std::uint32_t>& waveOutVolume() { return volumeOfDevice0(); }

}  // namespace platform
