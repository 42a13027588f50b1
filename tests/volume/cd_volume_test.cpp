// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/cdplayer.h"

#include "support/messages.h"
#include "support/private_sound_server.h"
#include "support/sound_server.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using namespace platform;
using testsupport::defaultSinkVolumes;

// v on the control's 0..65535 scale, as the server stores it.
long raw(long v) { return v * 65536 / 65535; }

// Each test starts and ends with the default sink at raw 65536, so a level that a window writes
// can be told apart from what was there before.
class CdVolume : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::soundServerAvailable()) << "the test sound server is not running";
        testsupport::setDefaultSinkVolume(65536);
    }
    void TearDown() override { testsupport::setDefaultSinkVolume(65536); }

    // The window with the mixer open as choosing CD opens it.
    void chooseCdMixer(cdplayer& w)
    {
        w.state.IsCD = True16;
        ASSERT_TRUE(w.MIXER_Open());
        // ResetPanel takes its flag by reference; False arranges the panel for the device flag set
        // above.
        Bool16 full = False16;
        w.ResetPanel(full);
    }
    testsupport::MessageCapture messages;
};

TEST_F(CdVolume, StartUpWritesTheInitialLevelToTheSpeaker)
{
    cdplayer w;
    EXPECT_EQ(w.state.MixerResult, 0);
    // raw() divides in integers, so raw(50000) is 50000. Only levels near the top move: raw(65535)
    // is 65536.
    EXPECT_EQ(defaultSinkVolumes(), (std::vector<long>{raw(50000), raw(50000)}));
}

TEST_F(CdVolume, StartUpWritesTheLevelThroughTheConnectionOpenedAheadAndClosesIt)
{
    const int clients = testsupport::serverClientCount();
    mixerConnectAhead();
    // The connection made ahead shows as one more client. Waiting up to 3 s lets it finish
    // connecting before the server is taken away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::serverClientCount() == clients + 1; }, 3000));
    {
        testsupport::NoSoundServer noServer;  // a connection made now would fail
        cdplayer w;
        EXPECT_EQ(w.state.MixerResult, 0);
    }
    EXPECT_EQ(defaultSinkVolumes(), (std::vector<long>{raw(50000), raw(50000)}));
    // Back to the starting count: the window closed the connection it was handed.
    EXPECT_EQ(testsupport::serverClientCount(), clients);
}

TEST_F(CdVolume, AConnectionAheadThatFailedFailsOnlyTheCallItWasFor)
{
    {
        testsupport::NoSoundServer noServer;
        mixerConnectAhead();
        cdplayer w;
        // Opening the connection ahead failed, and the window's result reports it. The sink keeps
        // the 65536 that SetUp wrote.
        EXPECT_NE(w.state.MixerResult, 0);
    }
    EXPECT_EQ(defaultSinkVolumes(), (std::vector<long>{65536, 65536}));
    // With the server reachable again, a second window connects on its own and succeeds, so the
    // failed connection is not kept for later calls.
    cdplayer again;
    EXPECT_EQ(again.state.MixerResult, 0);
    EXPECT_EQ(defaultSinkVolumes(), (std::vector<long>{raw(50000), raw(50000)}));
}

TEST_F(CdVolume, TheSpeakerControlIsFound)
{
    cdplayer w;
    chooseCdMixer(w);
    EXPECT_NE(w.state.hMixer, 0u);
    EXPECT_EQ(w.state.VolumeControl.cbStruct, 152u);
    EXPECT_EQ(w.state.VolumeControl.dwControlType, 0x50030001u);
    EXPECT_EQ(w.state.VolumeControl.lMinimum, 0);
    EXPECT_EQ(w.state.VolumeControl.lMaximum, 65535);
    // The bar runs 0..2000 over the control's 0..65535, so 50000 shows as about 1525.9.
    EXPECT_NEAR(w.prgVolume->Value(), 50000.0 / 65535.0 * 2000.0, 1e-3);
}

TEST_F(CdVolume, UpStepsStopAtTheMaximum)
{
    cdplayer w;
    chooseCdMixer(w);
    // Each click adds 5000 and clamps at 65535. 65000 + 5000 gives 65535, and a further click
    // leaves it there; both channels then read raw(65535) = 65536.
    for (long expected : {55000L, 60000L, 65000L, 65535L, 65535L}) {
        w.cmdVolInc->click();
        EXPECT_EQ(w.state.CdVolume, expected);
        EXPECT_EQ(defaultSinkVolumes(), (std::vector<long>{raw(expected), raw(expected)}));
        EXPECT_NEAR(w.prgVolume->Value(), expected / 65535.0 * 2000.0, 1e-2);
    }
}

TEST_F(CdVolume, TenDownStepsReachSilenceAndStayThere)
{
    cdplayer w;
    chooseCdMixer(w);
    for (int i = 1; i <= 11; ++i) {
        w.cmdVolDec->click();
        // Ten steps of 5000 bring 50000 to 0. The eleventh stays at 0 and does not go negative.
        EXPECT_EQ(w.state.CdVolume, std::max(0, 50000 - 5000 * i));
    }
    EXPECT_EQ(defaultSinkVolumes(), (std::vector<long>{0, 0}));
    EXPECT_FLOAT_EQ(w.prgVolume->Value(), 0.0f);
}

