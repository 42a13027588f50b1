/*
 * Plays one WAV file through a SoundStream, as a media device that can be started, paused, stopped
 * and sought. openWaveAudio opens the file with libsndfile and refuses anything that is not a
 * non-empty RIFF-family file. The stream pulls audio by calling render, which reads frames from
 * the file and copies each mono sample to both channels. The position is the cursor where the
 * stream was last reset plus the frames it has played since it started. The stream's Ended and
 * Failed events only set atomic flags, and the next control call settles them before it acts.
 */
#include "platform/wave_audio.h"

#include "platform/numbered_error.h"
#include "platform/sound_output.h"
#include "platform/wave_out.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <vector>

namespace platform {
namespace {

// Lets the unique_ptr call sf_close when the handle is dropped or replaced, as seekFile does when
// it reopens the file.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// Only WAV, WAVEX and RF64 containers pass, and openWaveAudio refuses every other format
// libsndfile can open.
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

// Faces two ways: the control drives it as an MciDevice, and the stream pulls samples from it as
// an AudioSource.
class WaveAudio final : public MciDevice, public AudioSource {
public:
    WaveAudio(QByteArray path, SndfileHandle file, const SF_INFO& info, DeviceNotifier notify);

    MciMode mode() const override;
    std::int64_t lengthMs() const override { return frameToMs(info_.frames); }
    std::int64_t positionMs() const override { return frameToMs(positionFrame()); }
    void play() override;
    void pause() override;
    void stop() override;
    void seek(std::int64_t ms) override;

private:
    std::size_t render(void* out, std::size_t frames) override;
    template <typename Sample>
    std::size_t readFrames(Sample* out, std::size_t frames);
    template <typename Sample>
    std::size_t readInterleaved(Sample* out, std::size_t frames);
    template <typename Sample>
    std::vector<Sample>& monoBlock();
    void seekFile(std::int64_t frame);

    // Both conversions round to the nearest unit: at 44100 Hz, frame 22050 is 500 ms, and 10 ms is
    // frame 441.
    std::int64_t frameToMs(std::int64_t frame) const { return std::llround(double(frame) * 1000.0 / info_.samplerate); }
    std::int64_t msToFrame(std::int64_t ms) const { return std::llround(double(ms) * info_.samplerate / 1000.0); }
    std::int64_t positionFrame() const;
    bool ended() const { return ended_.load(); }
    void settleEnd();
    void rewindTo(std::int64_t frame);
    void onStreamEvent(DeviceEvent event, int number);
    void throwIfFailed() const;

