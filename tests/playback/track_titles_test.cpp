// SPDX-License-Identifier: GPL-3.0-or-later
// The track list of a disc with CD-Text: the items stay numbers, the titles are their tooltips.
#include "window/cdplayer.h"

#include "support/cd_image.h"
#include "support/messages.h"
#include "support/private_sound_server.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPushButton>

namespace {

using namespace testsupport;

TEST(TrackTitles, EachTracksTitleIsItsTooltipAndAccessibleDescription)
{
    // The window plays through the test sound server, so the test stops here, before building
    // anything, when that server is missing.
    ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running";
    TempDir dir;
    MessageCapture messages;
    std::vector<CdImageTrack> tracks = threeToneTracks();
    tracks[0].title = "Overture";
    // Track 2 gets no title, so its tooltip and accessible description must come out empty rather
    // than borrow a neighbour's title.
    tracks[2].title = "Finale";
    // The disc's own CD-Text ("Album", "Band") goes at the head of the cue sheet. Only the
    // per-track titles are checked below.
    const CdImage image = writeCdImage(dir.root(), "disc", tracks, {"Album", "Band"});
    ScopedEnv source{"CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue)};
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    // messages[0] is read only when the assertion fails, when at least one message was captured.
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    ASSERT_EQ(w.cboTrack->count(), 3);
    const char* titles[] = {"Overture", "", "Finale"};
    for (int i = 0; i < 3; ++i) {
        // Items are 1-based track numbers: i = 0 shows "1".
        EXPECT_EQ(w.cboTrack->itemText(i), QString::number(i + 1));
        EXPECT_EQ(w.cboTrack->itemData(i, Qt::ToolTipRole).toString(), titles[i]);
        EXPECT_EQ(w.cboTrack->itemData(i, Qt::AccessibleDescriptionRole).toString(), titles[i]);
    }
}

}  // namespace
