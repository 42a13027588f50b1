// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/cd_image.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace testsupport {

namespace {

// Leaves headroom below the 16-bit limit of 32767, so lround never yields a value that overflows
// the int16_t cast.
constexpr double ToneAmplitude = 12000.0;

// 75 sectors make a second: sector 76 gives "00:01:01", and sector 4500 gives "01:00:00".
QString msf(std::int32_t sector)
{
    return QString::asprintf("%02d:%02d:%02d", sector / (75 * 60), sector / 75 % 60, sector % 75);
}

// Truncate lets a file be written again whole, as writeBrokenCdImage does with the cue. A failed
// open or a short write throws.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QString cdTextLines(const QString& indent, const QString& title, const QString& performer)
{
    QString lines;
    if (!title.isEmpty()) lines += indent + "TITLE \"" + title + "\"\n";
    if (!performer.isEmpty()) lines += indent + "PERFORMER \"" + performer + "\"\n";
    return lines;
}

// tracks is indexed by position in startSectors, so it needs at least as many entries. The disc's
// CD-Text lines come before FILE, and each track's lines come before its INDEX 01.
QByteArray cueSheet(const QString& dataFile, const std::vector<CdImageTrack>& tracks,
                    const std::vector<std::int32_t>& startSectors, const CdImageDiscText& disc = {})
{
    QString text = cdTextLines("", disc.title, disc.performer) + QString("FILE \"%1\" BINARY\n").arg(dataFile);
    for (std::size_t i = 0; i < startSectors.size(); ++i) {
        text += QString::asprintf("  TRACK %02d %s\n", static_cast<int>(i + 1),
                                  tracks[i].audio ? "AUDIO" : "MODE1/2352") +
                cdTextLines("    ", tracks[i].title, tracks[i].performer) + "    INDEX 01 " + msf(startSectors[i]) +
                "\n";
    }
    return text.toUtf8();
}

// Appends each track's start sector to startSectors as the bytes written so far divided by 2352.
// Each frame takes 4 bytes: two channels of 16-bit little-endian.
QByteArray binData(const std::vector<CdImageTrack>& tracks, std::vector<std::int32_t>& startSectors)
{
    QByteArray data;
    for (const CdImageTrack& track : tracks) {
        startSectors.push_back(static_cast<std::int32_t>(data.size() / CdSectorBytes));
        if (!track.audio) {
            data.append(track.samples * 4, '\0');
        }
        for (std::int64_t frame = 0; track.audio && frame < track.samples; ++frame) {
            // The cast to unsigned keeps the two's-complement bits, so the low and high bytes
            // split cleanly.
            const auto v = static_cast<std::uint16_t>(cdToneSample(track.frequencyHz, frame));
            const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8), static_cast<char>(v & 0xFF),
                                   static_cast<char>(v >> 8)};
            data.append(bytes, 4);
        }
        // The outer % makes a whole track add nothing: 44100 frames are 176400 bytes, exactly 75
        // sectors. Track 2's 35300 frames are 141200 bytes, 80 past 60 sectors, so 2272 zero bytes
        // follow and the track takes 61 sectors.
        const qsizetype padding = (CdSectorBytes - data.size() % CdSectorBytes) % CdSectorBytes;
        data.append(padding, '\0');
    }
    return data;
}

}  // namespace

// Frames count from the track's start, so every track's tone begins at phase 0.
std::int16_t cdToneSample(double frequencyHz, std::int64_t frame)
{
    return static_cast<std::int16_t>(
        std::lround(ToneAmplitude * std::sin(2.0 * std::numbers::pi * frequencyHz * frame / 44100.0)));
}

std::int16_t CdImage::sampleAt(std::int64_t frame) const
{
    // Searches from the last track back, so the first start at or before the frame owns it. With
    // threeToneTracks, frame 79400 lies in track 2's padding and gives 0. Frames past the disc's
    // end also give 0.
    for (std::size_t t = tracks.size(); t-- > 0;) {
        const std::int64_t start = static_cast<std::int64_t>(startSectors[t]) * CdSectorFrames;
        if (frame >= start)
            return frame - start < tracks[t].samples && tracks[t].audio
                       ? cdToneSample(tracks[t].frequencyHz, frame - start)
                       : 0;
    }
    return 0;
}

std::vector<std::int16_t> CdImage::samples(std::int64_t fromFrame, std::int64_t frames) const
{
    std::vector<std::int16_t> out;
    // Each frame is pushed twice, left then right, giving 2 × frames samples.
    out.reserve(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t f = fromFrame; f < fromFrame + frames; ++f) {
        out.push_back(sampleAt(f));
        out.push_back(sampleAt(f));
    }
    return out;
}

CdImage writeCdImage(const QString& dir, const QString& name, const std::vector<CdImageTrack>& tracks,
                     const CdImageDiscText& disc)
{
    CdImage image;
    image.tracks = tracks;
    image.cue = QDir(dir).filePath(name + ".cue");
    image.bin = QDir(dir).filePath(name + ".bin");
    // binData fills startSectors before cueSheet reads them. The padding makes the division exact.
    const QByteArray data = binData(tracks, image.startSectors);
    image.totalSectors = static_cast<std::int32_t>(data.size() / CdSectorBytes);
    writeFile(image.bin, data);
    writeFile(image.cue, cueSheet(name + ".bin", tracks, image.startSectors, disc));
    return image;
}

std::vector<CdImageTrack> threeToneTracks()
{
    // 1 s, 0.8 s and a bit (not whole sectors), 1 s.
    return {{440.0, 44100}, {660.0, 35300}, {990.0, 44100}};
}

QString writeBrokenCdImage(const QString& dir, BrokenCdImage kind)
{
    const std::vector<CdImageTrack> tracks = threeToneTracks();
    const CdImage image = writeCdImage(dir, "broken", tracks);
    switch (kind) {
    case BrokenCdImage::MissingBin:
        QFile::remove(image.bin);
        break;
    case BrokenCdImage::ShortBin: {
        QFile bin(image.bin);
        // Track 2 starts at sector 75, so the cut falls at 85 × 2352 + 1000 = 200920 bytes:
        // mid-sector and well before track 3 at sector 136.
        const qint64 insideTrack2 = static_cast<qint64>(image.startSectors[1] + 10) * CdSectorBytes + 1000;
        if (!bin.resize(insideTrack2)) throw std::runtime_error("cannot cut the .bin short");
        break;
    }
    case BrokenCdImage::CueNamesFolder:
        QDir(dir).mkdir("folder.bin");
        // The cue is rewritten to point at the new folder.bin, and broken.bin stays on disk.
        writeFile(image.cue, cueSheet("folder.bin", tracks, image.startSectors));
        break;
    }
    return image.cue;
}

}  // namespace testsupport
