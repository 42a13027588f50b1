// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace testsupport {
namespace {

// -400 dB stands for silence, since the logarithm of 0 is undefined. A level of 0.5 gives about
// -6.02 dB.
double toDb(double level) { return level > 0 ? 20.0 * std::log10(level) : -400.0; }

// True if any channel of the frame exceeds threshold in absolute value. The caller keeps frame
// below the frame count.
bool frameLouderThan(const std::vector<std::int16_t>& s, int channels, std::int64_t frame, int threshold)
{
    for (int c = 0; c < channels; ++c)
        if (std::abs(int(s[std::size_t(frame * channels + c)])) > threshold) return true;
    return false;
}

}  // namespace

std::vector<double> channelOf(const std::vector<std::int16_t>& interleaved, int channels, int channel,
                              std::int64_t fromFrame, std::int64_t frames)
{
    // A trailing partial frame is left out of the count.
    const std::int64_t total = std::int64_t(interleaved.size()) / channels;
    // fromFrame is clamped into 0..total, and a negative frames means up to the end, so an
    // out-of-range request gives an empty vector.
    fromFrame = std::clamp<std::int64_t>(fromFrame, 0, total);
    const std::int64_t end = frames < 0 ? total : std::min(total, fromFrame + frames);
    std::vector<double> out;
    out.reserve(std::size_t(end - fromFrame));
    for (std::int64_t i = fromFrame; i < end; ++i)
        out.push_back(interleaved[std::size_t(i * channels + channel)] / 32768.0);
    return out;
}

double peakDbfs(const std::vector<double>& samples)
{
    double peak = 0;
    // Empty input leaves the peak at 0, which gives -400.
    for (double s : samples) peak = std::max(peak, std::abs(s));
    return toDb(peak);
}

double rmsDbfs(const std::vector<double>& samples)
{
    if (samples.empty()) return toDb(0);
    double sum = 0;
    for (double s : samples) sum += s * s;
    return toDb(std::sqrt(sum / double(samples.size())));
}

double toneMagnitude(const std::vector<double>& samples, int rate, double hz)
{
    if (samples.empty()) return 0;
    // The Goertzel recurrence feeds each sample through a two-pole filter tuned to hz and keeps
    // only the last two states.
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double previous = 0, beforePrevious = 0;
    for (double s : samples) {
        const double current = s + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // The squared magnitude of the DFT term at hz. max with 0 keeps a tiny negative from rounding
    // out of the square root.
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // A sine of amplitude A over N samples gives a magnitude near A·N/2, so 2·sqrt(power)/N reads
    // about A.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(samples.size());
}

double dominantFrequency(const std::vector<double>& samples, int rate, double lowHz, double highHz)
{
    double best = lowHz, bestMagnitude = -1;
    // Keeps the strongest frequency seen; on a tie the lower frequency stays, because the test is
    // strict.
    auto scan = [&](double from, double to, double step) {
        for (double hz = from; hz <= to; hz += step) {
            const double m = toneMagnitude(samples, rate, hz);
            if (m > bestMagnitude) bestMagnitude = m, best = hz;
        }
    };
    scan(lowHz, highHz, 10);
    // A coarse 10 Hz pass is followed by a 1 Hz pass within 10 Hz of its winner, clipped to the
    // range. For 400..500 Hz with a 440 Hz tone, the second pass scans 430..450 Hz. An empty range
    // returns lowHz.
    scan(std::max(lowHz, best - 10), std::min(highHz, best + 10), 1);
    return best;
}

std::int64_t firstSoundFrame(const std::vector<std::int16_t>& interleaved, int channels, int threshold,
                             std::int64_t fromFrame)
{
    const std::int64_t total = std::int64_t(interleaved.size()) / channels;
    // A negative fromFrame starts at frame 0.
    for (std::int64_t i = std::max<std::int64_t>(fromFrame, 0); i < total; ++i)
        if (frameLouderThan(interleaved, channels, i, threshold)) return i;
    return -1;
}

std::int64_t firstSilenceFrame(const std::vector<std::int16_t>& interleaved, int channels, std::int64_t minFrames,
                               std::int64_t fromFrame)
{
    const std::int64_t total = std::int64_t(interleaved.size()) / channels;
    std::int64_t run = 0;
    for (std::int64_t i = std::max<std::int64_t>(fromFrame, 0); i < total; ++i) {
        // With threshold 0, silence means an exact zero on every channel; any other frame resets
        // the run.
        run = frameLouderThan(interleaved, channels, i, 0) ? 0 : run + 1;
        // Returns the start of the run: with minFrames 3 and silent frames 10, 11 and 12, it
        // returns 10 when it reaches frame 12.
        if (run == minFrames) return i - minFrames + 1;
    }
    return -1;
}

std::vector<std::int64_t> onsets(const std::vector<std::int16_t>& interleaved, int channels, int threshold,
                                 std::int64_t minGapFrames)
{
    std::vector<std::int64_t> found;
    const std::int64_t total = std::int64_t(interleaved.size()) / channels;
    // Example with minGapFrames 100: sound on frames 0..49, quiet on 50..199 and sound again at
    // 200 gives onsets 0 and 200. A quiet stretch of only 99 frames would add no onset.
    std::int64_t quiet = minGapFrames;  // the start of the recording counts as a gap
    for (std::int64_t i = 0; i < total; ++i) {
        // Frames at or below threshold count as quiet.
        if (!frameLouderThan(interleaved, channels, i, threshold)) {
            ++quiet;
            continue;
        }
        if (quiet >= minGapFrames) found.push_back(i);
        quiet = 0;
    }
    return found;
}

std::int64_t findSamples(const std::vector<std::int16_t>& haystack, const std::vector<std::int16_t>& needle,
                         int channels, std::int64_t fromFrame)
{
    if (needle.empty()) return -1;
    const auto start = haystack.begin() + std::min<std::int64_t>(std::max<std::int64_t>(fromFrame, 0) * channels,
                                                                 std::int64_t(haystack.size()));
    // std::search can match the needle starting on a later channel of a frame. Such a hit is
    // skipped by searching again from the next sample.
    for (auto it = start;; ++it) {
        it = std::search(it, haystack.end(), needle.begin(), needle.end());
        if (it == haystack.end()) return -1;
        if ((it - haystack.begin()) % channels == 0) return (it - haystack.begin()) / channels;
    }
}

std::int64_t firstDifferentFrame(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, int channels)
{
    // The four-iterator mismatch stops at the end of the shorter run. When one run is a prefix of
    // the other, the first frame past the shorter one is reported: in stereo, runs of 8 and 10
    // samples that match give frame 4.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end() && ib == b.end()) return -1;
    return (ia - a.begin()) / channels;
}

std::vector<std::int16_t> withoutSlippedInSilence(const std::vector<std::int16_t>& interleaved, int channels,
                                                  std::int64_t fromFrame)
{
    std::vector<std::int16_t> kept;
    const auto frames = static_cast<std::int64_t>(interleaved.size()) / channels;
    for (std::int64_t f = std::max<std::int64_t>(fromFrame, 0); f < frames; ++f) {
        const auto first = interleaved.begin() + f * channels;
        // Only frames that are zero on every channel are dropped; a frame with a single zero
        // channel is kept whole.
        if (std::all_of(first, first + channels, [](std::int16_t s) { return s == 0; })) continue;
        kept.insert(kept.end(), first, first + channels);
    }
    return kept;
}

}  // namespace testsupport
