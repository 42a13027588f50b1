// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FluidSynth synthesizers with the General MIDI soundfont loaded, for the
// Sequencer device. Nothing of it loads before the first MIDI file is opened:
// then FluidSynth and the soundfont load on a worker thread while the window
// keeps painting. Only the samples of the presets a song plays are loaded
// (and, for an .sf3, decoded). Each open device
// borrows a synthesizer and gives it back when it closes; the one given back
// is kept, with its soundfont, for the next MIDI file of the run.
//
// The open waits only for FluidSynth and the soundfont: the song's presets load
// after it, on a worker thread, while the window already shows the song, and
// Play waits for what is left of them.

#include "platform/media/midi/fluidsynth_library.h"
#include "platform/media/midi/smf.h"

#include <QString>

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A preset as a song selects it: the drum channel's are in bank 128.
struct Preset {
    int bank = 0;
    int program = 0;
    auto operator<=>(const Preset&) const = default;
};

constexpr int DrumChannel = 9;
constexpr int DrumBank = 128;  // where FluidSynth finds the drum channel's kits

// The channels that play notes before their first program change: they play the default
// preset (the piano; the standard kit on the drum channel).
std::bitset<16> channelsOnTheDefaultPreset(const smf::Song& song);

// Every preset a song plays: the ones it selects, and the defaults its channels play before
// their first program change. A song that sends a system exclusive message may reset the
// synthesizer (GM, GS or XG system on), which selects the defaults on every channel: such a
// song counts both defaults too.
std::vector<Preset> presetsOf(const smf::Song& song);

struct FluidSettingsDeleter {
    void operator()(fluid_settings_t* s) const { fluidSynth().delete_settings(s); }
};
struct FluidSynthDeleter {
    void operator()(fluid_synth_t* s) const { fluidSynth().delete_synth(s); }
};

// The soundfont is loaded with no preset selected on any channel, and resets select none:
// the renderer selects what its song plays. So a preset's samples are loaded (for an .sf3,
// decoded) only when a song plays it: the piano of MuseScore_General.sf3 alone takes a
// second to decode and some 100 MB.
class MidiSynth {
public:
    static constexpr int SampleRate = 44100;

    // Raises DriverLoad when FluidSynth cannot start or cannot load the soundfont.
    explicit MidiSynth(const QString& soundfont);
    fluid_synth_t* get() const { return synth_.get(); }
    int soundfontId() const { return soundfontId_; }

    // Renders the next frames, each channel into its own buffer.
    void render(float* left, float* right, int frames);
    // Cuts every voice and effect tail, resets controllers and leaves every channel with no
    // preset, and drops what FluidSynth had rendered ahead, so that the next frame rendered
    // starts a fresh block: an event sent now sounds from that frame.
    void silence();
    // Selects the preset a channel has before any program change.
    void selectDefaultPreset(int channel);

private:
    static constexpr int BlockFrames = 64;  // FluidSynth renders in blocks of this size

    void resetSelectingNothing();

    std::unique_ptr<fluid_settings_t, FluidSettingsDeleter> settings_;
    std::unique_ptr<fluid_synth_t, FluidSynthDeleter> synth_;  // after settings_: it goes first
    int soundfontId_ = -1;
    std::int64_t framesRendered_ = 0;
    float scratch_[2][BlockFrames];
};

// CDPLAYER_SOUNDFONT when it is set (it stands in for the system's MIDI
// configuration), else the first General MIDI soundfont installed; empty when
// there is none.
QString findSoundfont();

// Keeps the samples of some presets loaded for as long as it lives. A synthesizer's reset
// (every Play from a stop, every seek) lets go of its presets, which would let their samples
// go and load them anew at the song's next program changes, on the feeder thread before the
// first note; for an .sf3 a decode of up to a second. A preset's samples stay loaded while a
// channel of any synthesizer that shares its soundfont has it selected: the keeper is a
// second synthesizer, with one voice and no effects, that shares the first one's loaded
// soundfont (no second parse) and holds each preset on a channel of its own. It renders
// nothing, and must go before the synthesizer whose soundfont it shares.
class PresetKeeper {
public:
    PresetKeeper(const MidiSynth& synth, const std::vector<Preset>& presets);
    ~PresetKeeper();
    PresetKeeper(const PresetKeeper&) = delete;
    PresetKeeper& operator=(const PresetKeeper&) = delete;

    fluid_synth_t* get() const { return holder_.get(); }

private:
    std::unique_ptr<fluid_settings_t, FluidSettingsDeleter> settings_;
    std::unique_ptr<fluid_synth_t, FluidSynthDeleter> holder_;
    fluid_sfont_t* soundfont_ = nullptr;  // the synthesizer's, while the holder shares it
};

// A synthesizer lent to one device, with the presets of its song kept loaded; the
// synthesizer goes back, silenced, when the lease ends. The presets load on a worker thread
// that starts with the lease; until it is done, nothing else may use the synthesizer. A lease
// that ends before then leaves the worker to give the synthesizer back when it is done, so
// closing never waits for a decode.
class MidiSynthLease {
public:
    MidiSynthLease(std::unique_ptr<MidiSynth> synth, std::vector<Preset> presets, QString soundfont);
    MidiSynthLease(MidiSynthLease&&) noexcept = default;
    MidiSynthLease& operator=(MidiSynthLease&&) = delete;
    ~MidiSynthLease();

    // Not to be rendered with or changed before waitForPresets().
    MidiSynth& get() const;
    bool presetsLoaded() const;
    // On the window's thread, waits in a local event loop that takes no user input.
    void waitForPresets() const;

private:
    struct Loading;
    std::shared_ptr<Loading> loading_;
};

// A synthesizer with the soundfont loaded, and `presets` loading. On the window's thread it
// waits for the soundfont in a local event loop that takes no user input (callOffThread).
// Raises DriverLoad when there is no soundfont or FluidSynth cannot load it.
MidiSynthLease leaseMidiSynth(const std::vector<Preset>& presets = {});

}  // namespace platform
