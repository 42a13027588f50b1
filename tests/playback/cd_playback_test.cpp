// SPDX-License-Identifier: GPL-3.0-or-later
// The CD through the window: loading a disc image, choosing a track, the
// read-outs following playback, Stop and Eject, and the failures a user meets.

#include "window/cdplayer.h"

#include "platform/media/device/time_format.h"
#include "support/cd_image.h"
#include "support/dialog_answers.h"
#include "support/messages.h"
#include "support/monitor_recorder.h"
#include "support/private_sound_server.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

using namespace platform;
using namespace testsupport;
using Button = MediaControl::Button;

// Twelve tracks of 1.2 s, each its own tone.
std::vector<CdImageTrack> twelveTracks()
{
    std::vector<CdImageTrack> tracks;
    // Each track has 52920 frames, 1.2 s at 44.1 kHz, and its own tone: 300 Hz for track 1, 70 Hz
    // higher per track, up to 1070 Hz for track 12.
    for (int t = 0; t < 12; ++t) tracks.push_back({300.0 + 70.0 * t, 52920});
    return tracks;
}

void choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand.
    emit list->activated(index);
}

class CdInTheWindow : public ::testing::Test {
protected:
    // Without the test server nothing can play, so each test stops here with a clear message.
    void SetUp() override { ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running"; }

    TempDir dir;
    // Members start in declaration order: dir first, then the image written inside it, then the
    // variable pointing the CD device at that image's cue file.
    CdImage image = writeCdImage(dir.root(), "twelve", twelveTracks());
    ScopedEnv source{"CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue)};
    MessageCapture messages;
};

TEST_F(CdInTheWindow, LoadingADiscListsItsTracks)
{
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    EXPECT_TRUE(messages.messages.empty());
    ASSERT_EQ(w.cboTrack->count(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(w.cboTrack->itemText(i), QString::number(i + 1));
    EXPECT_EQ(w.cboTrack->currentText(), "1");
    EXPECT_TRUE(w.cboTrack->isEnabled());
    EXPECT_FALSE(w.cboTrack->isHidden());
    EXPECT_EQ(w.lblTotalTrack->text(), "Total tracks:  12");
    // "[0]  00:00" is the read-out before any tick has run.
    EXPECT_EQ(w.txtTimeRun->text(), "[0]  00:00");
    EXPECT_FALSE(w.txtTimeRun->isHidden());
    EXPECT_EQ(w.lblDevice->text(), "CD Player");
    // Track 1's 1.2 s shows as 00:01.
    EXPECT_EQ(w.lblDurationValue->text(), "00:01");
    EXPECT_EQ(w.state.TrackCount, 12);
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Stopped);  // at the start of track 1
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 0);
    EXPECT_FALSE(w.cmdDeviceWave->isEnabled());
    EXPECT_FALSE(w.prgVolume->isHidden());

    // A second load in the same run counts the tracks afresh.
    w.cmdcdLoad->click();
    // The count is still 12, not 24.
    EXPECT_EQ(w.lblTotalTrack->text(), "Total tracks:  12");
    EXPECT_EQ(w.cboTrack->count(), 12);
}

TEST_F(CdInTheWindow, ASecondLoadDuringTheFirstIsIgnored)
{
    cdplayer w;
    int itemsAdded = 0;
    // Counts every row ever added, so a second load that refilled the list would show even if the
    // list were cleared first.
    QObject::connect(w.cboTrack->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { itemsAdded += last - first + 1; });
    // Events run while the disc opens and in the middle of the load: a press arriving then must not load again.
    // (Events run before the load too, while the mixer connects: the press is posted once the load has begun.)
    bool pressedDuringLoad = false;
    bool posted = false;
    QObject::connect(w.cmdcdLoad, &QPushButton::pressed, [&] {
        // Only the first press posts; the click made in the timer presses again and would
        // otherwise post again.
        if (std::exchange(posted, true)) return;
        // A zero-delay timer runs only when the load lets events run, which places the second
        // press inside the load.
        QTimer::singleShot(0, [&] {
            // No tracks yet means the press really came before the load had finished.
            pressedDuringLoad = w.cboTrack->count() == 0;
            w.cmdcdLoad->click();
        });
    });
    w.cmdDeviceCDPlayer->click();
    ASSERT_TRUE(pressedDuringLoad);
    // Twelve rows in all: the press made during the load added none.
    EXPECT_EQ(itemsAdded, 12);
    EXPECT_EQ(w.cboTrack->count(), 12);
    EXPECT_EQ(w.lblTotalTrack->text(), "Total tracks:  12");
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Stopped);
}

TEST_F(CdInTheWindow, ChoosingATrackPlaysIt)
{
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    MonitorRecorder recorder;
    // Index 4 is track 5, whose tone is 580 Hz.
    choose(w.cboTrack, 4);
    EXPECT_EQ(w.state.CurrentTrack, 5);
    // The track list is locked while a track plays.
    EXPECT_FALSE(w.cboTrack->isEnabled());
    // The read-out ticks each second while playing.
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 1000);
    EXPECT_EQ(w.MMControl1->Track(), 5);
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    EXPECT_EQ(w.txtTimeRun->text(), "[0]  00:00");
    QTest::qWait(700);
    const std::vector<std::int16_t> heard = recorder.stop();
    const std::int64_t start = firstSoundFrame(heard, 2);
    ASSERT_GE(start, 0) << "nothing reached the sink";
    // 0.2 s of the left channel from where sound begins.
    const std::vector<double> left = channelOf(heard, 2, 0, start, 8820);
    EXPECT_NEAR(dominantFrequency(left, 44100, 200, 2000), image.tracks[4].frequencyHz, 2.0);
}

