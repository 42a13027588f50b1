// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays a song on a FluidSynth synthesizer: the scheduler sends each event to
// the synthesizer at its own sample frame and renders the audio between
// events, 16-bit stereo at the synthesizer's rate.
//
// FluidSynth starts what it is sent at its next 64-frame block, so each event
// is sent half a block ahead of its frame: it then starts within 32 frames
// (0.73 ms at 44.1 kHz) of its exact time.

#include "platform/media/midi/midi_synth.h"
#include "platform/media/midi/smf.h"
#include "platform/sound/sound_output.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <vector>

namespace platform {

class MidiRenderer : public AudioSource {
public:
    // The song and the synthesizer must outlive the renderer. Nothing is sent to the
    // synthesizer before the first render.
    MidiRenderer(const smf::Song& song, MidiSynth& synth);

    // Renders from the current frame on; fewer frames than asked at the end of the song.
    // Allocates nothing and takes no lock of ours.
    std::size_t render(void* out, std::size_t frames) override;

    // Makes the synthesizer sound as the song stands at `frame`: programs,
    // controllers, pitch bends and sysex set up to then, the notes held at
    // that moment struck again, nothing else left sounding. Not while render runs.
    void moveTo(std::int64_t frame);
    // The same, done by the next render(), on the thread that renders: setting the scene
    // selects presets, which loads (and for an .sf3 decodes) their samples. frame() reads
    // the new place at once. Not while render runs.
    void moveBeforeNextRender(std::int64_t frame);

    std::int64_t frame() const { return frame_; }
    std::int64_t endFrame() const { return endFrame_; }

private:
    void send(const smf::Event& e);
    void restrikeHeldNotes(std::size_t untilEvent);

    const smf::Song& song_;
    MidiSynth& synth_;
    std::vector<std::int64_t> eventFrames_;            // each event's exact frame
    std::bitset<16> onDefaultPreset_;                  // channels with notes before their first program change
    std::array<std::int64_t, 16> firstProgramChange_;  // each channel's frame of it; past the end if none
    std::int64_t endFrame_;
    std::size_t next_ = 0;  // the first event not yet sent
    std::int64_t frame_ = 0;
    std::atomic<bool> movePending_{false};
    std::vector<float> left_, right_;
};

}  // namespace platform
