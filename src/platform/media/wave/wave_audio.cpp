// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/wave/wave_audio.h"

#include "platform/media/wave/wave_file.h"
#include "platform/runtime/numbered_error.h"
#include "platform/sound/sound_output.h"
#include "platform/sound/wave_out.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace platform {
namespace {

class WaveAudio final : public MciDevice, public AudioSource {
public:
    WaveAudio(WaveFile file, DeviceNotifier notify);

    MciMode mode() const override;
    std::int64_t lengthMs() const override { return frameToMs(file_.frames()); }
    std::int64_t positionMs() const override { return frameToMs(positionFrame()); }
    void play() override;
    void pause() override;
    void stop() override;
    void seek(std::int64_t ms) override;

private:
    std::size_t render(void* out, std::size_t frames) override { return file_.read(out, frames); }

    std::int64_t frameToMs(std::int64_t frame) const { return std::llround(double(frame) * 1000.0 / file_.rate()); }
    std::int64_t msToFrame(std::int64_t ms) const { return std::llround(double(ms) * file_.rate() / 1000.0); }
    std::int64_t positionFrame() const;
    std::int64_t keptFrame() const;
    bool ended() const { return ended_.load(); }
    void settleEnd();
    void rewindTo(std::int64_t frame);
    void onStreamEvent(DeviceEvent event, int number);
    void throwIfFailed() const;

    WaveFile file_;  // read by the feeder while the stream plays
    const DeviceNotifier notify_;
    MciMode mode_ = MciMode::Stopped;
    std::int64_t cursor_ = 0;   // where the stream starts (or started) playing from
    bool started_ = false;      // the stream has been started since it was last reset
    std::atomic<bool> ended_{false};
    std::atomic<bool> failed_{false};
    std::unique_ptr<SoundStream> stream_;  // it goes before the file, with its feeder thread
    std::optional<WaveOutVolumeWatch> volumeWatch_;  // last: it stops first
};

WaveAudio::WaveAudio(WaveFile file, DeviceNotifier notify)
    : file_(std::move(file)), notify_(std::move(notify))
{
    stream_ = std::make_unique<SoundStream>(file_.format(), *this,
                                            [this](DeviceEvent e, int number) { onStreamEvent(e, number); });
    stream_->followVolume(&waveOutVolume());
    volumeWatch_.emplace([stream = stream_.get()] { stream->volumeChanged(); });
}

void WaveAudio::onStreamEvent(DeviceEvent event, int number)
{
    if (event == DeviceEvent::Ended) ended_ = true;
    if (event == DeviceEvent::Failed) failed_ = true;
    if (notify_) notify_(event, number);
}

MciMode WaveAudio::mode() const
{
    if (mode_ == MciMode::Playing && (ended() || failed_)) return MciMode::Stopped;
    return mode_;
}

std::int64_t WaveAudio::positionFrame() const
{
    if (!started_) return cursor_;
    return std::min<std::int64_t>(cursor_ + stream_->framesPlayed(), file_.frames());
}

// Where a paused stream stops, once the sink has played out what it had taken.
std::int64_t WaveAudio::keptFrame() const
{
    if (!started_) return cursor_;
    return std::min<std::int64_t>(cursor_ + stream_->framesKept(), file_.frames());
}

// After the end has been heard the device stands stopped at the end.
void WaveAudio::settleEnd()
{
    if (!ended()) return;
    rewindTo(file_.frames());
    mode_ = MciMode::Stopped;
}

// Leaves the stream reset and the file at `frame`, ready to start from there.
void WaveAudio::rewindTo(std::int64_t frame)
{
    stream_->reset();
    cursor_ = std::clamp<std::int64_t>(frame, 0, file_.frames());
    file_.seek(cursor_);
    started_ = false;
    ended_ = false;
}

void WaveAudio::throwIfFailed() const
{
    if (failed_) throw NumberedError(err::InvalidDeviceId);
}

void WaveAudio::play()
{
    throwIfFailed();
    settleEnd();
    if (mode_ == MciMode::Playing) return;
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
    if (mode_ == MciMode::Playing) stream_->pause();
    mode_ = MciMode::Paused;
}

void WaveAudio::stop()
{
    if (failed_) {
        mode_ = MciMode::Stopped;
        return;
    }
    settleEnd();
    if (mode_ == MciMode::Playing) stream_->pause();  // the place is then the last frame heard
    if (mode_ != MciMode::Stopped) rewindTo(keptFrame());
    mode_ = MciMode::Stopped;
}

void WaveAudio::seek(std::int64_t ms)
{
    throwIfFailed();
    rewindTo(msToFrame(ms));
    mode_ = MciMode::Stopped;
}

}  // namespace

std::unique_ptr<MciDevice> openWaveAudio(const QString& fileName, DeviceNotifier notify)
{
    return std::make_unique<WaveAudio>(WaveFile(fileName), std::move(notify));
}

}  // namespace platform
