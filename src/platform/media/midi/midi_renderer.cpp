// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/midi/midi_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

// An event at frame 1000 is sent once frame_ reaches 968.
constexpr std::int64_t SendAhead = 32;  // half of FluidSynth's block
// This is the size of left_ and right_. render never asks the synthesizer for more frames than
// this in one call, so the buffers are never overrun and render needs no allocation.
constexpr std::size_t BlockFrames = 1024;
constexpr int PercussionChannel = 9;

// The sample is scaled by 32768 and clamped, then rounded to the nearest value: 1.0f gives 32768,
// which is clamped to 32767, and -1.0f gives -32768.
std::int16_t toSample(float v)
{
    return static_cast<std::int16_t>(std::lrint(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
}

bool isNoteOn(const smf::Event& e) { return e.command() == 0x90 && e.data2 > 0; }
// A note-on with velocity 0 counts as a note-off, as it does in MIDI.
bool isNoteOff(const smf::Event& e) { return e.command() == 0x80 || (e.command() == 0x90 && e.data2 == 0); }

}  // namespace

MidiRenderer::MidiRenderer(const smf::Song& song, MidiSynth& synth)
    : song_(song),
      synth_(synth),
      endFrame_(smf::frameAt(song.lengthNs, MidiSynth::SampleRate)),
      left_(BlockFrames),
      right_(BlockFrames)
{
    eventFrames_.reserve(song.events.size());
    for (const smf::Event& e : song.events) eventFrames_.push_back(smf::frameAt(e.timeNs, MidiSynth::SampleRate));
    onDefaultPreset_ = channelsOnTheDefaultPreset(song);
    // endFrame_ + 1 lies beyond any frame_, which is clamped to endFrame_, so a channel with no
    // program change always passes the >= test in moveTo.
    firstProgramChange_.fill(endFrame_ + 1);
    for (std::size_t i = 0; i < song.events.size(); ++i) {
        const smf::Event& e = song.events[i];
        std::int64_t& first = firstProgramChange_[e.channel()];
        if (e.kind == smf::EventKind::Channel && e.command() == 0xC0) first = std::min(first, eventFrames_[i]);
    }
    moveBeforeNextRender(0);  // the synthesizer may still be loading the song's presets
}

std::size_t MidiRenderer::render(void* out, std::size_t frames)
{
    // exchange both reads and clears the flag, so a requested move runs exactly once, here on the
    // rendering thread.
    if (movePending_.exchange(false)) moveTo(frame_);
    auto* samples = static_cast<std::int16_t*>(out);
    std::size_t done = 0;
    while (done < frames && frame_ < endFrame_) {
        while (next_ < eventFrames_.size() && eventFrames_[next_] - SendAhead <= frame_) send(song_.events[next_++]);

        // Each chunk ends at the earliest of four points: the song's end, the frames still asked
        // for, one block, or the next event's send frame. For example, with frame_ 0 and the next
        // event at 100, the chunk is 68 frames long.
        std::int64_t until =
            std::min<std::int64_t>(endFrame_, frame_ + std::int64_t(std::min(frames - done, BlockFrames)));
        if (next_ < eventFrames_.size()) until = std::min(until, eventFrames_[next_] - SendAhead);
        // The loop above has already sent every event that was due, so until is greater than
        // frame_ and each pass makes progress.
        const int count = static_cast<int>(until - frame_);

        synth_.render(left_.data(), right_.data(), count);
        for (int i = 0; i < count; ++i) {
            samples[2 * (done + i)] = toSample(left_[i]);
            samples[2 * (done + i) + 1] = toSample(right_[i]);
        }
        frame_ = until;
        done += count;
    }
    // This is less than frames only when endFrame_ has been reached.
    return done;
}

void MidiRenderer::moveTo(std::int64_t frame)
{
    synth_.silence();
    frame_ = std::clamp<std::int64_t>(frame, 0, endFrame_);
    // The silenced synthesizer has no preset on any channel: a channel that plays before its first
    // program change gets its default, unless that change comes before the new place (set below).
    for (int channel = 0; channel < 16; ++channel)
        if (onDefaultPreset_[channel] && firstProgramChange_[channel] >= frame_) synth_.selectDefaultPreset(channel);
    // Everything before the new place sets the scene; its notes are long gone, or held (struck below).
    std::size_t i = 0;
    for (; i < song_.events.size() && eventFrames_[i] < frame_; ++i) {
        const smf::Event& e = song_.events[i];
        // Note-ons, note-offs and per-key pressure are skipped. Held notes are struck again below,
        // and the rest are already over.
        if (!isNoteOn(e) && !isNoteOff(e) && e.command() != 0xA0) send(e);
    }
    restrikeHeldNotes(i);
    // Rendering resumes with the first event at or after frame_.
    next_ = i;
}

void MidiRenderer::moveBeforeNextRender(std::int64_t frame)
{
    // frame_ is set at once so that frame() shows the new place. The atomic flag hands the move
    // itself to render.
    frame_ = std::clamp<std::int64_t>(frame, 0, endFrame_);
    movePending_ = true;
}

void MidiRenderer::restrikeHeldNotes(std::size_t untilEvent)
{
    // Velocity of each held note by channel and key; 0 when not held. Drums are
    // struck once and never held.
    std::array<std::array<std::uint8_t, 128>, 16> held{};
    for (std::size_t i = 0; i < untilEvent; ++i) {
        const smf::Event& e = song_.events[i];
        if (e.kind != smf::EventKind::Channel) continue;
        if (isNoteOn(e)) held[e.channel()][e.data1] = e.data2;
        else if (isNoteOff(e)) held[e.channel()][e.data1] = 0;
        else if (e.command() == 0xB0 && (e.data1 == 120 || e.data1 == 123)) held[e.channel()].fill(0);
    }
    for (int channel = 0; channel < 16; ++channel) {
        if (channel == PercussionChannel) continue;
        for (int key = 0; key < 128; ++key)
            if (held[channel][key]) fluidSynth().noteon(synth_.get(), channel, key, held[channel][key]);
    }
}

void MidiRenderer::send(const smf::Event& e)
{
    const FluidSynthLibrary& fluid = fluidSynth();
    fluid_synth_t* synth = synth_.get();
    if (e.kind == smf::EventKind::SysEx) {
        fluid.sysex(synth, reinterpret_cast<const char*>(song_.sysexBytes.data() + e.sysexOffset),
                    static_cast<int>(e.sysexSize), nullptr, nullptr, nullptr, 0);
        return;
    }
    if (e.kind != smf::EventKind::Channel) return;
    const int channel = e.channel();
    switch (e.command()) {
    case 0x80: fluid.noteoff(synth, channel, e.data1); break;
    case 0x90:
        if (e.data2 == 0) fluid.noteoff(synth, channel, e.data1);
        else fluid.noteon(synth, channel, e.data1, e.data2);
        break;
    case 0xA0: fluid.key_pressure(synth, channel, e.data1, e.data2); break;
    case 0xB0: fluid.cc(synth, channel, e.data1, e.data2); break;
    case 0xC0: fluid.program_change(synth, channel, e.data1); break;
    case 0xD0: fluid.channel_pressure(synth, channel, e.data1); break;
    // The 14-bit bend value is built from two 7-bit bytes with data1 as the low part: data1 0 and
    // data2 64 give 8192, the centre.
    case 0xE0: fluid.pitch_bend(synth, channel, e.data1 | (e.data2 << 7)); break;
    }
}

}  // namespace platform
