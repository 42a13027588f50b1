// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/cd/cd_medium.h"

#include "platform/media/device/time_format.h"

#include <mutex>

namespace platform {

int CdToc::trackAt(std::int32_t sector) const
{
    // The lead-out and every sector after it belong to no track.
    if (sector >= leadoutSector) return 0;
    return trackHolding(tracks, sector, [](const CdTrack& t) { return t.startSector; });
}

std::int32_t CdToc::audioRunEnd(std::int32_t sector) const
{
    int track = trackAt(sector);
    // Outside any track, or on a data track, the run is empty: the end is the sector itself, so
    // play has nothing to read.
    if (track == 0 || !tracks[track - 1].audio) return sector;
    std::int32_t end = tracks[track - 1].startSector + tracks[track - 1].sectors;
    // Extends the run while the next track is audio and starts exactly where the run ends; for
    // example, tracks at 0 (1000 sectors) and 1000 (500 sectors) give 1500, and a data track after
    // them stops the run there.
    for (; track < static_cast<int>(tracks.size()); ++track) {
        const CdTrack& next = tracks[track];
        if (!next.audio || next.startSector != end) break;
        end = next.startSector + next.sectors;
    }
    return end;
}

namespace {
std::mutex sourceLock;
QString& chosenSource()
{
    static QString source;
    return source;
}
}  // namespace

void setCdSource(const QString& driveOrImage)
{
    std::lock_guard lock(sourceLock);
    chosenSource() = driveOrImage;
}

QString cdSource()
{
    {
        // Only the chosen name is read under the lock; the environment is read after it is
        // released.
        std::lock_guard lock(sourceLock);
        if (!chosenSource().isEmpty()) return chosenSource();
    }
    return qEnvironmentVariable("CDPLAYER_CD_DEVICE");
}

std::unique_ptr<CdMedium> openCdMedium() { return openCdSource(cdSource()); }

}  // namespace platform