    const QByteArray path_;
    SndfileHandle file_;
    const SF_INFO info_;
    const SampleType sampleType_;
    const DeviceNotifier notify_;
    // The feeder's: a mono block before it becomes stereo.
    std::vector<std::int16_t> monoShorts_;
    std::vector<float> monoFloats_;
    MciMode mode_ = MciMode::Stopped;
    std::int64_t cursor_ = 0;   // where the stream starts (or started) playing from
    bool started_ = false;      // the stream has been started since it was last reset
    // Set by onStreamEvent and read by the control calls, so they are atomic rather than plain
    // flags.
    std::atomic<bool> ended_{false};
    std::atomic<bool> failed_{false};
    std::unique_ptr<SoundStream> stream_;  // last: it goes first, with its feeder thread
};

WaveAudio::WaveAudio(QByteArray path, SndfileHandle file, const SF_INFO& info, DeviceNotifier notify)
    : path_(std::move(path)), file_(std::move(file)), info_(info), sampleType_(sampleTypeFor(info)),
      notify_(std::move(notify))
{
    AudioFormat format;
    format.rate = info_.samplerate;
    format.channels = info_.channels == 1 ? 2 : info_.channels;  // mono plays on both sides, each at its own volume
    format.sample = sampleType_;
    // A rate, channel count or sample type the stream cannot play is refused like a bad file,
    // before any stream exists.
    if (!SoundStream::supports(format)) throw NumberedError(err::InvalidFilename);
    // The stream pulls from this object's render, and its events come back through onStreamEvent.
    stream_ = std::make_unique<SoundStream>(format, *this,
                                            [this](DeviceEvent e, int number) { onStreamEvent(e, number); });
    // The stream reads the shared wave-out volume, so waveOutSetVolume changes a sound that is
    // already playing.
    stream_->followVolume(&waveOutVolume());
}

void WaveAudio::onStreamEvent(DeviceEvent event, int number)
{
    // The flags are set before notify_ runs, so a handler that calls mode() already sees Stopped.
    if (event == DeviceEvent::Ended) ended_ = true;
    if (event == DeviceEvent::Failed) failed_ = true;
    if (notify_) notify_(event, number);
}

MciMode WaveAudio::mode() const
{
    // Reports Stopped once the end or a failure is heard, but mode_ keeps Playing until the next
    // control call settles it.
    if (mode_ == MciMode::Playing && (ended() || failed_)) return MciMode::Stopped;
    return mode_;
}

std::int64_t WaveAudio::positionFrame() const
{
    if (!started_) return cursor_;
    // Clamped to the length: with cursor 1000, 500 frames played and 1200 frames in the file, the
    // position is 1200.
    return std::min<std::int64_t>(cursor_ + stream_->framesPlayed(), info_.frames);
}

// After the end has been heard the device stands stopped at the end.
void WaveAudio::settleEnd()
{
    if (!ended()) return;
    // The position then reads as the file's length, and the stream is reset with the end flag
    // cleared.
    rewindTo(info_.frames);
    mode_ = MciMode::Stopped;
}

// Leaves the stream reset and the file at `frame`, ready to start from there.
void WaveAudio::rewindTo(std::int64_t frame)
{
    stream_->reset();
    // A frame past the end lands on the end, and a negative frame lands on 0.
    cursor_ = std::clamp<std::int64_t>(frame, 0, info_.frames);
    seekFile(cursor_);
    started_ = false;
    // Cleared so that an end heard before the reset cannot settle the next start.
    ended_ = false;
}

void WaveAudio::throwIfFailed() const
{
    if (failed_) throw NumberedError(err::InvalidDeviceId);
}

void WaveAudio::play()
{
    throwIfFailed();
    // Settles a heard end first, so a finished file counts as stopped and is started again rather
    // than ignored.
    settleEnd();
    if (mode_ == MciMode::Playing) return;
    // Resuming keeps the stream's played count, so the position goes on from the cursor plus what
    // was played before the pause.
    if (started_) {
        stream_->resume();
    } else {
        stream_->start();
        started_ = true;
    }
    mode_ = MciMode::Playing;
}

void WaveAudio::pause()
{
    throwIfFailed();
    settleEnd();
    // From Stopped the stream is not touched, so Paused then marks a reset stream that play will
    // start.
    if (mode_ == MciMode::Playing) stream_->pause();
    mode_ = MciMode::Paused;
}

void WaveAudio::stop()
{
    // Stop does not throw on a failed stream, unlike the other calls; it only marks the device
    // stopped.
    if (failed_) {
        mode_ = MciMode::Stopped;
        return;
    }
    settleEnd();
    // positionFrame is read before rewindTo resets the stream, which fixes the cursor where
    // playback stood so the next play resumes there.
    if (mode_ != MciMode::Stopped) rewindTo(positionFrame());
    mode_ = MciMode::Stopped;
}

void WaveAudio::seek(std::int64_t ms)
{
    throwIfFailed();
    // Seeking always leaves the device stopped, even when it was playing.
    rewindTo(msToFrame(ms));
    mode_ = MciMode::Stopped;
}

// Some codecs (GSM 6.10) cannot seek: the file is then opened again and
// read up to the frame.
void WaveAudio::seekFile(std::int64_t frame)
{
    // sf_seek returns the new offset, so any other result means the codec could not seek.
    if (sf_seek(file_.get(), frame, SEEK_SET) == frame) return;
    SF_INFO info{};
    SndfileHandle again(sf_open(path_.constData(), SFM_READ, &info));
    if (!again) return;  // gone since it was opened: reading will just end
    file_ = std::move(again);
    // Holds 4096 frames of all channels; the skipped samples are only read and thrown away.
    std::vector<float> skipped(std::size_t(4096 * info_.channels));
    for (std::int64_t left = frame; left > 0;) {
        const sf_count_t got = sf_readf_float(file_.get(), skipped.data(), std::min<sf_count_t>(left, 4096));
        // Stops early at the end of the file or on a read error, leaving the file wherever reading
        // stopped.
        if (got <= 0) break;
        left -= got;
    }
}

std::size_t WaveAudio::render(void* out, std::size_t frames)
{
    // The buffer's type matches the stream's sample type, which the constructor chose from the
    // file's encoding.
    if (sampleType_ == SampleType::Float32) return readFrames(static_cast<float*>(out), frames);
    return readFrames(static_cast<std::int16_t*>(out), frames);
}

template <typename Sample>
std::size_t WaveAudio::readInterleaved(Sample* out, std::size_t frames)
{
    sf_count_t got;
    if constexpr (std::is_same_v<Sample, float>) got = sf_readf_float(file_.get(), out, sf_count_t(frames));
    else got = sf_readf_short(file_.get(), out, sf_count_t(frames));
    // A negative or zero count from libsndfile becomes 0 frames written.
    return got > 0 ? std::size_t(got) : 0;
}

template <typename Sample>
std::vector<Sample>& WaveAudio::monoBlock()
{
    if constexpr (std::is_same_v<Sample, float>) return monoFloats_;
    else return monoShorts_;
}

template <typename Sample>
std::size_t WaveAudio::readFrames(Sample* out, std::size_t frames)
{
    // Files that are not mono have the same channel count as the stream, so frames are read
    // straight into its buffer.
    if (info_.channels != 1) return readInterleaved(out, frames);
    // Mono: each sample goes to both channels.
    std::vector<Sample>& mono = monoBlock<Sample>();
    // The block is kept between calls, so it grows to the largest request instead of being
    // reallocated for each one.
    mono.resize(frames);
    const std::size_t got = readInterleaved(mono.data(), frames);
    // Writes into the stream's stereo buffer, so mono samples a, b become a, a, b, b.
    for (std::size_t i = 0; i < got; ++i) out[2 * i] = out[2 * i + 1] = mono[i];
    return got;
}

}  // namespace

std::unique_ptr<MciDevice> openWaveAudio(const QString& fileName, DeviceNotifier notify)
{
    // Converts the name to the local file-system encoding that sf_open takes.
    QByteArray path = QFile::encodeName(fileName);
    SF_INFO info{};
    SndfileHandle file(sf_open(path.constData(), SFM_READ, &info));
    // A file with no frames is refused along with files that fail to open or are not WAV.
    if (!file || !isWav(info) || info.frames <= 0) throw NumberedError(err::InvalidFilename);
    return std::make_unique<WaveAudio>(std::move(path), std::move(file), info, std::move(notify));
}

}  // namespace platform
