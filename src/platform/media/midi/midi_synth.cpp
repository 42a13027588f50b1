// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/midi/midi_synth.h"

#include "platform/runtime/numbered_error.h"
#include "platform/runtime/off_thread_call.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <mutex>

namespace platform {

namespace {

// A dense forte tutti (fifteen instruments and drums striking together) peaks near -1 dBFS
// with the loudest of the General MIDI soundfonts users have (TimGM6mb), and lower with the
// others; a single forte note then peaks near -28 dBFS.
constexpr double SynthGain = 0.35;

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
    // Loads a synthesizer unless one is idle: call it off the window's thread.
    std::unique_ptr<MidiSynth> take(const QString& soundfont)
    {
        std::unique_lock lock(mutex_);
        if (soundfont != soundfont_) {
            soundfont_ = soundfont;
            idle_.reset();
            failed_ = false;
        }
        // A soundfont that FluidSynth could not load is not tried again in this run.
        if (failed_) throw NumberedError(err::DriverLoad);
        if (idle_) return std::move(idle_);
        lock.unlock();
        try {
            return std::make_unique<MidiSynth>(soundfont);
        } catch (const NumberedError&) {
            lock.lock();
            if (soundfont_ == soundfont) failed_ = true;
            throw;
        }
    }

    void giveBack(std::unique_ptr<MidiSynth> synth, const QString& soundfont)
    {
        synth->silence();
        std::lock_guard lock(mutex_);
        if (soundfont == soundfont_ && !idle_) idle_ = std::move(synth);
    }

private:
    std::mutex mutex_;
    QString soundfont_;
    std::unique_ptr<MidiSynth> idle_;
    bool failed_ = false;
};

SynthPool& pool()
{
    static SynthPool instance;
    return instance;
}

}  // namespace

MidiSynth::MidiSynth(const QString& soundfont, int channels)
{
    const FluidSynthLibrary& fluid = fluidSynth();
    silenceFluidSynthLog();
    settings_.reset(fluid.new_settings());
    if (!settings_) throw NumberedError(err::DriverLoad);
    fluid.settings_setnum(settings_.get(), "synth.sample-rate", SampleRate);
    fluid.settings_setnum(settings_.get(), "synth.gain", SynthGain);
    // Samples load (and .sf3 samples are decoded) when a preset using them is selected: on the
    // feeder thread, as the song's program changes are rendered, well ahead of their notes.
    fluid.settings_setint(settings_.get(), "synth.dynamic-sample-loading", 1);
    fluid.settings_setint(settings_.get(), "synth.midi-channels", channels);
    synth_.reset(fluid.new_synth(settings_.get()));
    if (!synth_) throw NumberedError(err::DriverLoad);
    const QByteArray path = QFile::encodeName(soundfont);
    if (soundfont.isEmpty()) throw NumberedError(err::DriverLoad);
    soundfontId_ = fluid.sfload(synth_.get(), path.constData(), 1);
    if (soundfontId_ == FLUID_FAILED) throw NumberedError(err::DriverLoad);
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

std::vector<Preset> presetsOf(const smf::Song& song)
{
    constexpr int DrumChannel = 9;
    constexpr int DrumBank = 128;
    std::array<int, 16> bank{};  // bank select (controller 0) of each channel, as FluidSynth takes it
    std::vector<Preset> presets{{0, 0}, {DrumBank, 0}};
    for (const smf::Event& e : song.events) {
        if (e.kind != smf::EventKind::Channel) continue;
        if (e.command() == 0xB0 && e.data1 == 0) bank[e.channel()] = e.data2;
        if (e.command() != 0xC0) continue;
        const Preset preset{e.channel() == DrumChannel ? DrumBank : bank[e.channel()], e.data1};
        if (std::find(presets.begin(), presets.end(), preset) == presets.end()) presets.push_back(preset);
    }
    return presets;
}

PresetKeeper::PresetKeeper(const QString& soundfont, const std::vector<Preset>& presets)
    : holder_(soundfont, std::max<int>(16, static_cast<int>(presets.size())))
{
    int channel = 0;
    for (const Preset& p : presets)  // a preset the soundfont lacks is simply not kept
        fluidSynth().program_select(holder_.get(), channel++, holder_.soundfontId(), p.bank, p.program);
}

MidiSynthLease::MidiSynthLease(std::unique_ptr<MidiSynth> synth, std::unique_ptr<PresetKeeper> keeper,
                               QString soundfont)
    : synth_(std::move(synth)), keeper_(std::move(keeper)), soundfont_(std::move(soundfont))
{
}

MidiSynthLease::~MidiSynthLease()
{
    if (synth_) pool().giveBack(std::move(synth_), soundfont_);
}

MidiSynthLease leaseMidiSynth(const std::vector<Preset>& presets)
{
    const QString soundfont = findSoundfont();
    if (soundfont.isEmpty()) throw NumberedError(err::DriverLoad);
    std::unique_ptr<MidiSynth> synth;
    std::unique_ptr<PresetKeeper> keeper;
    // Only an .sf3's samples take long to load (they are decoded): with an .sf2 the keeper's
    // tables would cost more memory than loading the samples again costs time.
    const bool compressed = soundfont.endsWith(QLatin1String(".sf3"), Qt::CaseInsensitive);
    callOffThread([&] {
        synth = pool().take(soundfont);
        if (compressed && !presets.empty()) keeper = std::make_unique<PresetKeeper>(soundfont, presets);
    });
    return MidiSynthLease(std::move(synth), std::move(keeper), soundfont);
}

}  // namespace platform
