// SPDX-License-Identifier: GPL-3.0-or-later
// Play and Eject failing through the window: one failure shows one message, and no failure
// leaves a device behind that can neither play nor close.

#include "window/cdplayer.h"

#include "platform/media/cd/cd_audio.h"
#include "platform/runtime/numbered_error.h"
#include "support/cd_image.h"
#include "support/messages.h"
#include "support/monitor_recorder.h"
#include "support/private_sound_server.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <thread>

namespace {

using namespace platform;
using namespace testsupport;
using namespace std::chrono_literals;
using Button = MediaControl::Button;

bool idle(const cdplayer& w)
{
    return w.cmdDeviceCDPlayer->isEnabled() && w.cmdDeviceWave->isEnabled() && w.cmdDeviceMidi->isEnabled() &&
           w.lblDevice->text().isEmpty() && w.txtTimeRun->isHidden() && w.MMControl1->Mode() == MciMode::NotOpen &&
           w.MMControl1->UpdateInterval() == 0 && !w.state.IsCD;
}

// A drive stand-in: a disc image in a drive whose tray is stuck. A physical tray cannot exist on the
// test machine; everything else is the image's.
class StuckTrayDrive final : public CdMedium {
public:
    explicit StuckTrayDrive(std::unique_ptr<CdMedium> disc) : disc_(std::move(disc)) {}
    const CdToc& toc() const override { return disc_->toc(); }
    CdReadResult readAudio(std::int32_t first, int sectors, std::int16_t* out, const std::atomic<bool>& stop) override
    {
        return disc_->readAudio(first, sectors, out, stop);
    }
    void openTray() override { throw NumberedError(err::NotAvailable, "The drive's tray did not open."); }

private:
    std::unique_ptr<CdMedium> disc_;
};

// Puts a drive stand-in in the place of the CD device's disc for as long as it lives.
class ScopedCdMedium {
public:
    explicit ScopedCdMedium(CdMediumOpener opener) { setCdMediumOpener(std::move(opener)); }
    ~ScopedCdMedium() { setCdMediumOpener({}); }
    ScopedCdMedium(const ScopedCdMedium&) = delete;
    ScopedCdMedium& operator=(const ScopedCdMedium&) = delete;
};

class EjectAndPlayFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running"; }

    TempDir dir;
    MessageCapture messages;
};

TEST_F(EjectAndPlayFaults, PlayOnADataTrackShowsOneMessage)
{
    const CdImage image = writeCdImage(dir.root(), "mixed", {{0, 588 * 100, false}, {440.0, 588 * 75}});
    ScopedEnv source("CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue));
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    ASSERT_EQ(w.cboTrack->count(), 2);

    w.MMControl1->button(Button::Play)->click();
    QTest::qWait(100);  // a second message would come from the control's own action, at once
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains("30274")) << messages.messages[0].text.toStdString();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Stopped);

    // The audio track after it still plays.
    messages.messages.clear();
    w.cboTrack->setCurrentIndex(1);
    emit w.cboTrack->activated(1);
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    EXPECT_TRUE(messages.messages.empty());
    w.cmdStop->click();
}

TEST_F(EjectAndPlayFaults, AFailedEjectShowsOneMessageAndLeavesThePanelIdle)
{
    const CdImage image = writeCdImage(dir.root(), "disc", threeToneTracks());
    bool trayStuck = true;
    ScopedCdMedium drive([&]() -> std::unique_ptr<CdMedium> {
        if (trayStuck) return std::make_unique<StuckTrayDrive>(openCdImage(image.cue));
        return openCdImage(image.cue);
    });
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    w.MMControl1->button(Button::Play)->click();
    ASSERT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    ASSERT_TRUE(w.MMControl1->button(Button::Eject)->isEnabled());

    w.MMControl1->button(Button::Eject)->click();
    QTest::qWait(100);
    ASSERT_EQ(messages.messages.size(), 1u) << messages.messages.back().text.toStdString();
    EXPECT_EQ(messages.messages[0].text, "Action not available for this device.");
    EXPECT_TRUE(idle(w));

    // A disc can be chosen again at once, and plays.
    trayStuck = false;
    messages.messages.clear();
    w.cmdDeviceCDPlayer->click();
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    MonitorRecorder recorder;
    const std::int64_t before = recorder.frames();
    w.MMControl1->button(Button::Play)->click();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    ASSERT_TRUE(recorder.waitForFrames(before + MonitorRecorder::Rate / 2, 5s));
    EXPECT_GE(firstSoundFrame(recorder.stop(), 2, 300, before), 0) << "the disc was not heard";
    w.cmdStop->click();
}

// The server goes away while a disc plays, and the news of it is still on its way to the window
// when Eject is pressed: the tray's wait delivers it. It must not close the device under its eject.
// (The ASan build catches a device freed too early.)
TEST_F(EjectAndPlayFaults, TheServerLostDuringAnEjectDoesNotCloseTheDeviceUnderIt)
{
    const CdImage image = writeCdImage(dir.root(), "disc", threeToneTracks());
    PrivateSoundServer server;
    ScopedEnv address("PULSE_SERVER", server.address());
    ScopedEnv source("CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue));
    cdplayer w;
    w.cmdDeviceCDPlayer->click();
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    w.MMControl1->button(Button::Play)->click();
    ASSERT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    QTest::qWait(300);

    // No events run on this thread from the kill to the click: the device's news of the loss waits.
    server.kill();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (w.MMControl1->Mode() == MciMode::Playing && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(w.MMControl1->Mode(), MciMode::Playing) << "the device never heard of the loss";
    std::this_thread::sleep_for(50ms);  // from taking the loss to posting it is a few instructions

    w.MMControl1->button(Button::Eject)->click();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
    QTest::qWait(100);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    w.cmdStop->click();
    EXPECT_TRUE(idle(w));

    // With the server back, the disc loads and plays again.
    server.start();
    w.cmdDeviceCDPlayer->click();
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    w.MMControl1->button(Button::Play)->click();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    w.cmdStop->click();
}

}  // namespace
