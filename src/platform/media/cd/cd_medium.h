// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A CD as the CD device sees it: a disc in a drive, or a disc image on disk.
//
// Where the disc comes from: the CDPLAYER_CD_DEVICE environment variable names
// a drive (/dev/sr1) or a disc image (.cue with its .bin beside it, .toc, .nrg);
// without it the system's default drive plays. A disc named for one run (the
// command line, a drop) stands in for the setting: setCdSource. Opening and reading can block
// for seconds while a drive spins up: never do either on the window's thread.

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// CD-DA: 44.1 kHz, 16-bit stereo, 588 stereo frames in each 2352-byte sector.
inline constexpr int CdFramesPerSector = 588;
inline constexpr int CdValuesPerSector = CdFramesPerSector * 2;

struct CdTrack {
    std::int32_t startSector = 0;  // logical sector number from the start of the disc
    std::int32_t sectors = 0;      // up to the next track (or the lead-out), so tracks join without gaps
    bool audio = true;
};

struct CdToc {
    std::vector<CdTrack> tracks;  // track 1 first
    std::int32_t leadoutSector = 0;

    // The track (from 1) holding a sector; 0 when it lies before track 1 or at the lead-out.
    int trackAt(std::int32_t sector) const;
    // The sector after the run of audio tracks that holds `sector`: play stops there,
    // at a data track or at the lead-out.
    std::int32_t audioRunEnd(std::int32_t sector) const;
};

// What a disc says of itself in its CD-Text (an image: its cue sheet's TITLE and PERFORMER lines).
struct CdTextEntry {
    QString title;
    QString performer;
};
struct CdText {
    CdTextEntry disc;
    std::vector<CdTextEntry> tracks;  // track 1 first; empty when the disc has no CD-Text
};

enum class CdReadResult {
    Ok,
    Skipped,  // some sectors stayed unreadable after retries and came back silent
    Gone,     // the disc or the image is no longer there
    Stopped,  // the caller asked to stop; what was not read is undefined
};

class CdMedium {
public:
    virtual ~CdMedium() = default;

    virtual const CdToc& toc() const = 0;

    // The disc's CD-Text, read with its table of contents; empty texts when it has none.
    virtual const CdText& text() const
    {
        static const CdText none;
        return none;
    }

    // Reads `sectors` whole audio sectors from `firstSector` into `out` as interleaved
    // stereo samples in host byte order (sectors * CdValuesPerSector values). A bad
    // sector is retried, then comes back silent. Called on one reader thread at a time;
    // a slow read gives up between sectors once `stop` is set.
    virtual CdReadResult readAudio(std::int32_t firstSector, int sectors, std::int16_t* out,
                                   const std::atomic<bool>& stop) = 0;

    // A drive opens its tray and lets the disc go; the medium is unusable afterwards.
    // An image has no tray: this does nothing. May block.
    virtual void openTray() = 0;
};

// Names the drive or disc image that later openings use in place of CDPLAYER_CD_DEVICE;
// an empty name goes back to the setting. Any thread.
void setCdSource(const QString& driveOrImage);
// What openings use: setCdSource's name, else CDPLAYER_CD_DEVICE; empty for the default drive.
QString cdSource();

// Opens what setCdSource or CDPLAYER_CD_DEVICE names, else the default drive, and reads its table
// of contents. Errors: no drive (or a named drive that cannot be opened) DriverLoad;
// no disc in the drive DeviceNotOpen; a missing, short or unreadable image InvalidFilename.
std::unique_ptr<CdMedium> openCdMedium();

// openCdSource, openCdImage and openCdDrive read through libcdio (cdio_medium.cpp). The program
// loads it with the first disc it opens (cdio_loader.cpp), so that a start without a disc does
// without it, and each of the three raises DriverLoad when it cannot; tests and tools link it.

// The same as openCdMedium for a drive or image named here; an empty name is the default drive.
std::unique_ptr<CdMedium> openCdSource(const QString& driveOrImage);

enum class CdReading {
    Plain,     // one read per run of sectors, retried sector by sector when it fails
    Paranoia,  // cdio-paranoia: overlapping reads checked against each other
};

// A disc image: .cue (its .bin must sit beside it with the same base name), .bin, .toc or .nrg.
// Images read plainly; paranoia on an image reads the same samples, only slower.
std::unique_ptr<CdMedium> openCdImage(const QString& path, CdReading reading = CdReading::Plain);

// A drive by its device name; read through cdio-paranoia.
std::unique_ptr<CdMedium> openCdDrive(const QString& device);

}  // namespace platform
