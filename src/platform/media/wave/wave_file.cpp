// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/wave/wave_file.h"

#include "platform/runtime/numbered_error.h"

#include <QFile>

#include <algorithm>
#include <cstring>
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

std::uint64_t littleEndian(const char* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// libsndfile plays a WAV whose data chunk claims more than the file holds (a download cut
// short, a header that says 4 GB) as far as its bytes go. The player takes such a file as
// damaged, as it takes a disc image whose .bin is cut short. A file whose chunks cannot be
// walked to a data chunk is left to libsndfile, which has already opened it.
bool dataChunkFits(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    char riff[12];
    if (file.read(riff, sizeof riff) != sizeof riff) return false;
    const bool rf64 = std::memcmp(riff, "RF64", 4) == 0;
    std::uint64_t rf64DataSize = 0;  // an RF64 file keeps its data size in the ds64 chunk
    qint64 at = sizeof riff;
    char chunk[8];
    char ds64[16];
    while (at <= size - 8 && file.seek(at) && file.read(chunk, 8) == 8) {
        std::uint64_t length = littleEndian(chunk + 4, 4);
        if (rf64 && std::memcmp(chunk, "ds64", 4) == 0 && file.read(ds64, sizeof ds64) == sizeof ds64)
            rf64DataSize = littleEndian(ds64 + 8, 8);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (rf64 && length == 0xFFFFFFFF) length = rf64DataSize;
            return length <= static_cast<std::uint64_t>(size - at - 8);
        }
        at += 8 + static_cast<qint64>(length + (length & 1));
    }
    return true;
}

}  // namespace

WaveFile::WaveFile(const QString& fileName)
    : path_(QFile::encodeName(fileName)), file_(sf_open(path_.constData(), SFM_READ, &info_))
{
    if (!file_ || !isWav(info_) || info_.frames <= 0 || !dataChunkFits(fileName))
        throw NumberedError(err::InvalidFilename);
    format_.rate = info_.samplerate;
    format_.channels = info_.channels == 1 ? 2 : info_.channels;  // mono plays on both sides, each at its own volume
    format_.sample = sampleTypeFor(info_);
    if (!SoundStream::supports(format_)) throw NumberedError(err::InvalidFilename);
}

void WaveFile::seek(std::int64_t frame)
{
    if (sf_seek(file_.get(), frame, SEEK_SET) == frame) return;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, Closer> again(sf_open(path_.constData(), SFM_READ, &info));
    if (!again) return;  // gone since it was opened: reading will just end
    file_ = std::move(again);
    std::vector<float> skipped(std::size_t(4096) * std::size_t(info_.channels));
    for (std::int64_t left = frame; left > 0;) {
        const sf_count_t got = sf_readf_float(file_.get(), skipped.data(), std::min<sf_count_t>(left, 4096));
        if (got <= 0) break;
        left -= got;
    }
}

std::size_t WaveFile::read(void* out, std::size_t count)
{
    if (format_.sample == SampleType::Float32) return readFrames(static_cast<float*>(out), count);
    return readFrames(static_cast<std::int16_t*>(out), count);
}

template <typename Sample>
std::size_t WaveFile::readInterleaved(Sample* out, std::size_t count)
{
    sf_count_t got;
    if constexpr (std::is_same_v<Sample, float>) got = sf_readf_float(file_.get(), out, sf_count_t(count));
    else got = sf_readf_short(file_.get(), out, sf_count_t(count));
    return got > 0 ? std::size_t(got) : 0;
}

template <typename Sample>
std::vector<Sample>& WaveFile::monoBlock()
{
    if constexpr (std::is_same_v<Sample, float>) return monoFloats_;
    else return monoShorts_;
}

template <typename Sample>
std::size_t WaveFile::readFrames(Sample* out, std::size_t count)
{
    if (info_.channels != 1) return readInterleaved(out, count);
    // Mono: each sample goes to both channels.
    std::vector<Sample>& mono = monoBlock<Sample>();
    mono.resize(count);
    const std::size_t got = readInterleaved(mono.data(), count);
    for (std::size_t i = 0; i < got; ++i) out[2 * i] = out[2 * i + 1] = mono[i];
    return got;
}

}  // namespace platform
