// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/midi/midi_synth.h"

#include "platform/runtime/numbered_error.h"
#include "platform/runtime/off_thread_call.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <condition_variable>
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

MidiSynth::MidiSynth(const QString& soundfont)
{
    const FluidSynthLibrary& fluid = fluidSynth();
    silenceFluidSynthLog();
    settings_.reset(fluid.new_settings());
    if (!settings_) throw NumberedError(err::DriverLoad);
    fluid.settings_setnum(settings_.get(), "synth.sample-rate", SampleRate);
    fluid.settings_setnum(settings_.get(), "synth.gain", SynthGain);
    // Samples load (and .sf3 samples are decoded) when a preset using them is selected: a song's
    // presets once it has opened, selected by its PresetKeeper, which keeps them while it is open.
    fluid.settings_setint(settings_.get(), "synth.dynamic-sample-loading", 1);
    synth_.reset(fluid.new_synth(settings_.get()));
    if (!synth_) throw NumberedError(err::DriverLoad);
    const QByteArray path = QFile::encodeName(soundfont);
    if (soundfont.isEmpty()) throw NumberedError(err::DriverLoad);
    soundfontId_ = fluid.sfload(synth_.get(), path.constData(), 0);  // 0: select no preset yet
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
    resetSelectingNothing();
    fluid.all_sounds_off(synth_.get(), -1);
    // What was rendered ahead still holds the old sound; then one block lets the
    // cut voices leave the reverb's input, and a second reset clears the reverb.
    const int renderedAhead = static_cast<int>((BlockFrames - framesRendered_ % BlockFrames) % BlockFrames);
    render(scratch_[0], scratch_[1], renderedAhead);
    render(scratch_[0], scratch_[1], BlockFrames);
    resetSelectingNothing();
}

void MidiSynth::resetSelectingNothing()
{
    // A system reset selects each channel's default preset, whose samples would then load (an
    // .sf3's piano: a second of decoding) whether the song plays it or not. While the soundfont's
    // banks are moved out of reach, the reset finds no preset and leaves every channel without
    // one. The offset belongs to the loaded soundfont, so a PresetKeeper sharing it sees it too:
    // keepers only select presets while they are made, before the renderer runs.
    constexpr int OutOfReach = 1 << 20;  // beyond the 14-bit bank numbers of MIDI
    const FluidSynthLibrary& fluid = fluidSynth();
    fluid.set_bank_offset(synth_.get(), soundfontId_, OutOfReach);
    fluid.system_reset(synth_.get());
    fluid.set_bank_offset(synth_.get(), soundfontId_, 0);
}

