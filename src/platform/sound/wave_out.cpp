// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound/wave_out.h"

#include <mutex>

namespace platform {
namespace {

std::atomic<std::uint32_t>& volumeOfDevice0()
{
    // Function-local static, so it exists from first use and lives for the whole run; it starts
    // with both 16-bit halves at 65535, full volume on each channel.
    static std::atomic<std::uint32_t> volume{0xFFFFFFFFu};
    return volume;
}

struct Watchers {
    std::mutex lock;  // held while a change is passed on, so that a watch never goes mid-call
    // A std::list, so a watch's iterator stays valid while other watches are added or removed.
    std::list<std::function<void()>> calls;
};
Watchers& watchers()
{
    static Watchers w;
    return w;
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
    // Stored before the watchers are called, so each one reads the new value; the lock is held
    // across the calls, so a watch's destructor waits until they finish.
    volumeOfDevice0().store(volume);
    std::lock_guard guard(watchers().lock);
    for (const auto& changed : watchers().calls) changed();
    return WaveOutNoError;
}

const std::atomic<std::uint32_t>& waveOutVolume() { return volumeOfDevice0(); }

WaveOutVolumeWatch::WaveOutVolumeWatch(std::function<void()> changed)
{
    std::lock_guard guard(watchers().lock);
    // insert returns the new entry's iterator, which the destructor erases to remove exactly this
    // watch.
    entry_ = watchers().calls.insert(watchers().calls.end(), std::move(changed));
}

WaveOutVolumeWatch::~WaveOutVolumeWatch()
{
    std::lock_guard guard(watchers().lock);
    watchers().calls.erase(entry_);
}

}  // namespace platform
