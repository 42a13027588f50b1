// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a CD's audio for the sound stream: from a place on the disc up to the end
// of the run of audio tracks holding it, across track boundaries without a gap.

#include "platform/media/cd/cd_medium.h"
#include "platform/sound/sound_output.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace platform {

class CdReader final : public AudioSource {
public:
    explicit CdReader(CdMedium& medium);

    // Where the next render starts, in stereo frames from the start of the disc.
    // Only while nothing renders (before the stream starts, or after it was reset).
    void seek(std::int64_t frame);
    // The frame where playback from the last seek stops.
    std::int64_t endFrame() const { return endFrame_; }

    // Called on the feeder thread. Writes 44.1 kHz s16 stereo; fewer frames than
    // asked means the end of the audio run, or that the disc has gone.
    std::size_t render(void* out, std::size_t frames) override;

    // True once the disc or image vanished under a render; cleared by seek.
    bool mediumGone() const { return gone_.load(std::memory_order_acquire); }

    // From any thread: a render busy on a slow drive returns soon, short. Call it
    // before resetting the stream, so that the reset need not wait for the drive.
    // Cleared by seek.
    void interrupt() { interrupted_.store(true, std::memory_order_relaxed); }

private:
    bool fillBuffer(std::int32_t sector);

    CdMedium& medium_;
    std::vector<std::int16_t> buffer_;  // whole sectors, read ahead in one go
    std::int32_t bufferSector_ = 0;
    int bufferSectors_ = 0;
    std::int64_t nextFrame_ = 0;
    std::int64_t endFrame_ = 0;
    std::atomic<bool> gone_{false};
    std::atomic<bool> interrupted_{false};
};

}  // namespace platform
