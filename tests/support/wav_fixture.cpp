// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/wav_fixture.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

namespace testsupport {
namespace {

// Opens the path as a WAV file in the given libsndfile subformat; libsndfile fills in the rest of
// the zeroed SF_INFO. A failed open throws with libsndfile's last error text, so a test stops at
// the fixture and not later at a file that is not there.
SNDFILE* openForWriting(const QString& path, int rate, int channels, int encoding)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | encoding;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error(std::string("cannot write WAV: ") + sf_strerror(nullptr));
    return file;
}

// Closes the file before checking the count, so a short write still throws with the handle
// released.
void finish(SNDFILE* file, sf_count_t written, sf_count_t wanted)
{
    sf_close(file);
    if (written != wanted) throw std::runtime_error("short WAV write");
}

}  // namespace

void writeWav(const QString& path, const WavSpec& format, const std::vector<float>& samples)
{
    SNDFILE* file = openForWriting(path, format.rate, format.channels, format.encoding);
    // Whole frames only: 9 samples for 2 channels give 4 frames, and the odd sample is not
    // written.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / format.channels;
    finish(file, sf_writef_float(file, samples.data(), frames), frames);
}

void writeWavS16(const QString& path, int rate, int channels, const std::vector<std::int16_t>& samples)
{
    SNDFILE* file = openForWriting(path, rate, channels, SF_FORMAT_PCM_16);
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    finish(file, sf_writef_short(file, samples.data(), frames), frames);
}

std::vector<float> sineTone(int rate, const std::vector<double>& hzPerChannel, double seconds, double amplitude)
{
    // The frame count is rounded, not truncated: 0.5 s at 44100 Hz gives 22050 frames, each
    // holding one sample per entry of hzPerChannel at amplitude·sin(2π·f·i/rate).
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    const std::size_t channels = hzPerChannel.size();
    std::vector<float> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels; ++c)
            samples[i * channels + c] =
                static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hzPerChannel[c] * double(i) / rate));
    return samples;
}

std::vector<std::int16_t> noisePattern(std::int64_t frames, int channels, unsigned seed, int amplitude)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(1, amplitude);
    std::bernoulli_distribution negative(0.5);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames * channels));
    // The sign and a magnitude of 1..amplitude are drawn separately, so no sample is 0. The
    // condition is evaluated before the chosen branch, so the draws always come in the same order
    // and a seed repeats its samples.
    for (auto& s : samples) s = static_cast<std::int16_t>(negative(random) ? -level(random) : level(random));
    return samples;
}

}  // namespace testsupport
