// SPDX-License-Identifier: GPL-3.0-or-later
// CD-Text: the titles and performers a disc image's cue sheet gives, read through libcdio.
#include "platform/media/cd/cd_medium.h"

#include "support/cd_image.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace testsupport;

TEST(CdText, TheCueSheetsTitlesAndPerformersComeThroughAsWritten)
{
    TempDir dir;
    std::vector<CdImageTrack> tracks = threeToneTracks();
    tracks[0].title = "Overture";
    tracks[0].performer = "The Sines";
    tracks[2].title = "Tönë Pöem";  // UTF-8 in the sheet, as editors write it now
    const CdImage image = writeCdImage(dir.root(), "disc", tracks, {"Wavës Album", "Ånna & the Sines"});
    const std::unique_ptr<CdMedium> disc = openCdImage(image.cue);
    const CdText& text = disc->text();
    EXPECT_EQ(text.disc.title, "Wavës Album");
    EXPECT_EQ(text.disc.performer, "Ånna & the Sines");
    ASSERT_EQ(text.tracks.size(), 3u);
    EXPECT_EQ(text.tracks[0].title, "Overture");
    EXPECT_EQ(text.tracks[0].performer, "The Sines");
    EXPECT_EQ(text.tracks[1].title, "");  // a track without lines has none
    EXPECT_EQ(text.tracks[2].title, "Tönë Pöem");
}

TEST(CdText, ADiscWithoutCdTextHasEmptyTexts)
{
    TempDir dir;
    const CdImage image = writeCdImage(dir.root(), "plain", threeToneTracks());
    const std::unique_ptr<CdMedium> disc = openCdImage(image.cue);
    EXPECT_EQ(disc->text().disc.title, "");
    EXPECT_EQ(disc->text().disc.performer, "");
    for (const CdTextEntry& track : disc->text().tracks) EXPECT_EQ(track.title, "");
}

}  // namespace
