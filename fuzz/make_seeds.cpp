// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzzers' seed corpus with the tests' own fixture writers: WAV files of every
// encoding the device reads, Standard MIDI Files of each format and timing, and cue sheets
// of small disc images. Usage: cdplayer_fuzz_seeds <corpus folder>; it fills
// <folder>/wave, <folder>/smf and <folder>/cd_image.
#include "support/cd_image.h"
#include "support/smf_writer.h"
#include "support/wav_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace testsupport;

namespace {

// Writes one WAV per entry of kinds, each at 8000 Hz with a 440 Hz tone on every channel and named
// after the entry, then one 16-bit stereo file of noise at 22050 Hz, so the seeds cover the sample
// encodings and channel counts listed.
void writeWaveSeeds(const QDir& dir)
{
    // A seed's file name, its channel count and the libsndfile subtype its samples are stored in.
    struct Kind {
        const char* name;
        int channels;
        int encoding;
    };
    const Kind kinds[] = {
        {"s16_stereo", 2, SF_FORMAT_PCM_16},       {"s16_mono", 1, SF_FORMAT_PCM_16},
        {"u8_mono", 1, SF_FORMAT_PCM_U8},          {"s24_stereo", 2, SF_FORMAT_PCM_24},
        {"s32_stereo", 2, SF_FORMAT_PCM_32},       {"float_mono", 1, SF_FORMAT_FLOAT},
        {"double_stereo", 2, SF_FORMAT_DOUBLE},    {"ulaw_mono", 1, SF_FORMAT_ULAW},
        {"alaw_mono", 1, SF_FORMAT_ALAW},          {"ima_adpcm_stereo", 2, SF_FORMAT_IMA_ADPCM},
        {"ms_adpcm_mono", 1, SF_FORMAT_MS_ADPCM},  {"gsm_mono", 1, SF_FORMAT_GSM610},
        {"s16_six_channels", 6, SF_FORMAT_PCM_16},
    };
    for (const Kind& k : kinds) {
        // One 440 Hz entry per channel, so the tone's channel count follows the kind.
        std::vector<double> tones(std::size_t(k.channels), 440.0);
        writeWav(dir.filePath(QString("%1.wav").arg(k.name)), WavSpec{8000, k.channels, k.encoding},
                 sineTone(8000, tones, 0.05, 0.5));
    }
    writeWavS16(dir.filePath("s16_noise_22050.wav"), 22050, 2, noisePattern(300, 2, 7));
}

// Builds four tracks by chaining events, then combines them into files of format 0, 1 and 2, with
// both ticks-per-quarter and SMPTE divisions, so each header form the reader accepts has a seed.
void writeSmfSeeds(const QDir& dir)
{
    SmfTrack melody(true);
    melody.programChange(0, 0, 12).noteOn(0, 0, 60, 100).noteOff(96, 0, 60).noteOn(0, 0, 64, 90)
        .pitchBend(10, 0, 9000).noteOff(86, 0, 64).endOfTrack();
    SmfTrack tempoMap;
    tempoMap.tempo(0, 500000).tempo(192, 250000).meta(0, 0x03, {'s', 'e', 'e', 'd'}).endOfTrack(96);
    SmfTrack plain;
    plain.controlChange(0, 9, 7, 100).noteOn(0, 9, 36, 127).noteOff(48, 9, 36)
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01}).endOfTrack();
    SmfTrack odd;
    // Bytes written as they stand: a program change, an F7 escape, and an FF 7F meta event of
    // length zero.
    odd.raw(0, {0xC0, 0x05}).raw(5, {0xF7, 0x01, 0x00}).raw(0, {0xFF, 0x7F, 0x00}).endOfTrack(1);

    writeBytes(dir.filePath("format0.mid"), smfFile(0, 480, {melody}));
    writeBytes(dir.filePath("format1.mid"), smfFile(1, 96, {tempoMap, melody, plain}));
    writeBytes(dir.filePath("format2.mid"), smfFile(2, 96, {plain, melody}));
    writeBytes(dir.filePath("smpte25.mid"), smfFile(0, smpteDivision(25, 40), {plain}));
    writeBytes(dir.filePath("smpte2997.mid"), smfFile(1, smpteDivision(29, 80), {tempoMap, plain}));
    writeBytes(dir.filePath("escapes.mid"), smfFile(0, 96, {odd}));
    // The header announces one track, yet an unknown chunk type comes before it; a reader has to
    // skip that chunk to reach MTrk.
    writeBytes(dir.filePath("unknown_chunk.mid"),
               concat({smfHeader(0, 1, 96), chunk("XFIH", {1, 2, 3}), chunk("MTrk", melody.bytes())}));
}

// Every cue names disc.bin, the .bin the fuzzer keeps beside its inputs (64 sectors).
void writeCueSeeds(const QDir& dir)
{
    // Each disc lists its tracks by tone and length; the lengths are multiples of 588, the stereo
    // frames in one 2352-byte CD sector, so 588 * 10 is ten sectors and 588 * 5 + 100 ends partway
    // into a sector.
    const std::vector<std::vector<CdImageTrack>> discs = {
        {{440.0, 588 * 10}},
        {{440.0, 588 * 10}, {550.0, 588 * 5 + 100}, {660.0, 588 * 8}},
        {{440.0, 588 * 10}, {0.0, 588 * 10, false}, {660.0, 588 * 8}},
        {{0.0, 588 * 20, false}, {330.0, 588 * 20}},
    };
    // The images are written here and thrown away; only the cue sheets are kept, still naming
    // disc.bin, which the fuzzer writes itself.
    QTemporaryDir work;
    for (std::size_t i = 0; i < discs.size(); ++i) {
        const CdImage image = writeCdImage(work.path(), "disc", discs[i]);
        QFile::copy(image.cue, dir.filePath(QString("disc%1.cue").arg(i + 1)));
        // Every disc is written under the same name, so the pair is removed before the next disc
        // is written.
        QFile::remove(image.cue);
        QFile::remove(image.bin);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const char* sub : {"wave", "smf", "cd_image"}) root.mkpath(sub);
    writeWaveSeeds(QDir(root.filePath("wave")));
    writeSmfSeeds(QDir(root.filePath("smf")));
    writeCueSeeds(QDir(root.filePath("cd_image")));
    return 0;
}
