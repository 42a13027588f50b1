// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/midi/sequencer.h"

#include "platform/media/midi/midi_renderer.h"
#include "platform/media/midi/midi_synth.h"
#include "platform/media/midi/smf.h"
#include "platform/sound/sound_output.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

constexpr int Rate = MidiSynth::SampleRate;

std::int64_t framesToMs(std::int64_t frames) { return frames * 1000 / Rate; }
// The first frame of that millisecond, so that a seek reads back as the same ms.
std::int64_t msToFrames(std::int64_t ms) { return (ms * Rate + 999) / 1000; }

AudioFormat streamFormat()
{
    AudioFormat format;
    format.rate = Rate;
    format.channels = 2;
    format.sample = SampleType::S16;
    return format;
}

// The window's thread drives the device; the stream's threads only report the
// end of the song (or a lost server) through an atomic flag.
class Sequencer : public MciDevice {
public:
    Sequencer(const QString& fileName, DeviceNotifier notify)
        : song_(smf::readSmfFile(fileName)),
          synth_(leaseMidiSynth(presetsOf(song_))),
          renderer_(song_, synth_.get()),
          notify_(std::move(notify)),
          stream_(streamFormat(), renderer_, [this](DeviceEvent event, int number) { onStreamEvent(event, number); },
                  ReadAhead::Long)
    {
    }

    MciMode mode() const override { return finished() ? MciMode::Stopped : mode_.load(); }
    std::int64_t lengthMs() const override { return song_.lengthMs(); }
    std::int64_t positionMs() const override
    {
        const std::int64_t frame = currentFrame();
        return frame >= renderer_.endFrame() ? lengthMs() : std::min(framesToMs(frame), lengthMs());
    }

    void play() override
    {
        settle();
        if (mode_ == MciMode::Playing) return;
        if (mode_ == MciMode::Paused && streaming_) {
            stream_.resume();
        } else {
            synth_.waitForPresets();
            stream_.reset();
            renderer_.moveBeforeNextRender(restFrame_);  // on the feeder: it may load samples
            startFrame_ = renderer_.frame();
            finished_ = false;
            stream_.start();
            streaming_ = true;
        }
        mode_ = MciMode::Playing;
    }

    void pause() override
    {
        settle();
        if (mode_ == MciMode::Playing) stream_.pause();
        mode_ = MciMode::Paused;
    }

    void stop() override
    {
        settle();
        if (streaming_ && mode_ == MciMode::Playing) stream_.pause();  // the place is then the last frame heard
        halt(keptFrame());
    }

    void seek(std::int64_t ms) override
    {
        settle();
        halt(
            std::clamp<std::int64_t>(msToFrames(std::clamp<std::int64_t>(ms, 0, lengthMs())), 0, renderer_.endFrame()));
    }

private:
    bool finished() const { return mode_ == MciMode::Playing && finished_; }

    std::int64_t currentFrame() const
    {
        if (finished()) return renderer_.endFrame();
        if (streaming_) return std::min(startFrame_ + stream_.framesPlayed(), renderer_.endFrame());
        return restFrame_;
    }

    // Where a paused stream stops, once the sink has played out what it had taken.
    std::int64_t keptFrame() const
    {
        if (!streaming_ || finished()) return currentFrame();
        return std::min(startFrame_ + stream_.framesKept(), renderer_.endFrame());
    }

    // Takes in an end the stream has reported.
    void settle()
    {
        if (!finished()) return;
        stream_.reset();
        streaming_ = false;
        restFrame_ = renderer_.endFrame();
        mode_ = MciMode::Stopped;
    }

    // Silences everything and rests at a frame; the song's state there is set
    // up when playing starts again.
    void halt(std::int64_t frame)
    {
        if (streaming_) stream_.reset();
        streaming_ = false;
        restFrame_ = frame;
        mode_ = MciMode::Stopped;
    }

    // On one of the stream's threads.
    void onStreamEvent(DeviceEvent event, int number)
    {
        finished_ = true;
        if (notify_) notify_(event, number);
    }

    smf::Song song_;
    MidiSynthLease synth_;
    MidiRenderer renderer_;
    DeviceNotifier notify_;
    std::atomic<MciMode> mode_{MciMode::Stopped};
    std::atomic<bool> finished_{false};  // the stream reached the end or failed
    bool streaming_ = false;             // the stream was started and not reset since
    std::int64_t startFrame_ = 0;        // where the stream was started
    std::int64_t restFrame_ = 0;         // where a stopped song rests
    SoundStream stream_;                 // last: it stops before the renderer goes
};

}  // namespace

std::unique_ptr<MciDevice> openSequencer(const QString& fileName, DeviceNotifier notify)
{
    return std::make_unique<Sequencer>(fileName, std::move(notify));
}

}  // namespace platform
