// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The media the benchmarks play, generated afresh by each run.

#include <QString>

#include <cstdint>
#include <vector>

namespace bench {

inline constexpr int Rate = 44100;
inline constexpr unsigned WavSeed = 20261213;

// 44.1 kHz 16-bit stereo noise that is never exactly 0, so that a recording
// shows where any sample of it was heard: benchPattern's samples.
void writeBenchWav(const QString& path, double seconds);
std::vector<std::int16_t> benchPattern(double seconds);

// A Standard MIDI File of a real density: 16 channels, drums on channel 10,
// about 60 notes a second, overlapping notes and program changes.
void writeBenchMidi(const QString& path, double seconds);

// A BIN/CUE image of two audio tracks, together `seconds` long; returns the .cue's path.
QString writeBenchDisc(const QString& dir, double seconds);

}  // namespace bench
