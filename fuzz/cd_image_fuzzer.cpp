// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a cue sheet beside a small raw CD-DA .bin, through the CD device's image
// opening: a sheet that opens gives a table of contents inside the .bin, whose audio
// reads through the CD reader; any other sheet raises InvalidFilename.
#include "fuzz_file.h"

#include "platform/media/cd/cd_medium.h"
#include "platform/media/cd/cd_reader.h"
#include "platform/runtime/numbered_error.h"

#include <cstdlib>
#include <vector>

namespace {

// The .bin every sheet names (the seeds say FILE "disc.bin" BINARY): 64 sectors.
constexpr int BinSectors = 64;

void writeBin()
{
    std::vector<std::uint8_t> bin(std::size_t(BinSectors) * 2352);
    for (std::size_t i = 0; i < bin.size(); ++i) bin[i] = std::uint8_t(i * 7 + i / 2352);
    fuzz::writeInput("disc.bin", bin.data(), bin.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform;
    static const bool binWritten = (writeBin(), true);
    (void)binWritten;
    const QString cue = fuzz::writeInput("disc.cue", data, size);
    try {
        std::unique_ptr<CdMedium> medium = openCdImage(cue);
        const CdToc& toc = medium->toc();
        if (toc.tracks.empty() || toc.leadoutSector > BinSectors) std::abort();
        CdReader reader(*medium);
        std::vector<std::int16_t> out(4096 * 2);
        for (const CdTrack& track : toc.tracks) {
            if (!track.audio) continue;
            reader.seek(std::int64_t(track.startSector) * CdFramesPerSector);
            if (reader.endFrame() > std::int64_t(toc.leadoutSector) * CdFramesPerSector) std::abort();
            while (reader.render(out.data(), 4096) == 4096) {
            }
        }
    } catch (const NumberedError& e) {
        if (e.number() != err::InvalidFilename) std::abort();
    }
    return 0;
}