TEST_F(CdVolume, ChoosingCdAgainLeaksNoConnection)
{
    cdplayer w;
    w.state.IsCD = True16;
    ASSERT_TRUE(w.MIXER_Open());
    // Counted after the first open, so only the three reopens are measured, and none of them may
    // add a client.
    const int clients = testsupport::serverClientCount();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.MIXER_Open());
    EXPECT_EQ(testsupport::serverClientCount(), clients);
}

TEST_F(CdVolume, TheBarStaysInRangeWhateverTheControlSays)
{
    cdplayer w;
    w.state.VolumeControl.lMaximum = 0;  // no speaker control found
    // A maximum of 0 leaves the bar empty. A level of 50000 over a maximum of 40000 fills it to
    // 2000 and no further.
    w.CD_ShowVolume();
    EXPECT_FLOAT_EQ(w.prgVolume->Value(), 0.0f);
    w.state.VolumeControl.lMaximum = 40000;  // a level above the control's maximum
    w.CD_ShowVolume();
    EXPECT_FLOAT_EQ(w.prgVolume->Value(), 2000.0f);
}

TEST_F(CdVolume, AFailedWriteStillMovesTheLevelAndTheBar)
{
    cdplayer w;
    chooseCdMixer(w);
    w.state.VolumeControl.dwControlID = 77;  // no such control: every write fails
    w.cmdVolInc->click();
    // The write fails, yet the level and the bar still take the step, and the sink keeps the
    // start-up level.
    EXPECT_NE(w.state.MixerResult, 0);
    EXPECT_EQ(w.state.CdVolume, 55000);
    EXPECT_NEAR(w.prgVolume->Value(), 55000.0 / 65535.0 * 2000.0, 1e-2);
    EXPECT_EQ(defaultSinkVolumes(), (std::vector<long>{raw(50000), raw(50000)}));
}

TEST_F(CdVolume, WithNoServerTheMixerDoesNotOpenAndThePanelStaysIdle)
{
    testsupport::NoSoundServer noServer;
    cdplayer w;
    // Start-up messages are cleared, so only what preparing the CD reports is counted.
    messages.messages.clear();
    w.state.IsCD = True16;
    w.lblDevice->setText("CD Player");
    w.CD_Prepare();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Couldn't open the mixer.");
    EXPECT_EQ(messages.messages[0].style, MsgBoxStyle::OkOnly);
    EXPECT_NE(w.state.MixerResult, 0);
    // Without a mixer the panel is not arranged for the CD: the device button stays enabled, the
    // bar stays hidden and the label keeps the text set above.
    EXPECT_EQ(w.state.hMixer, 0u);
    EXPECT_TRUE(w.cmdDeviceCDPlayer->isEnabled());
    EXPECT_TRUE(w.prgVolume->isHidden());
    EXPECT_EQ(w.lblDevice->text(), "CD Player");
}

// The speakers are whichever sink is the default: once another becomes the default, "+" and "-"
// step its volume from where it stands, and the bar shows it. The sink that was the default
// keeps its volume.
TEST(SpeakerVolume, FollowsTheDefaultSink)
{
    testsupport::PrivateSoundServer server;
    // A server of the test's own, which PULSE_SERVER names for this scope, so the sink added below
    // and the change of default never touch the shared test server.
    testsupport::ScopedEnv address("PULSE_SERVER", server.address());
    testsupport::MessageCapture messages;
    cdplayer w;
    w.state.IsCD = True16;
    ASSERT_TRUE(w.MIXER_Open());
    Bool16 full = False16;
    w.ResetPanel(full);
    ASSERT_EQ(testsupport::sinkVolumes(server.sinkName()), (std::vector<long>{raw(50000), raw(50000)}));

    ASSERT_TRUE(testsupport::runPactl(
        {"load-module", "module-null-sink", "sink_name=second", "rate=44100", "channels=2", "norewinds=1"}));
    // pactl reads a bare number as a raw volume, so the new default stands at 30000 on every
    // channel.
    ASSERT_TRUE(testsupport::runPactl({"set-sink-volume", "second", "30000"}));
    ASSERT_TRUE(testsupport::runPactl({"set-default-sink", "second"}));
    // The mixer hears of the change from the server; nothing here asks it to look.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::int32_t v = -1;
            return w.MIXER_GetVolume(w.state.hMixer, w.state.VolumeControl, v) && v == 30000;
        },
        3000));

    w.cmdVolInc->click();
    // One step up from where the new default stands: 30000 + 5000. raw(35000) is 35000, so the
    // sink's values are compared as written.
    EXPECT_EQ(w.state.CdVolume, 35000);
    EXPECT_NEAR(w.prgVolume->Value(), 35000 / 65535.0 * 2000.0, 1e-2);
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return testsupport::sinkVolumes("second") == std::vector<long>{35000, 35000};
        },
        3000));
    w.cmdVolDec->click();
    w.cmdVolDec->click();
    // Two steps down: 35000 to 30000 to 25000.
    EXPECT_EQ(w.state.CdVolume, 25000);
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return testsupport::sinkVolumes("second") == std::vector<long>{25000, 25000};
        },
        3000));
    // The former default still holds the start-up level, and nothing was reported.
    EXPECT_EQ(testsupport::sinkVolumes(server.sinkName()), (std::vector<long>{raw(50000), raw(50000)}));
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
