// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/cdplayer.h"

#include "platform/sound/wave_out.h"
#include "support/dialog_answers.h"
#include "support/messages.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using namespace platform;
using testsupport::DialogAnswers;

class FilePlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::soundServerAvailable()) << "the test sound server is not running";
        // 83.4 s at a low rate keeps the file small.
        longWav = dir.path("long.wav");
        // At 8000 Hz mono the 83.4 s tone stays small, and 83.4 s is chosen so the length readout
        // must come out as 01:23, since FormatTime turns 83400 ms into 83 whole seconds.
        testsupport::writeWav(longWav, {8000, 1, SF_FORMAT_PCM_16}, testsupport::sineTone(8000, {440}, 83.4, 0.3));
    }

    // The window's resting state with nothing open: the wave button usable, no device label, both
    // time readouts hidden and the media control not open. The failure tests compare against it to
    // show that nothing is left half open.
    bool idle(const cdplayer& w) const
    {
        return w.cmdDeviceWave->isEnabled() && w.lblDevice->text().isEmpty() && w.txtTimeRun->isHidden() &&
               w.lblDuration->isHidden() && w.MMControl1->Mode() == MciMode::NotOpen;
    }

    testsupport::TempDir dir;
    testsupport::MessageCapture messages;
    QString longWav;
};

// The dialog must be asked exactly once, with the wave title and filter, the first filter selected
// and CancelError set; the cancel case below checks what a cancel then leaves behind.
TEST_F(FilePlayback, OpeningAWaveShowsItsLengthAndAskedForAWave)
{
    DialogAnswers answers(longWav);
    cdplayer w;
    w.cmdDeviceWave->click();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].DialogTitle, "WaveAudio");
    EXPECT_EQ(answers.asked[0].Filter, "(*.wav)|*.wav");
    EXPECT_EQ(answers.asked[0].FilterIndex, 1);
    EXPECT_TRUE(answers.asked[0].CancelError);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(w.lblDurationValue->text(), "01:23");
    // The running time is padded with four leading spaces, while the duration label is not padded.
    EXPECT_EQ(w.txtTimeRun->text(), "    00:00");
    EXPECT_FALSE(w.txtTimeRun->isHidden());
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Stopped);
    // After an open the interval is 1000 ms while stopped; the next test shows Play raising the
    // rate to 50 ms and Pause dropping it to 0.
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 1000);
    EXPECT_EQ(w.state.IsWave, True16);
    EXPECT_EQ(w.lblDevice->text(), "WAVEAUDIO");  // the open upper-cases the device label
    EXPECT_EQ(w.MMControl1->DeviceType(), "WaveAudio");
    EXPECT_FALSE(w.cmdDeviceCDPlayer->isEnabled());
    EXPECT_TRUE(w.cboTrack->isHidden());
    EXPECT_TRUE(w.prgVolume->isHidden());
}

TEST_F(FilePlayback, PlayMovesTheReadOutEvery50Ms)
{
    DialogAnswers answers(longWav);
    cdplayer w;
    w.cmdDeviceWave->click();
    // Setting To and then sending Seek places the start at 3.5 s, so after Play the readout should
    // reach 00:04 well inside the 3 s wait.
    w.MMControl1->setTo(3500);
    w.MMControl1->setCommand("Seek");
    w.MMControl1->button(MediaControl::Button::Play)->click();
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 50);
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.txtTimeRun->text() == "    00:04"; }, 3000))
        << w.txtTimeRun->text().toStdString();
    w.MMControl1->button(MediaControl::Button::Pause)->click();
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 0);
    // Prev on a file goes back to its start.
    w.MMControl1->button(MediaControl::Button::Prev)->click();
    EXPECT_EQ(w.txtTimeRun->text(), "    00:00");
    EXPECT_EQ(w.MMControl1->Position(), 0);
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 1000);
}

// One parameter row ties a device button, given as a pointer to a member of cdplayer, to the
// PlayerState flag it must leave at False16 and to the dialog title and filter it must ask with.
// This lets a single test body cover both Wave and Midi.
struct DeviceButton {
    const char* name;
    QPushButton* cdplayer::*button;
    Bool16 PlayerState::*flag;
    const char* title;
    const char* filter;
};

// The fixture reuses FilePlayback's SetUp, idle() check and message capture, and adds the device
// row as its parameter.
class FileOpenFailure : public FilePlayback, public ::testing::WithParamInterface<DeviceButton> {};

