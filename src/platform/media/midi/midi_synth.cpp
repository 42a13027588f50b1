// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/midi/midi_synth.h"

#include "platform/runtime/numbered_error.h"

#include <QFileInfo>

#include <future>
#include <mutex>

namespace platform {

namespace {

// Loud enough that a forte note peaks well above -20 dBFS, with headroom for chords.
constexpr double SynthGain = 2.0;

void silenceFluidSynthLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Failures reach the user as numbered errors; FluidSynth's own messages would only be noise.
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluidSynth().set_log_function(level, nullptr, nullptr);
    });
}

// Lends synthesizers out. Holds at most one idle synthesizer, for the soundfont
// last asked for; a second device open at the same time loads its own.
class SynthPool {
public:
    void preload(const QString& soundfont)
    {
        std::lock_guard lock(mutex_);
        startLoading(soundfont);
    }

    std::unique_ptr<MidiSynth> take(const QString& soundfont)
    {
        std::unique_lock lock(mutex_);
        startLoading(soundfont);
        if (loading_.valid()) {
            std::future<std::unique_ptr<MidiSynth>> loading = std::move(loading_);
            lock.unlock();
            try {
                return loading.get();
            } catch (const NumberedError&) {
                lock.lock();
                if (soundfont_ == soundfont) failed_ = true;
                throw;
            }
        }
        if (failed_) throw NumberedError(err::DriverLoad);
        if (idle_) return std::move(idle_);
        lock.unlock();
        return std::make_unique<MidiSynth>(soundfont);
    }

    void giveBack(std::unique_ptr<MidiSynth> synth, const QString& soundfont)
    {
        synth->silence();
        std::lock_guard lock(mutex_);
        if (soundfont == soundfont_ && !idle_ && !loading_.valid()) idle_ = std::move(synth);
    }

private:
    // Called with the mutex held; each soundfont is loaded once, however it went.
    void startLoading(const QString& soundfont)
    {
        if (soundfont == soundfont_) return;
        soundfont_ = soundfont;
        idle_.reset();
        failed_ = false;
        loading_ = std::async(std::launch::async, [soundfont] { return std::make_unique<MidiSynth>(soundfont); });
    }

    std::mutex mutex_;
    QString soundfont_;
    std::future<std::unique_ptr<MidiSynth>> loading_;
    std::unique_ptr<MidiSynth> idle_;
    bool failed_ = false;
};

SynthPool& pool()
{
    static SynthPool instance;
    return instance;
}

}  // namespace

MidiSynth::MidiSynth(const QString& soundfont)
{
    const FluidSynthLibrary& fluid = fluidSynth();
    silenceFluidSynthLog();
    settings_.reset(fluid.new_settings());
    if (!settings_) throw NumberedError(err::DriverLoad);
    fluid.settings_setnum(settings_.get(), "synth.sample-rate", SampleRate);
    fluid.settings_setnum(settings_.get(), "synth.gain", SynthGain);
    synth_.reset(fluid.new_synth(settings_.get()));
    if (!synth_) throw NumberedError(err::DriverLoad);
    const QByteArray path = QFile::encodeName(soundfont);
    if (soundfont.isEmpty() || fluid.sfload(synth_.get(), path.constData(), 1) == FLUID_FAILED)
        throw NumberedError(err::DriverLoad);
}

void MidiSynth::render(float* left, float* right, int frames)
{
    fluidSynth().write_float(synth_.get(), frames, left, 0, 1, right, 0, 1);
    framesRendered_ += frames;
}

void MidiSynth::silence()
{
    // A reset alone lets voices ring out in their release, so they are cut after it.
    const FluidSynthLibrary& fluid = fluidSynth();
    fluid.system_reset(synth_.get());
    fluid.all_sounds_off(synth_.get(), -1);
    // What was rendered ahead still holds the old sound; then one block lets the
    // cut voices leave the reverb's input, and a second reset clears the reverb.
    const int renderedAhead = static_cast<int>((BlockFrames - framesRendered_ % BlockFrames) % BlockFrames);
    render(scratch_[0], scratch_[1], renderedAhead);
    render(scratch_[0], scratch_[1], BlockFrames);
    fluid.system_reset(synth_.get());
}

QString findSoundfont()
{
    const QString chosen = qEnvironmentVariable("CDPLAYER_SOUNDFONT");
    if (!chosen.isEmpty()) return chosen;
    for (const char* path : {"/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/default-GM.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                             "/usr/share/soundfonts/default.sf2"}) {
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

MidiSynthLease::MidiSynthLease(std::unique_ptr<MidiSynth> synth, QString soundfont)
    : synth_(std::move(synth)), soundfont_(std::move(soundfont))
{
}

MidiSynthLease::~MidiSynthLease()
{
    if (synth_) pool().giveBack(std::move(synth_), soundfont_);
}

void preloadMidiSynth()
{
    const QString soundfont = findSoundfont();
    if (!soundfont.isEmpty()) pool().preload(soundfont);
}

MidiSynthLease leaseMidiSynth()
{
    const QString soundfont = findSoundfont();
    if (soundfont.isEmpty()) throw NumberedError(err::DriverLoad);
    return MidiSynthLease(pool().take(soundfont), soundfont);
}

}  // namespace platform
