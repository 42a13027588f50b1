// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FluidSynth synthesizers with the General MIDI soundfont loaded, for the
// Sequencer device. Nothing of it loads before the first MIDI file is opened:
// then FluidSynth and the soundfont load on a worker thread while the window
// keeps painting. Only the samples of the presets a song selects are loaded
// (and, for an .sf3, decoded), as the song selects them. Each open device
// borrows a synthesizer and gives it back when it closes; the one given back
// is kept, with its soundfont, for the next MIDI file of the run.

#include "platform/media/midi/fluidsynth_library.h"
#include "platform/media/midi/smf.h"

#include <QString>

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

// Every preset a song selects, and the ones a reset selects (the piano and the standard kit).
std::vector<Preset> presetsOf(const smf::Song& song);

class MidiSynth {
public:
    static constexpr int SampleRate = 44100;

    // Raises DriverLoad when FluidSynth cannot start or cannot load the soundfont.
    // `channels` beyond the 16 of General MIDI hold presets for a PresetKeeper.
    explicit MidiSynth(const QString& soundfont, int channels = 16);
    fluid_synth_t* get() const { return synth_.get(); }
    int soundfontId() const { return soundfontId_; }

    // Renders the next frames, each channel into its own buffer.
    void render(float* left, float* right, int frames);
    // Cuts every voice and effect tail, resets programs and controllers, and
    // drops what FluidSynth had rendered ahead, so that the next frame rendered
    // starts a fresh block: an event sent now sounds from that frame.
    void silence();

private:
    static constexpr int BlockFrames = 64;  // FluidSynth renders in blocks of this size

    struct SettingsDeleter {
        void operator()(fluid_settings_t* s) const { fluidSynth().delete_settings(s); }
    };
    struct SynthDeleter {
        void operator()(fluid_synth_t* s) const { fluidSynth().delete_synth(s); }
    };
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings_;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth_;  // after settings_: it goes first
    int soundfontId_ = -1;
    std::int64_t framesRendered_ = 0;
    float scratch_[2][BlockFrames];
};

// CDPLAYER_SOUNDFONT when it is set (it stands in for the system's MIDI
// configuration), else the first General MIDI soundfont installed; empty when
// there is none.
QString findSoundfont();

// Keeps the samples of some presets loaded for as long as it lives. A synthesizer's reset
// (every Play from a stop, every seek) selects the default presets again, which would let the
// samples of the song's own presets go and load them anew at its next program changes; for
// an .sf3 that is a decode of a few hundred milliseconds before the first note. FluidSynth
// shares loaded samples between the synthesizers of a process and keeps them while any
// channel of any of them has a preset selected: the keeper holds each preset on a channel
// of its own, and renders nothing.
class PresetKeeper {
public:
    PresetKeeper(const QString& soundfont, const std::vector<Preset>& presets);

private:
    MidiSynth holder_;
};

// A synthesizer lent to one device, with the presets of its song kept loaded; the
// synthesizer goes back, silenced, when the lease ends.
class MidiSynthLease {
public:
    MidiSynthLease(std::unique_ptr<MidiSynth> synth, std::unique_ptr<PresetKeeper> keeper, QString soundfont);
    MidiSynthLease(MidiSynthLease&&) noexcept = default;
    MidiSynthLease& operator=(MidiSynthLease&&) noexcept = default;
    ~MidiSynthLease();

    MidiSynth& get() const { return *synth_; }

private:
    std::unique_ptr<MidiSynth> synth_;
    std::unique_ptr<PresetKeeper> keeper_;
    QString soundfont_;
};

// A synthesizer with the soundfont loaded, and for an .sf3 `presets` kept loaded. On the window's thread
// it waits for the load in a local event loop that takes no user input (callOffThread).
// Raises DriverLoad when there is no soundfont or FluidSynth cannot load it.
MidiSynthLease leaseMidiSynth(const std::vector<Preset>& presets = {});

}  // namespace platform
