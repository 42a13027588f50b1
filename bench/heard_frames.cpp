// SPDX-License-Identifier: GPL-3.0-or-later
#include "heard_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace bench {

namespace {

constexpr int Channels = 2;
constexpr std::int64_t KeyFrames = 32;  // 2 sign bits a frame: 64 bits
// A quiet sample of the file may come out as 0 after a volume; a louder one never does.
constexpr int QuietestKept = 8;

std::uint64_t signsOf(const std::int16_t* frame) { return (frame[0] < 0 ? 2u : 0u) | (frame[1] < 0 ? 1u : 0u); }

std::uint64_t keyAt(const std::vector<std::int16_t>& samples, std::int64_t frame)
{
    std::uint64_t key = 0;
    for (std::int64_t i = 0; i < KeyFrames; ++i) key = (key << 2) | signsOf(&samples[(frame + i) * Channels]);
    return key;
}

bool hasSilence(const std::vector<std::int16_t>& samples, std::int64_t frame)
{
    const auto from = samples.begin() + frame * Channels;
    return std::find(from, from + KeyFrames * Channels, std::int16_t{0}) != from + KeyFrames * Channels;
}

bool sameSample(std::int16_t heard, std::int16_t file)
{
    if (heard == 0) return std::abs(file) <= QuietestKept;
    return (heard < 0) == (file < 0);
}

// Every place of the file by the key of the frames that start there; a key found at two
// places names neither and is left out.
std::vector<std::pair<std::uint64_t, std::int64_t>> placesOf(const std::vector<std::int16_t>& file)
{
    const std::int64_t frames = static_cast<std::int64_t>(file.size()) / Channels;
    std::vector<std::pair<std::uint64_t, std::int64_t>> places;
    if (frames < KeyFrames) return places;
    places.reserve(static_cast<std::size_t>(frames - KeyFrames + 1));
    std::uint64_t key = keyAt(file, 0);
    for (std::int64_t k = 0;; ++k) {
        places.emplace_back(key, k);
        if (k + KeyFrames >= frames) break;
        key = (key << 2) | signsOf(&file[(k + KeyFrames) * Channels]);
    }
    std::sort(places.begin(), places.end());
    std::vector<std::pair<std::uint64_t, std::int64_t>> unique;
    unique.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const bool twice = (i > 0 && places[i - 1].first == places[i].first) ||
                           (i + 1 < places.size() && places[i + 1].first == places[i].first);
        if (!twice) unique.push_back(places[i]);
    }
    return unique;
}

}  // namespace

HeardFrames::HeardFrames(const std::vector<std::int16_t>& file, const std::vector<std::int16_t>& recording)
{
    const auto places = placesOf(file);
    const std::int64_t fileFrames = static_cast<std::int64_t>(file.size()) / Channels;
    const std::int64_t heardFrames = static_cast<std::int64_t>(recording.size()) / Channels;
    std::int64_t r = 0;
    while (r + KeyFrames <= heardFrames) {
        if (hasSilence(recording, r)) {
            ++r;
            continue;
        }
        const std::uint64_t key = keyAt(recording, r);
        const auto found = std::lower_bound(places.begin(), places.end(), std::make_pair(key, std::int64_t{0}));
        if (found == places.end() || found->first != key) {
            ++r;
            continue;
        }
        // The file goes on from there for as long as every sample agrees.
        const std::int64_t k = found->second;
        std::int64_t n = 0;
        while (r + n < heardFrames && k + n < fileFrames &&
               sameSample(recording[(r + n) * Channels], file[(k + n) * Channels]) &&
               sameSample(recording[(r + n) * Channels + 1], file[(k + n) * Channels + 1]))
            ++n;
        runs_.push_back({r, k, n});
        r += n;
    }
}

double HeardFrames::fileFrameAt(double at) const
{
    const auto frame = static_cast<std::int64_t>(std::floor(at));
    // The first run that ends after `frame`: it holds the frame, or it is the one heard next.
    const auto run =
        std::find_if(runs_.begin(), runs_.end(), [frame](const Run& r) { return r.recorded + r.frames > frame; });
    if (run == runs_.end()) return -1;
    if (frame < run->recorded) return double(run->file);
    return double(run->file) + (at - double(run->recorded));
}

std::vector<std::int64_t> HeardFrames::recordedFramesOf(std::int64_t frame) const
{
    // Where the sound jumps, the last frames of one run can agree in sign with the first ones of the
    // next and be counted to the first run: a run is taken to reach a few frames before its start.
    constexpr std::int64_t EdgeFrames = 4;
    std::vector<std::int64_t> at;
    for (const Run& r : runs_) {
        if (frame >= r.file - EdgeFrames && frame < r.file + r.frames) at.push_back(r.recorded + (frame - r.file));
    }
    return at;
}

}  // namespace bench