TEST_F(CdInTheWindow, TheReadOutFollowsPlaybackIntoTheNextTrack)
{
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    // Track 3 ends after 1.2 s, so playback reaches track 4 well within the 4 s wait.
    choose(w.cboTrack, 2);  // track 3, 1.2 s long
    ASSERT_EQ(w.state.CurrentTrack, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.state.CurrentTrack == 4; }, 4000));
    EXPECT_EQ(w.cboTrack->currentText(), "4");
    EXPECT_EQ(w.MMControl1->Track(), 4);
    // Once ticks run, the read-out names the track, which the fresh "[0]" form does not.
    EXPECT_TRUE(w.txtTimeRun->text().startsWith("[ 4]  00:0")) << w.txtTimeRun->text().toStdString();
    EXPECT_EQ(w.lblDurationValue->text(), "00:01");
}

TEST_F(CdInTheWindow, PlayPauseAndTheButtonsKeepTheirBookkeeping)
{
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    w.MMControl1->button(Button::Play)->click();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    EXPECT_EQ(w.state.CurrentTrack, 1);
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 1000);
    EXPECT_FALSE(w.cboTrack->isEnabled());
    w.MMControl1->button(Button::Pause)->click();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Paused);
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 0);
    w.MMControl1->button(Button::Next)->click();
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 1000);
    EXPECT_EQ(w.txtTimeRun->text(), "[0]  00:00");
    // The low byte of Position is the track number here: Next moved from track 1 to track 2.
    EXPECT_EQ(static_cast<std::uint32_t>(w.MMControl1->Position()) & 0xFF, 2u);
    w.MMControl1->button(Button::Prev)->click();
    EXPECT_EQ(static_cast<std::uint32_t>(w.MMControl1->Position()) & 0xFF, 2u);  // the start of track 2
    w.MMControl1->button(Button::Prev)->click();                                // again within 3 s
    // A second Prev soon after the first goes back to track 1.
    EXPECT_EQ(static_cast<std::uint32_t>(w.MMControl1->Position()) & 0xFF, 1u);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(CdInTheWindow, NextWhilePlayingGoesOnWithTheNextTrack)
{
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    w.MMControl1->button(Button::Play)->click();
    // 700 ms into the 1.2 s track 1, so Next comes before track 1 ends by itself.
    QTest::qWait(700);
    MonitorRecorder recorder;
    w.MMControl1->button(Button::Next)->click();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    EXPECT_EQ(static_cast<std::uint32_t>(w.MMControl1->Position()) & 0xFF, 2u);
    // 600 ms into the 1.2 s track 2, so it is still playing.
    QTest::qWait(600);
    EXPECT_EQ(static_cast<std::uint32_t>(w.MMControl1->Position()) & 0xFF, 2u);
    const std::vector<std::int16_t> heard = recorder.stop();
    const std::int64_t frames = static_cast<std::int64_t>(heard.size() / 2);
    ASSERT_GT(frames, 8820);
    // The last 0.2 s recorded must carry track 2's 370 Hz, not track 1's 300 Hz.
    const std::vector<double> tail = channelOf(heard, 2, 0, frames - 8820, 8820);
    EXPECT_NEAR(dominantFrequency(tail, 44100, 200, 2000), image.tracks[1].frequencyHz, 2.0);
}

