// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/device/time_format.h"

#include "platform/runtime/numbered_error.h"

#include <algorithm>

namespace platform {

std::int64_t cdFramesToMs(std::int64_t frames)
{
    const std::int64_t scaled = frames * 1000;
    // Rounds toward minus infinity: 1 frame gives 1000/75 = 13 ms, and -1 frame gives
    // -(1000+74)/75 = -14 ms.
    return scaled >= 0 ? scaled / CdFramesPerSecond : -((-scaled + CdFramesPerSecond - 1) / CdFramesPerSecond);
}

std::int64_t msToCdFrames(std::int64_t ms)
{
    const std::int64_t scaled = ms * CdFramesPerSecond;
    // Rounds up, so 13 ms gives (975+999)/1000 = 1 frame, taking back the frame that became 13 ms.
    return scaled >= 0 ? (scaled + 999) / 1000 : -((-scaled) / 1000);
}

std::uint32_t packTmsf(const Tmsf& t)
{
    // Only each field's low byte is kept: track lowest, frames in the top byte.
    return static_cast<std::uint32_t>(t.track & 0xFF) | static_cast<std::uint32_t>(t.minutes & 0xFF) << 8 |
           static_cast<std::uint32_t>(t.seconds & 0xFF) << 16 | static_cast<std::uint32_t>(t.frames & 0xFF) << 24;
}

Tmsf unpackTmsf(std::uint32_t packed)
{
    return {static_cast<int>(packed & 0xFF), static_cast<int>(packed >> 8 & 0xFF),
            static_cast<int>(packed >> 16 & 0xFF), static_cast<int>(packed >> 24 & 0xFF)};
}

Tmsf framesToTmsf(int track, std::int64_t frames)
{
    // Minutes cap at 255 to fit their byte, while seconds and frames come from the full count:
    // 4530 frames gives 1 minute, 0 seconds and 30 frames.
    const std::int64_t minutes = std::min<std::int64_t>(frames / (60 * CdFramesPerSecond), 255);
    return {track, static_cast<int>(minutes), static_cast<int>(frames / CdFramesPerSecond % 60),
            static_cast<int>(frames % CdFramesPerSecond)};
}

int trackAtMs(std::int64_t ms, const std::vector<std::int64_t>& trackStartsMs)
{
    // trackHolding gives 0 before the first start; the max turns that into track 1.
    return std::max(1, trackHolding(trackStartsMs, ms, [](std::int64_t start) { return start; }));
}

std::uint32_t msToTmsf(std::int64_t ms, const std::vector<std::int64_t>& starts)
{
    // Without this, trackAtMs would still return 1 and starts[0] would be read from an empty
    // vector.
    if (starts.empty()) throw NumberedError(err::DeviceNotOpen);
    const int track = trackAtMs(ms, starts);
    // Work in frames so that an offset is exact to the CD frame.
    const std::int64_t offset = std::max<std::int64_t>(0, msToCdFrames(ms) - msToCdFrames(starts[track - 1]));
    return packTmsf(framesToTmsf(track, offset));
}

std::int64_t tmsfToMs(std::uint32_t packed, const std::vector<std::int64_t>& starts)
{
    const Tmsf t = unpackTmsf(packed);
    if (t.track < 1 || t.track > static_cast<int>(starts.size())) 
        throw NumberedError(err::NotAvailable, "Parameter out of range.");
    // Minutes, seconds and frames are not range-checked, so an offset may run past the track's
    // end.
    const std::int64_t offset = (static_cast<std::int64_t>(t.minutes) * 60 + t.seconds) * CdFramesPerSecond + t.frames;
    return cdFramesToMs(msToCdFrames(starts[t.track - 1]) + offset);
}

}  // namespace platform
