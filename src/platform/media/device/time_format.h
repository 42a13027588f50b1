// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Media positions: milliseconds, CD frames (75 a second) and the packed
// tracks/minutes/seconds/frames format, whose low byte is the track.

#include <cstdint>
#include <vector>

namespace platform {

inline constexpr int TimeFormatMilliseconds = 0;
inline constexpr int TimeFormatTmsf = 10;
inline constexpr int CdFramesPerSecond = 75;

// Frames to ms rounds down and ms to frames rounds up, so a frame survives the round trip.
std::int64_t cdFramesToMs(std::int64_t frames);
std::int64_t msToCdFrames(std::int64_t ms);

struct Tmsf {
    int track = 0, minutes = 0, seconds = 0, frames = 0;
};
std::uint32_t packTmsf(const Tmsf& t);
Tmsf unpackTmsf(std::uint32_t packed);
// A run of CD frames as minutes, seconds and frames in `track`; minutes stop at 255.
Tmsf framesToTmsf(int track, std::int64_t frames);

// The track (from 1) that holds `position`, given the tracks in order of their starts and
// `startOf(track)`: the last that starts at or before it; 0 when it lies before the first.
template <typename Tracks, typename Position, typename StartOf>
int trackHolding(const Tracks& tracks, Position position, StartOf startOf)
{
    int track = 0;
    for (const auto& t : tracks) {  // a disc has at most 99 tracks
        if (startOf(t) > position) break;
        ++track;
    }
    return track;
}

// The track (from 1) holding `ms`, given each track's start in ms; before track 1 counts as track 1.
int trackAtMs(std::int64_t ms, const std::vector<std::int64_t>& trackStartsMs);

// Converts between ms from the start of the media and packed TMSF, given
// each track's start in ms (track 1 first). A position before track 1 counts as track 1.
std::uint32_t msToTmsf(std::int64_t ms, const std::vector<std::int64_t>& trackStartsMs);
std::int64_t tmsfToMs(std::uint32_t packed, const std::vector<std::int64_t>& trackStartsMs);

}  // namespace platform
