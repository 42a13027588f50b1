// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measurements on recorded sound: levels, pitch, where sound starts, and
// where a known run of samples sits in a recording.

#include <cstdint>
#include <vector>

namespace testsupport {

// One channel of interleaved 16-bit samples, scaled so that full scale is 1.
std::vector<double> channelOf(const std::vector<std::int16_t>& interleaved, int channels, int channel,
                              std::int64_t fromFrame = 0, std::int64_t frames = -1);

double peakDbfs(const std::vector<double>& samples);
double rmsDbfs(const std::vector<double>& samples);

// The strength of one frequency (Goertzel), normalised so that a full-scale sine reads 1.
double toneMagnitude(const std::vector<double>& samples, int rate, double hz);
// The strongest frequency between lowHz and highHz, to within 1 Hz.
double dominantFrequency(const std::vector<double>& samples, int rate, double lowHz, double highHz);

// The first frame from `fromFrame` on with any sample louder than `threshold`, or -1.
std::int64_t firstSoundFrame(const std::vector<std::int16_t>& interleaved, int channels, int threshold = 0,
                             std::int64_t fromFrame = 0);
// The first frame from `fromFrame` on that starts `minFrames` frames of exact silence, or -1.
std::int64_t firstSilenceFrame(const std::vector<std::int16_t>& interleaved, int channels, std::int64_t minFrames,
                               std::int64_t fromFrame = 0);
// Frames where sound starts after at least `minGapFrames` of frames quieter than `threshold`.
std::vector<std::int64_t> onsets(const std::vector<std::int16_t>& interleaved, int channels, int threshold,
                                 std::int64_t minGapFrames);

// The first frame at or after `fromFrame` where `needle` (interleaved like the
// recording) appears sample for sample, or -1.
std::int64_t findSamples(const std::vector<std::int16_t>& haystack, const std::vector<std::int16_t>& needle,
                         int channels, std::int64_t fromFrame = 0);

// The first frame where two interleaved runs differ (a missing frame counts), or -1 when they match.
std::int64_t firstDifferentFrame(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, int channels);

// The recording from `fromFrame` on without its frames of exact silence. When a loaded
// machine lets a stream's buffer run dry the server slips such frames in; for a signal
// that is never exactly 0 (noisePattern) they are the server's doing, and what is left
// must be the signal, every sample in order.
std::vector<std::int16_t> withoutSlippedInSilence(const std::vector<std::int16_t>& interleaved, int channels,
                                                  std::int64_t fromFrame = 0);

}  // namespace testsupport