TEST_P(FileOpenFailure, CancellingLeavesTheWindowIdleAndQuiet)
{
    // An answer of nullopt stands for the user cancelling the dialog.
    DialogAnswers answers(std::nullopt);
    cdplayer w;
    (w.*GetParam().button)->click();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].DialogTitle, GetParam().title);
    EXPECT_EQ(answers.asked[0].Filter, GetParam().filter);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(idle(w));
    EXPECT_EQ(w.state.*GetParam().flag, False16);  // so the window's Stop does nothing now
    w.cmdStop->click();
    EXPECT_TRUE(idle(w));
}

// A plain text file is offered as the media file; the open must reject it with exactly one
// exclamation box, the same text that error 30275 maps to.
TEST_P(FileOpenFailure, ABadFileSaysSoAndLeavesTheWindowIdle)
{
    const QString bad = dir.path("bad.file");
    QFile text(bad);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a media file\n");
    text.close();
    DialogAnswers answers(bad);
    cdplayer w;
    (w.*GetParam().button)->click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Invalid filename.");
    EXPECT_EQ(messages.messages[0].style, MsgBoxStyle::Exclamation);
    EXPECT_TRUE(idle(w));
    EXPECT_EQ(w.state.*GetParam().flag, False16);
}

INSTANTIATE_TEST_SUITE_P(Devices, FileOpenFailure,
                         ::testing::Values(DeviceButton{"Wave", &cdplayer::cmdDeviceWave, &PlayerState::IsWave,
                                                        "WaveAudio", "(*.wav)|*.wav"},
                                           DeviceButton{"Midi", &cdplayer::cmdDeviceMidi, &PlayerState::IsMidi,
                                                        "Sequencer", "(*.mid)|*.mid"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilePlayback, WithNoServerTheDriverCannotLoad)
{
    DialogAnswers answers(longWav);
    testsupport::NoSoundServer noServer;
    cdplayer w;
    // Messages are cleared after the window is built, so that only what the click reports is
    // counted.
    messages.messages.clear();
    w.cmdDeviceWave->click();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Error load media device driver.");
    EXPECT_TRUE(idle(w));
}

TEST_F(FilePlayback, ClosingWhilePlayingClosesTheDeviceFirst)
{
    DialogAnswers answers(longWav);
    cdplayer w;
    w.show();
    w.cmdDeviceWave->click();
    w.MMControl1->button(MediaControl::Button::Play)->click();
    ASSERT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    w.close();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 0);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(FilePlayback, TheDialogStartsInMusicOrHome)
{
    // The check accepts the home folder or any path that ends in "Music" or contains "music" in
    // any case, as long as the path exists.
    const QString start = CommonDialog::startFolder();
    EXPECT_TRUE(QDir(start).exists());
    EXPECT_TRUE(start == QDir::homePath() || start.endsWith("Music") || start.contains("music", Qt::CaseInsensitive));
}

// Stop with a file open ends the program at once; run in a child process,
// which makes its own file and removes it before it goes.
void openPlayAndStop()
{
    // The exit codes mean: 0 when Stop ended the event loop cleanly with the device closed and the
    // window hidden, 3 when Play never started, and 5 for anything else, including the 5 s safety
    // exit.
    int code = 0;
    {
        // The inner block destroys the window and the temporary folder before _Exit, because _Exit
        // runs no destructors.
        QTemporaryDir dir;
        const QString wav = dir.filePath("tone.wav");
        testsupport::writeWav(wav, {}, testsupport::sineTone(44100, {440, 440}, 3.0, 0.3));
        testsupport::MessageCapture quiet;
        DialogAnswers answers(wav);
        cdplayer w;
        w.show();
        w.cmdDeviceWave->click();
        w.MMControl1->button(MediaControl::Button::Play)->click();
        if (w.MMControl1->Mode() != MciMode::Playing) {
            code = 3;
        } else {
            // Stop is clicked 100 ms into play from inside the event loop. If Stop never ends the
            // loop, the second timer exits with 4, exec returns non-zero, and the code becomes 5.
            QTimer::singleShot(100, [&] { w.cmdStop->click(); });
            QTimer::singleShot(5000, [] { QCoreApplication::exit(4); });
            const int rc = QCoreApplication::exec();
            const bool closed = w.MMControl1->Mode() == MciMode::NotOpen && !w.isVisible();
            code = rc == 0 && closed ? 0 : 5;
        }
    }
    // _Exit ends the child at once with the chosen code, skipping atexit handlers and static
    // destructors.
    std::_Exit(code);
}

TEST(FileStop, StopWithAFileOpenEndsTheProgram)
{
    ASSERT_TRUE(testsupport::soundServerAvailable()) << "the test sound server is not running";
    // The threadsafe style re-runs the test binary for the death test instead of forking the
    // current process, which by now has started Qt and sound threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any stderr output, so only the exit code 0 decides the result.
    EXPECT_EXIT(openPlayAndStop(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