TEST_F(CdInTheWindow, StopReturnsThePanelToIdle)
{
    // The same result from the window's Stop and from the control's own Stop.
    for (bool windowButton : {true, false}) {
        cdplayer w;
        w.cmdDeviceCDPlayer->click();
        w.MMControl1->button(Button::Play)->click();
        if (windowButton)
            w.cmdStop->click();
        else
            w.MMControl1->button(Button::Stop)->click();
        EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
        EXPECT_EQ(w.state.IsCD, False16);
        EXPECT_TRUE(w.cmdDeviceCDPlayer->isEnabled());
        EXPECT_TRUE(w.txtTimeRun->isHidden());
        EXPECT_TRUE(w.cboTrack->isHidden());
        EXPECT_EQ(w.cboTrack->count(), 0);
        EXPECT_EQ(w.MMControl1->UpdateInterval(), 0);
        EXPECT_EQ(w.lblDevice->text(), "");
        // With no device chosen the window's Stop does nothing.
        w.cmdStop->click();
        EXPECT_TRUE(w.cmdDeviceCDPlayer->isEnabled());
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(CdInTheWindow, EjectClosesTheDeviceAndLeavesThePanel)
{
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    w.MMControl1->button(Button::Play)->click();
    w.MMControl1->button(Button::Eject)->click();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 0);
    // Unlike Stop, Eject keeps the CD chosen, its track list and its read-out.
    EXPECT_EQ(w.state.IsCD, True16);
    EXPECT_FALSE(w.cmdDeviceCDPlayer->isEnabled());
    EXPECT_FALSE(w.txtTimeRun->isHidden());
    EXPECT_EQ(w.cboTrack->count(), 12);
    // The window's Stop still takes the panel back to idle.
    w.cmdStop->click();
    EXPECT_TRUE(w.cmdDeviceCDPlayer->isEnabled());
    EXPECT_EQ(w.state.IsCD, False16);
}

TEST_F(CdInTheWindow, AnImageRemovedWhilePlayingSaysTheDeviceIsGone)
{
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    w.MMControl1->button(Button::Play)->click();
    // The image's data goes while the disc plays.
    ASSERT_TRUE(QFile::remove(image.bin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.messages.empty(); }, 5000));
    EXPECT_EQ(messages.messages[0].text, "Invalid device id.");
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
    QTest::qWait(1200);  // no read-out ticks against the closed device
    EXPECT_EQ(messages.messages.size(), 1u);
    // The panel is idle with no device chosen: a device can be chosen again.
    EXPECT_TRUE(w.cmdDeviceCDPlayer->isEnabled());
    EXPECT_EQ(w.state.IsCD, False16);
    EXPECT_TRUE(w.txtTimeRun->isHidden());
}

