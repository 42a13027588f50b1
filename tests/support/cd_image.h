// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes BIN/CUE disc images for the CD tests: raw CD-DA (44.1 kHz, s16 little-endian,
// stereo), one sine tone per track, each track padded with silence to whole sectors.

#include <QString>

#include <cstdint>
#include <vector>

namespace testsupport {

struct CdImageTrack {
    double frequencyHz = 440.0;
    std::int64_t samples = 44100;  // stereo frames of tone before the padding
    bool audio = true;             // false: a MODE1 data track of zeros, as long as the tone would be
    QString title;                 // CD-Text in the cue sheet: TITLE and PERFORMER lines when set
    QString performer;
};

struct CdImage {
    QString cue;
    QString bin;
    std::vector<CdImageTrack> tracks;
    std::vector<std::int32_t> startSectors;  // one per track
    std::int32_t totalSectors = 0;

    std::int64_t startFrame(int track) const { return static_cast<std::int64_t>(startSectors[track - 1]) * 588; }
    // What the disc holds at a stereo frame: a track's tone, or the silence padding it to whole sectors.
    std::int16_t sampleAt(std::int64_t frame) const;
    // Interleaved stereo samples of a run of frames, as a drive would read them.
    std::vector<std::int16_t> samples(std::int64_t fromFrame, std::int64_t frames) const;
};

inline constexpr int CdSectorBytes = 2352;
inline constexpr int CdSectorFrames = 588;

// The sample of a track's tone at a frame (both channels carry it).
std::int16_t cdToneSample(double frequencyHz, std::int64_t frame);

// The disc's own CD-Text lines at the head of the cue sheet.
struct CdImageDiscText {
    QString title;
    QString performer;
};

// Writes <dir>/<name>.cue (UTF-8) and <dir>/<name>.bin.
CdImage writeCdImage(const QString& dir, const QString& name, const std::vector<CdImageTrack>& tracks,
                     const CdImageDiscText& disc = {});

// Three tracks of distinct tones; the second is not a whole number of sectors.
std::vector<CdImageTrack> threeToneTracks();

enum class BrokenCdImage {
    MissingBin,     // the cue's .bin is not there
    ShortBin,       // the .bin stops inside track 2, not at a sector boundary
    CueNamesFolder, // the cue's FILE is a folder
};

// Writes a broken image (from threeToneTracks) and returns its cue's path.
QString writeBrokenCdImage(const QString& dir, BrokenCdImage kind);

}  // namespace testsupport
