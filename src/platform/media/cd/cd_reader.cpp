// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/cd/cd_reader.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
// About a fifth of a second of audio per read: few drive requests, little latency.
constexpr int SectorsPerRead = 16;
}  // namespace

CdReader::CdReader(CdMedium& medium)
    : medium_(medium), buffer_(static_cast<std::size_t>(SectorsPerRead) * CdValuesPerSector)
{}

// Clamps the frame to between 0 and the lead-out, and ends the read at the close of the audio run
// that holds it, never before the start. For example, with the lead-out at sector 1000, a seek
// past it gives frame 588000, whose run ends at that same frame, so nothing renders. Dropping the
// buffer and clearing the gone and interrupted flags lets a fresh play read again.
void CdReader::seek(std::int64_t frame)
{
    const CdToc& toc = medium_.toc();
    nextFrame_ = std::clamp<std::int64_t>(frame, 0, static_cast<std::int64_t>(toc.leadoutSector) * CdFramesPerSector);
    const auto sector = static_cast<std::int32_t>(nextFrame_ / CdFramesPerSector);
    endFrame_ = std::max(nextFrame_, static_cast<std::int64_t>(toc.audioRunEnd(sector)) * CdFramesPerSector);
    bufferSectors_ = 0;
    gone_.store(false, std::memory_order_release);
    interrupted_.store(false, std::memory_order_relaxed);
}

// Copies up to `frames` stereo frames (two int16 values each) from the buffer, refilling it
// whenever the next frame lies outside it. It returns fewer frames when the run ends, the disc
// goes, an interrupt arrives or a read fails.
std::size_t CdReader::render(void* out, std::size_t frames)
{
    auto* samples = static_cast<std::int16_t*>(out);
    std::size_t written = 0;
    while (written < frames && nextFrame_ < endFrame_ && !mediumGone() &&
           !interrupted_.load(std::memory_order_relaxed)) {
        const auto sector = static_cast<std::int32_t>(nextFrame_ / CdFramesPerSector);
        if ((sector < bufferSector_ || sector >= bufferSector_ + bufferSectors_) && !fillBuffer(sector)) break;
        const std::int64_t bufferFrame = nextFrame_ - static_cast<std::int64_t>(bufferSector_) * CdFramesPerSector;
        // The copy is bounded by what the buffer still holds past this frame and by the run's end;
        // for example, at frame 100 of a full 16-sector buffer, 16 × 588 − 100 = 9308 frames
        // remain.
        const std::int64_t available = std::min<std::int64_t>(
            static_cast<std::int64_t>(bufferSectors_) * CdFramesPerSector - bufferFrame, endFrame_ - nextFrame_);
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(available, static_cast<std::int64_t>(frames - written)));
        std::memcpy(samples + written * 2, buffer_.data() + bufferFrame * 2, count * 2 * sizeof(std::int16_t));
        written += count;
        nextFrame_ += static_cast<std::int64_t>(count);
    }
    return written;
}

bool CdReader::fillBuffer(std::int32_t sector)
{
    // Rounds the end frame up to a whole sector, so a run ending mid-sector still reads that
    // sector, and caps the read at SectorsPerRead sectors.
    const auto endSector = static_cast<std::int32_t>((endFrame_ + CdFramesPerSector - 1) / CdFramesPerSector);
    const int count = std::min(SectorsPerRead, endSector - sector);
    // Emptied before the read, so a stopped or failed read leaves no stale sectors counted as
    // buffered.
    bufferSectors_ = 0;
    // A skipped sector comes back silent and playback goes on; only a vanished disc stops it.
    switch (medium_.readAudio(sector, count, buffer_.data(), interrupted_)) {
    case CdReadResult::Gone:
        gone_.store(true, std::memory_order_release);
        return false;
    case CdReadResult::Stopped:
        return false;
    case CdReadResult::Ok:
    case CdReadResult::Skipped:
        break;
    }
    bufferSector_ = sector;
    bufferSectors_ = count;
    return true;
}

}  // namespace platform
