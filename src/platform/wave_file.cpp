#include "platform/wave_file.h"

#include "platform/numbered_error.h"

#include <QFile>

#include <type_traits>

namespace platform {
namespace {

bool isWav(const SF_INFO& info)
{
    const int major = info.format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

// Encodings finer than 16 bits are read as floats so that nothing is lost;
// float files must be, as libsndfile reads them as zeros through shorts.
SampleType sampleTypeFor(const SF_INFO& info)
{
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return SampleType::Float32;
    default: return SampleType::S16;
    }
}

}  // namespace

WaveFile::WaveFile(const QString& fileName)
    : file_(sf_open(QFile::encodeName(fileName).constData(), SFM_READ, &info_))
{
    if (!file_ || !isWav(info_) || info_.frames <= 0) throw NumberedError(err::InvalidFilename);
    format_.rate = info_.samplerate;
    format_.channels = info_.channels == 1 ? 2 : info_.channels;  // mono plays on both sides, each at its own volume
    format_.sample = sampleTypeFor(info_);
    if (!SoundStream::supports(format_)) throw NumberedError(err::InvalidFilename);
}

void WaveFile::seek(std::int64_t frame)
{
    sf_seek(file_.get(), frame, SEEK_SET);
}

std::size_t WaveFile::read(void* out, std::size_t count)
{
    if (format_.sample == SampleType::Float32) return readFrames(static_cast<float*>(out), count);
    return readFrames(static_cast<std::int16_t*>(out), count);
}

template <typename Sample>
std::size_t WaveFile::readFrames(Sample* out, std::size_t count)
{
    auto read = [this](Sample* to, std::size_t n) -> std::size_t {
        sf_count_t got;
        if constexpr (std::is_same_v<Sample, float>) got = sf_readf_float(file_.get(), to, sf_count_t(n));
        else got = sf_readf_short(file_.get(), to, sf_count_t(n));
        return got > 0 ? std::size_t(got) : 0;
    };
    if (info_.channels != 1) return read(out, count);

    // Mono: read into the scratch block, then copy each sample to both channels.
    scratch_.resize(count * sizeof(Sample));
    auto* mono = reinterpret_cast<Sample*>(scratch_.data());
    const std::size_t got = read(mono, count);
    for (std::size_t i = 0; i < got; ++i) out[2 * i] = out[2 * i + 1] = mono[i];
    return got;
}

}  // namespace platform