// One failed load: the value given to CDPLAYER_CD_DEVICE, built in the case's temp folder, and the
// message expected.
struct FailureCase {
    const char* name;
    std::function<QByteArray(const QString& dir)> setting;
    const char* message;

    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class CdLoadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CdLoadFailure, IsReportedAndLeavesTheListEmpty)
{
    TempDir dir;
    // The setting is made inside this test's own folder and lasts until the test ends.
    ScopedEnv source("CDPLAYER_CD_DEVICE", GetParam().setting(dir.root()));
    MessageCapture messages;
    cdplayer w;
    // Only messages from the load itself are counted.
    messages.messages.clear();
    w.cmdDeviceCDPlayer->click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, GetParam().message);
    EXPECT_EQ(messages.messages[0].style, MsgBoxStyle::Exclamation);
    EXPECT_EQ(w.cboTrack->count(), 0);
    EXPECT_TRUE(w.txtTimeRun->isHidden());
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
    w.cmdStop->click();  // and Stop still brings the idle panel back
    EXPECT_TRUE(w.cmdDeviceCDPlayer->isEnabled());

    // The next good disc loads and is heard.
    const CdImage good = writeCdImage(dir.root(), "good", threeToneTracks());
    // Replaces the failing setting for the rest of the test.
    ScopedEnv goodSource("CDPLAYER_CD_DEVICE", QFile::encodeName(good.cue));
    w.cmdDeviceCDPlayer->click();
    // The good disc adds no message to the one failure.
    EXPECT_EQ(messages.messages.size(), 1u);
    ASSERT_EQ(w.cboTrack->count(), 3);
    MonitorRecorder recorder;
    const std::int64_t before = recorder.frames();
    w.MMControl1->button(Button::Play)->click();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    // Half a second of frames after Play.
    ASSERT_TRUE(recorder.waitForFrames(before + 44100 / 2, std::chrono::seconds(5)));
    EXPECT_GE(firstSoundFrame(recorder.stop(), 2, 300, before), 0) << "the good disc was not heard";
    w.cmdStop->click();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
}

// NoSuchDrive names a device path in an empty temp folder.
INSTANTIATE_TEST_SUITE_P(
    Media, CdLoadFailure,
    ::testing::Values(FailureCase{"MissingBin",
                                  [](const QString& d) {
                                      return QFile::encodeName(writeBrokenCdImage(d, BrokenCdImage::MissingBin));
                                  },
                                  "Invalid filename."},
                      FailureCase{"CueNamesAFolder",
                                  [](const QString& d) {
                                      return QFile::encodeName(writeBrokenCdImage(d, BrokenCdImage::CueNamesFolder));
                                  },
                                  "Invalid filename."},
                      FailureCase{"NoSuchDrive", [](const QString& d) { return QFile::encodeName(d + "/sr9"); },
                                  "Error load media device driver."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CdFailures, WithNoServerTheMixerAndTheDriverSaySo)
{
    TempDir dir;
    const CdImage image = writeCdImage(dir.root(), "disc", threeToneTracks());
    ScopedEnv source("CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue));
    // With no server, the mixer's failure comes first, then the driver's.
    NoSoundServer noServer;
    MessageCapture messages;
    cdplayer w;
    messages.messages.clear();
    w.cmdDeviceCDPlayer->click();
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, "Couldn't open the mixer.");
    EXPECT_EQ(messages.messages[1].text, "Error load media device driver.");
    EXPECT_TRUE(w.cmdDeviceCDPlayer->isEnabled());  // the mixer did not open: the panel stayed idle
    // The device is still named though nothing opened.
    EXPECT_EQ(w.lblDevice->text(), "CD Player");
}

TEST(CdFailures, EjectOnAWaveIsNotAvailable)
{
    TempDir dir;
    const QString wav = dir.path("tone.wav");
    writeWav(wav, {}, sineTone(44100, {440, 440}, 1.0, 0.3));
    DialogAnswers answers(wav);
    MessageCapture messages;
    cdplayer w;
    messages.messages.clear();
    w.cmdDeviceWave->click();
    ASSERT_TRUE(messages.messages.empty());
    Bool16 cancel = False16;
    // The Eject handler is called directly, with a cancel flag as the control would pass.
    w.mmControl1_EjectClick(cancel);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Action not available for this device.");
    // The wave file stays chosen and stopped after the refused eject.
    EXPECT_EQ(w.state.IsWave, True16);
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Stopped);
}

}  // namespace
