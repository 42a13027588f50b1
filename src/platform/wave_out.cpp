#include "platform/wave_out.h"

#include "platform/mixer.h"

namespace platform {

namespace {
std::atomic<std::uint32_t>& value()
{
    static std::atomic<std::uint32_t> v{0xFFFFFFFFu};
    return v;
}
}  // namespace

unsigned waveOutGetVolume(std::uint32_t device, std::uint32_t* volume)
{
    if (device != 0) return MMSYSERR_BADDEVICEID;
    if (!volume) return MMSYSERR_INVALPARAM;
    *volume = value().load();
    return MMSYSERR_NOERROR;
}

unsigned waveOutSetVolume(std::uint32_t device, std::uint32_t volume)
{
    if (device != 0) return MMSYSERR_BADDEVICEID;
    value().store(volume);
    return MMSYSERR_NOERROR;
}

const std::atomic<std::uint32_t>& waveOutVolume() { return value(); }

}  // namespace platform
