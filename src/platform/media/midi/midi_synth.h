// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FluidSynth synthesizers with the General MIDI soundfont loaded, for the
// Sequencer device. Nothing of it loads before the first MIDI file is opened:
// then FluidSynth and the soundfont load on a worker thread while the window
// keeps painting. Only the samples of the presets a song selects are loaded
// (and, for an .sf3, decoded), as the song selects them. Each open device
// borrows a synthesizer and gives it back when it closes; the one given back
// is kept, with its soundfont, for the next MIDI file of the run.

#include <QString>

#include "platform/media/midi/fluidsynth_library.h"

#include <cstdint>
#include <memory>

namespace platform {

class MidiSynth {
public:
    static constexpr int SampleRate = 44100;

    // Raises DriverLoad when FluidSynth cannot start or cannot load the soundfont.
    explicit MidiSynth(const QString& soundfont);
    fluid_synth_t* get() const { return synth_.get(); }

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
    std::int64_t framesRendered_ = 0;
    float scratch_[2][BlockFrames];
};

// CDPLAYER_SOUNDFONT when it is set (it stands in for the system's MIDI
// configuration), else the first General MIDI soundfont installed; empty when
// there is none.
QString findSoundfont();

// A synthesizer lent to one device; it goes back, silenced, when the lease ends.
class MidiSynthLease {
public:
    MidiSynthLease(std::unique_ptr<MidiSynth> synth, QString soundfont);
    MidiSynthLease(MidiSynthLease&&) noexcept = default;
    MidiSynthLease& operator=(MidiSynthLease&&) noexcept = default;
    ~MidiSynthLease();

    MidiSynth& get() const { return *synth_; }

private:
    std::unique_ptr<MidiSynth> synth_;
    QString soundfont_;
};

// A synthesizer with the soundfont loaded. On the window's thread it waits for
// the load in a local event loop that takes no user input (callOffThread).
// Raises DriverLoad when there is no soundfont or FluidSynth cannot load it.
MidiSynthLease leaseMidiSynth();

}  // namespace platform