void MidiSynth::selectDefaultPreset(int channel)
{
    fluidSynth().program_select(synth_.get(), channel, soundfontId_, channel == DrumChannel ? DrumBank : 0, 0);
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

std::bitset<16> channelsOnTheDefaultPreset(const smf::Song& song)
{
    std::bitset<16> changed, onDefault;
    for (const smf::Event& e : song.events) {
        if (e.kind != smf::EventKind::Channel) continue;
        if (e.command() == 0xC0) changed.set(e.channel());
        else if (e.command() == 0x90 && e.data2 > 0 && !changed[e.channel()]) onDefault.set(e.channel());
    }
    return onDefault;
}

std::vector<Preset> presetsOf(const smf::Song& song)
{
    std::vector<Preset> presets;
    auto add = [&](Preset preset) {
        if (std::find(presets.begin(), presets.end(), preset) == presets.end()) presets.push_back(preset);
    };
    const std::bitset<16> onDefault = channelsOnTheDefaultPreset(song);
    const bool mayReset = std::any_of(song.events.begin(), song.events.end(),
                                      [](const smf::Event& e) { return e.kind == smf::EventKind::SysEx; });
    if (mayReset || (onDefault & ~std::bitset<16>().set(DrumChannel)).any()) add({0, 0});
    if (mayReset || onDefault[DrumChannel]) add({DrumBank, 0});
    std::array<int, 16> bank{};  // bank select (controller 0) of each channel, as FluidSynth takes it
    for (const smf::Event& e : song.events) {
        if (e.kind != smf::EventKind::Channel) continue;
        if (e.command() == 0xB0 && e.data1 == 0) bank[e.channel()] = e.data2;
        if (e.command() == 0xC0) add({e.channel() == DrumChannel ? DrumBank : bank[e.channel()], e.data1});
    }
    return presets;
}

PresetKeeper::PresetKeeper(const MidiSynth& synth, const std::vector<Preset>& presets)
{
    const FluidSynthLibrary& fluid = fluidSynth();
    if (presets.empty()) return;
    settings_.reset(fluid.new_settings());
    if (!settings_) throw NumberedError(err::DriverLoad);
    fluid.settings_setint(settings_.get(), "synth.dynamic-sample-loading", 1);
    fluid.settings_setint(settings_.get(), "synth.polyphony", 1);
    fluid.settings_setint(settings_.get(), "synth.reverb.active", 0);
    fluid.settings_setint(settings_.get(), "synth.chorus.active", 0);
    const int channels = (static_cast<int>(presets.size()) + 15) / 16 * 16;  // FluidSynth counts in sixteens
    fluid.settings_setint(settings_.get(), "synth.midi-channels", channels);
    holder_.reset(fluid.new_synth(settings_.get()));
    if (!holder_) throw NumberedError(err::DriverLoad);
    // Each channel is told its preset while the holder has no soundfont (nothing is selected);
    // adding the shared soundfont then selects exactly those, as the synthesizer would select
    // them for the song's program changes, falling back as it does for a preset the soundfont
    // lacks. The channels beyond the presets repeat them: a channel left as it is would select
    // the piano.
    for (int channel = 0; channel < channels; ++channel) {
        const Preset& p = presets[std::size_t(channel) % presets.size()];
        const bool drums = p.bank == DrumBank;
        fluid.set_channel_type(holder_.get(), channel, drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
        fluid.bank_select(holder_.get(), channel, p.bank);
        fluid.program_change(holder_.get(), channel, p.program);
    }
    // Adding numbers the soundfont anew, as the holder's first: 1, as the synthesizer numbered it
    // when it loaded it as its first. Any other number would lose it for the synthesizer.
    constexpr int FirstSoundfontId = 1;
    fluid_sfont_t* shared = fluid.get_sfont_by_id(synth.get(), synth.soundfontId());
    if (!shared || synth.soundfontId() != FirstSoundfontId) return;
    if (fluid.add_sfont(holder_.get(), shared) != FLUID_FAILED) soundfont_ = shared;
}

PresetKeeper::~PresetKeeper()
{
    // Removing the soundfont lets go of the presets (and of the samples no one else holds)
    // without deleting it with the holder.
    if (soundfont_) fluidSynth().remove_sfont(holder_.get(), soundfont_);
}

// What a lease and the worker loading its presets share.
struct MidiSynthLease::Loading {
    std::unique_ptr<MidiSynth> synth;
    std::unique_ptr<PresetKeeper> keeper;
    QString soundfont;
    std::mutex mutex;
    std::condition_variable loaded;
    bool done = false;
    bool leaseEnded = false;  // the lease ended before the presets were loaded

    void giveBack()
    {
        keeper.reset();  // before the synthesizer whose soundfont it shares
        pool().giveBack(std::move(synth), soundfont);
    }
};

MidiSynthLease::MidiSynthLease(std::unique_ptr<MidiSynth> synth, std::vector<Preset> presets, QString soundfont)
    : loading_(std::make_shared<Loading>())
{
    loading_->synth = std::move(synth);
    loading_->soundfont = std::move(soundfont);
    if (presets.empty()) {
        loading_->done = true;
        return;
    }
    // The application waits for its global pool's work before it ends, so no decode outlives it.
    QThreadPool::globalInstance()->start([loading = loading_, presets = std::move(presets)] {
        std::unique_ptr<PresetKeeper> keeper;
        try {
            keeper = std::make_unique<PresetKeeper>(*loading->synth, presets);
        } catch (const NumberedError&) {
            // No keeper: the song's program changes load the samples as it plays.
        }
        std::unique_lock lock(loading->mutex);
        loading->keeper = std::move(keeper);
        loading->done = true;
        if (loading->leaseEnded) {
            lock.unlock();
            loading->giveBack();
            return;
        }
        loading->loaded.notify_all();
    });
}

MidiSynthLease::~MidiSynthLease()
{
    if (!loading_) return;  // moved from
    std::unique_lock lock(loading_->mutex);
    if (!loading_->done) {
        loading_->leaseEnded = true;  // the worker gives the synthesizer back
        return;
    }
    lock.unlock();
    loading_->giveBack();
}

MidiSynth& MidiSynthLease::get() const { return *loading_->synth; }

bool MidiSynthLease::presetsLoaded() const
{
    std::lock_guard lock(loading_->mutex);
    return loading_->done;
}

void MidiSynthLease::waitForPresets() const
{
    if (presetsLoaded()) return;
    callOffThread([this] {
        std::unique_lock lock(loading_->mutex);
        loading_->loaded.wait(lock, [this] { return loading_->done; });
    });
}

MidiSynthLease leaseMidiSynth(const std::vector<Preset>& presets)
{
    const QString soundfont = findSoundfont();
    if (soundfont.isEmpty()) throw NumberedError(err::DriverLoad);
    std::unique_ptr<MidiSynth> synth;
    callOffThread([&] { synth = pool().take(soundfont); });
    // With every soundfont the presets are kept: the keeper shares the loaded soundfont, so it
    // costs no more than its one voice, and samples loaded once are not freed and loaded again
    // (on another thread, into another of the allocator's arenas) at each Play from a stop.
    return MidiSynthLease(std::move(synth), presets, soundfont);
}

}  // namespace platform
