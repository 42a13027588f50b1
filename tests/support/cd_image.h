#pragma once
// Writes BIN/CUE disc images for the CD tests: raw CD-DA (44.1 kHz, s16 little-endian,
// stereo), one sine tone per track, each track padded with silence to whole sectors.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace testsupport {

struct CdImageTrack {
    double frequencyHz = 440.0;
    std::int64_t samples = 44100;  // stereo frames of tone before the padding
    bool audio = true;             // false: a MODE1 data track of zeros, as long as the tone would be
};

struct CdImage {
    QString cue;
    QString bin;
    std::vector<std::int32_t> startSectors;  // one per track
    std::int32_t totalSectors = 0;
};

inline constexpr int CdSectorBytes = 2352;
inline constexpr int CdSectorFrames = 588;

// The sample of a track's tone at a frame (both channels carry it).
std::int16_t cdToneSample(double frequencyHz, std::int64_t frame);

// Writes <dir>/<name>.cue and <dir>/<name>.bin.
CdImage writeCdImage(const QString& dir, const QString& name, const std::vector<CdImageTrack>& tracks);

// Three tracks of distinct tones; the second is not a whole number of sectors.
std::vector<CdImageTrack> threeToneTracks();

enum class BrokenCdImage {
    MissingBin,     // the cue's .bin is not there
    ShortBin,       // the .bin stops inside track 2, not at a sector boundary
    CueNamesFolder, // the cue's FILE is a folder
};

// Writes a broken image (from threeToneTracks) and returns its cue's path.
QString writeBrokenCdImage(const QString& dir, BrokenCdImage kind);

// Sets an environment variable (a null value unsets it) for one scope and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace testsupport
