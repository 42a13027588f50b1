// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/cd/cd_audio.h"

#include "platform/media/cd/cd_reader.h"
#include "platform/media/device/time_format.h"
#include "platform/runtime/numbered_error.h"
#include "platform/runtime/off_thread_call.h"
#include "platform/sound/sound_output.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace platform {

namespace {

std::int64_t sectorToFrame(std::int32_t sector) { return static_cast<std::int64_t>(sector) * CdFramesPerSector; }

class CdAudio final : public MciDevice {
public:
    CdAudio(std::unique_ptr<CdMedium> medium, DeviceNotifier notify)
        : notify_(std::move(notify)), medium_(std::move(medium)), reader_(std::make_unique<CdReader>(*medium_)),
          stoppedFrame_(sectorToFrame(medium_->toc().tracks.front().startSector))
    {
        // Like every device, the CD needs the sound server from the start: without one the open fails.
        stream_ = std::make_unique<SoundStream>(AudioFormat{}, *reader_,
                                                [this](DeviceEvent e, int n) { onStreamEvent(e, n); });
    }

    // The stream stops its feeder on the way out; a read on a slow drive must not hold it up.
    ~CdAudio() override
    {
        if (reader_) reader_->interrupt();
    }

    MciMode mode() const override { return mode_.load(); }

    std::int64_t lengthMs() const override { return cdFramesToMs(toc().leadoutSector); }

    std::int64_t positionMs() const override
    {
        requireOpen();
        return cdFramesToMs(heardFrame() / CdFramesPerSector);
    }

    void play() override
    {
        requireOpen();
        if (mode_ == MciMode::Playing) return;
        if (mode_ == MciMode::Paused && streaming_) {
            stream_->resume();
            mode_ = MciMode::Playing;
            return;
        }
        const std::int64_t from = stoppedFrame_.load();
        const int track = toc().trackAt(static_cast<std::int32_t>(from / CdFramesPerSector));
        if (track > 0 && !toc().tracks[track - 1].audio)
            throw NumberedError(err::NotAvailable, "A data track cannot be played.");
        if (started_) stream_->reset();
        started_ = true;
        reader_->seek(from);
        playStartFrame_ = from;
        latestHeardFrame_ = from;
        streaming_ = true;
        mode_ = MciMode::Playing;
        stream_->start();
    }

    void pause() override
    {
        requireOpen();
        if (mode_ == MciMode::Playing && streaming_) stream_->pause();
        mode_ = MciMode::Paused;
    }

    void stop() override
    {
        requireOpen();
        if (mode_ == MciMode::Playing && streaming_) stream_->pause();  // the place is then the last frame heard
        halt();
        mode_ = MciMode::Stopped;
    }

    void seek(std::int64_t ms) override
    {
        requireOpen();
        halt();
        const std::int64_t first = sectorToFrame(toc().tracks.front().startSector);
        stoppedFrame_ = std::clamp(msToCdFrames(ms) * CdFramesPerSector, first, sectorToFrame(toc().leadoutSector));
        mode_ = MciMode::Stopped;
    }

    int tracks() const override { return static_cast<int>(toc().tracks.size()); }
    std::int64_t trackStartMs(int track) const override { return cdFramesToMs(trackOf(track).startSector); }
    std::int64_t trackLengthMs(int track) const override { return cdFramesToMs(trackOf(track).sectors); }

    // A drive's tray opens; an image has none. Either way the device closes.
    MediaText text(int track) const override
    {
        if (!medium_) return {};
        const CdText& text = medium_->text();
        if (track == 0) return {text.disc.title, text.disc.performer};
        if (track < 1 || track > static_cast<int>(text.tracks.size())) return {};
        const CdTextEntry& entry = text.tracks[static_cast<std::size_t>(track - 1)];
        return {entry.title, entry.performer};
    }

    bool canEject() const override { return true; }
    void eject() override
    {
        requireOpen();
        halt();
        stream_.reset();
        std::exception_ptr failure;
        try {
            callOffThread([this] { medium_->openTray(); });
        } catch (...) {
            failure = std::current_exception();
        }
        reader_.reset();
        medium_.reset();
        mode_ = MciMode::NotOpen;
        if (failure) std::rethrow_exception(failure);
    }

private:
    void requireOpen() const
    {
        if (!medium_) throw NumberedError(err::DeviceNotOpen);
    }

