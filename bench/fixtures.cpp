// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixtures.h"

#include "support/cd_image.h"
#include "support/smf_writer.h"
#include "support/wav_fixture.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace bench {

// writeBenchWav writes exactly these samples, so a recording can be matched against this pattern;
// e.g. 10.0 s rounds to 441000 frames, 882000 interleaved samples.
std::vector<std::int16_t> benchPattern(double seconds)
{
    return testsupport::noisePattern(static_cast<std::int64_t>(std::llround(seconds * Rate)), 2, WavSeed, 8000);
}

void writeBenchWav(const QString& path, double seconds)
{
    testsupport::writeWavS16(path, Rate, 2, benchPattern(seconds));
}

namespace {

// 120 beats a minute at 480 ticks a quarter: a sixteenth note is 120 ticks, 0.125 s.
constexpr std::uint16_t Division = 480;
constexpr std::uint32_t StepTicks = 120;
constexpr int DrumChannel = 9;

struct Note {
    std::uint32_t tick;
    bool on;
    int key;
    int velocity;
};

// Events are turned into delta times from the previous one, so they must be in tick order first,
// or `n.tick - at` would wrap around.
testsupport::SmfTrack trackOf(int channel, std::vector<Note> notes)
{
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        // false sorts before true, so an off that ends a key on the same tick it sounds again
        // comes before the new on; stable_sort keeps pushed order otherwise.
        return std::tie(a.tick, a.on) < std::tie(b.tick, b.on);  // at the same tick, offs first
    });
    testsupport::SmfTrack track(true);
    // Channel 3, for example, gets program 24; the drum channel gets no program change.
    if (channel != DrumChannel) track.programChange(0, channel, (channel * 8) % 128);
    track.controlChange(0, channel, 7, 100);
    std::uint32_t at = 0;
    for (const Note& n : notes) {
        if (n.on) track.noteOn(n.tick - at, channel, n.key, n.velocity);
        else track.noteOff(n.tick - at, channel, n.key);
        at = n.tick;
    }
    track.endOfTrack(0);
    return track;
}

}  // namespace

void writeBenchMidi(const QString& path, double seconds)
{
    // A step is 0.125 s, so 10 s gives 80 steps, 9600 ticks.
    const int steps = static_cast<int>(seconds * 8);
    std::vector<testsupport::SmfTrack> tracks;
    testsupport::SmfTrack conductor;
    conductor.tempo(0, 500000);
    // The conductor ends on the last step's tick, so the song's length matches `seconds`.
    conductor.endOfTrack(steps * StepTicks);
    tracks.push_back(conductor);
    // Melodic channels: each plays on 2 of every 5 steps, notes 1.5 steps long: 15 x 3.2 notes a second.
    // Drums: a closed hi-hat on every step, a kick every 4, a snare on 4 and 12 of 16: 11 a second.
    for (int channel = 0; channel < 16; ++channel) {
        std::vector<Note> notes;
        for (int s = 0; s < steps; ++s) {
            const std::uint32_t tick = s * StepTicks;
            if (channel == DrumChannel) {
                auto hit = [&](int key, int velocity) {
                    notes.push_back({tick, true, key, velocity});
                    notes.push_back({tick + StepTicks / 2, false, key, 0});
                };
                hit(42, 70 + (s % 2) * 20);
                if (s % 4 == 0) hit(36, 110);
                if (s % 16 == 4 || s % 16 == 12) hit(38, 100);
            } else if ((s + channel) % 5 < 2) {
                static constexpr int scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
                // Channel 3 at step 4: 36 + 12 + scale[7] = 60.
                const int key = 36 + 4 * (channel % 8) + scale[(s + channel) % 8];
                notes.push_back({tick, true, key, 70 + (s * 7 + channel * 13) % 50});
                // 180 ticks, so a note still sounds when the next step starts.
                notes.push_back({tick + StepTicks * 3 / 2, false, key, 0});
            }
        }
        tracks.push_back(trackOf(channel, std::move(notes)));
    }
    testsupport::writeBytes(path, testsupport::smfFile(1, Division, tracks));
}

QString writeBenchDisc(const QString& dir, double seconds)
{
    // Each track is half the length; 10 s gives 220500 frames of each tone.
    const auto half = static_cast<std::int64_t>(seconds * Rate / 2);
    const testsupport::CdImage image = testsupport::writeCdImage(dir, "disc", {{440.0, half}, {660.0, half}});
    return image.cue;
}

}  // namespace bench
