// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WAV files made by the tests, through libsndfile.

#include <QString>

#include <sndfile.h>

#include <cstdint>
#include <vector>

namespace testsupport {

struct WavSpec {
    int rate = 44100;
    int channels = 2;
    int encoding = SF_FORMAT_PCM_16;  // a libsndfile subformat
};

// Writes interleaved samples in -1..1 with the given encoding (floats are kept as they are).
void writeWav(const QString& path, const WavSpec& format, const std::vector<float>& samples);
// Writes interleaved 16-bit samples exactly as given.
void writeWavS16(const QString& path, int rate, int channels, const std::vector<std::int16_t>& samples);

// A sine per channel (interleaved), amplitude 0..1 of full scale.
std::vector<float> sineTone(int rate, const std::vector<double>& hzPerChannel, double seconds, double amplitude);
// Pseudo-random 16-bit samples that are never 0, so that any silence in a
// recording stands out; the same seed gives the same samples.
std::vector<std::int16_t> noisePattern(std::int64_t frames, int channels, unsigned seed, int amplitude = 12000);

}  // namespace testsupport
