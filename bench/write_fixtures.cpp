// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the media the benchmarks play into a folder:
//   bench_fixtures DIR WAV_SECONDS MIDI_SECONDS
// bench.wav (WAV_SECONDS of noise), disc.cue/disc.bin (two tone tracks, WAV_SECONDS together) and
// bench.mid (a dense General MIDI song of MIDI_SECONDS).

#include "fixtures.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DIR WAV_SECONDS MIDI_SECONDS\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const double wavSeconds = std::atof(argv[2]);
    const double midiSeconds = std::atof(argv[3]);
    QDir().mkpath(dir);
    bench::writeBenchWav(dir + "/bench.wav", wavSeconds);
    bench::writeBenchDisc(dir, wavSeconds);
    bench::writeBenchMidi(dir + "/bench.mid", midiSeconds);
    return 0;
}