    const CdToc& toc() const
    {
        requireOpen();
        return medium_->toc();
    }

    const CdTrack& trackOf(int track) const
    {
        if (track < 1 || track > tracks()) throw NumberedError(err::NotAvailable, "There is no such track.");
        return toc().tracks[track - 1];
    }

    // The frame heard now: while a stream runs, where it started plus what the listener
    // has heard. The stream's clock may correct itself a little backwards; the position
    // never does, so it cannot step back over a track boundary.
    std::int64_t heardFrame() const
    {
        if (!streaming_.load(std::memory_order_acquire)) return stoppedFrame_.load();
        const std::int64_t now = std::min(playStartFrame_ + stream_->framesPlayed(), reader_->endFrame());
        std::int64_t latest = latestHeardFrame_.load();
        while (now > latest && !latestHeardFrame_.compare_exchange_weak(latest, now)) {
        }
        return std::max(now, latest);
    }

    // Where a paused stream stops, once the sink has played out what it had taken.
    std::int64_t keptFrame() const
    {
        const std::int64_t kept = std::min(playStartFrame_ + stream_->framesKept(), reader_->endFrame());
        return std::max(kept, heardFrame());
    }

    // Silences the stream and keeps the place heard. A read in progress on a slow
    // drive is cut short, so the reset does not wait for the drive.
    void halt()
    {
        if (!streaming_) return;
        stoppedFrame_ = keptFrame();
        streaming_.store(false, std::memory_order_release);  // from here on, the stream's news is stale
        reader_->interrupt();
        stream_->reset();
    }

    // Comes from the stream's own thread.
    void onStreamEvent(DeviceEvent event, int errorNumber)
    {
        if (!streaming_.load(std::memory_order_acquire)) {
            // Late news of a stream already stopped: only a lost server still matters.
            if (event == DeviceEvent::Failed && notify_) notify_(event, errorNumber);
            return;
        }
        const bool gone = event == DeviceEvent::Ended && reader_->mediumGone();
        stoppedFrame_ = event == DeviceEvent::Ended && !gone ? reader_->endFrame() : heardFrame();
        streaming_.store(false, std::memory_order_release);
        mode_ = MciMode::Stopped;
        if (!notify_) return;
        if (gone) {
            notify_(DeviceEvent::Failed, err::InvalidDeviceId);
        } else {
            notify_(event, errorNumber);
        }
    }

    DeviceNotifier notify_;
    std::unique_ptr<CdMedium> medium_;
    std::unique_ptr<CdReader> reader_;
    std::atomic<MciMode> mode_{MciMode::Stopped};
    std::atomic<std::int64_t> stoppedFrame_;  // the position while no stream runs
    std::atomic<bool> streaming_{false};      // a stream was started and not yet reset or ended
    std::int64_t playStartFrame_ = 0;
    bool started_ = false;  // the stream has played before and must be reset before it starts again
    mutable std::atomic<std::int64_t> latestHeardFrame_{0};  // the furthest frame heard since play started
    std::unique_ptr<SoundStream> stream_;  // last: it stops calling the reader before anything else goes
};

}  // namespace

std::unique_ptr<MciDevice> openCdAudio(const CdMediumOpener& openMedium, DeviceNotifier notify)
{
    std::unique_ptr<CdMedium> medium;
    callOffThread([&] { medium = openMedium(); });
    if (!medium || medium->toc().tracks.empty()) throw NumberedError(err::DeviceNotOpen, "The disc has no tracks.");
    return std::make_unique<CdAudio>(std::move(medium), std::move(notify));
}

namespace {
CdMediumOpener& mediumOpener()
{
    static CdMediumOpener opener;
    return opener;
}
}  // namespace

void setCdMediumOpener(CdMediumOpener openMedium) { mediumOpener() = std::move(openMedium); }

std::unique_ptr<MciDevice> openCdAudio(DeviceNotifier notify)
{
    const CdMediumOpener opener = mediumOpener();
    return openCdAudio(opener ? opener : CdMediumOpener(openCdMedium), std::move(notify));
}

}  // namespace platform
