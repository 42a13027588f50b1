// SPDX-License-Identifier: GPL-3.0-or-later
// What the window survives while playing: the sound server going away and coming back,
// the file deleted or cut short under it, and a burst of random clicks on the transport.
// (A disc image removed while playing is in cd_playback_test.cpp.)

#include "window/cdplayer.h"

#include "support/cd_image.h"
#include "support/dialog_answers.h"
#include "support/messages.h"
#include "support/monitor_recorder.h"
#include "support/private_sound_server.h"
#include "support/smf_writer.h"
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

#include <algorithm>
#include <chrono>
#include <random>

namespace {

using namespace platform;
using namespace testsupport;
using namespace std::chrono_literals;
using Button = MediaControl::Button;

enum class Source { Wave, Midi, Disc };

struct SourceCase {
    const char* name;
    Source source;

    friend void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }
};

// A few seconds of sound of each kind, and the window opening it as a user would.
class Media {
public:
    explicit Media(const TempDir& dir)
        : wav_(dir.path("tone.wav")), mid_(dir.path("song.mid")),
          disc_(writeCdImage(dir.root(), "disc", threeToneTracks()))
    {
        writeWav(wav_, {}, sineTone(44100, {440, 440}, 3.0, 0.3));
        SmfTrack song;
        song.programChange(0, 0, 0).noteOn(0, 0, 69, 110).noteOff(2880, 0, 69).endOfTrack();
        writeBytes(mid_, smfFile(0, 480, {song}));
    }

    QString wav() const { return wav_; }
    QString mid() const { return mid_; }

    void open(cdplayer& w, Source source) const
    {
        if (source == Source::Disc) {
            ScopedEnv image("CDPLAYER_CD_DEVICE", QFile::encodeName(disc_.cue));
            w.cmdDeviceCDPlayer->click();
            return;
        }
        DialogAnswers answers(source == Source::Wave ? wav_ : mid_);
        (source == Source::Wave ? w.cmdDeviceWave : w.cmdDeviceMidi)->click();
    }

private:
    QString wav_;
    QString mid_;
    CdImage disc_;
};

bool idle(const cdplayer& w)
{
    return w.cmdDeviceWave->isEnabled() && w.cmdDeviceMidi->isEnabled() && w.cmdDeviceCDPlayer->isEnabled() &&
           w.lblDevice->text().isEmpty() && w.txtTimeRun->isHidden() && w.MMControl1->Mode() == MciMode::NotOpen &&
           w.MMControl1->UpdateInterval() == 0;
}

// Plays what is open and says whether it is heard on `sink` within a second.
bool playsAndIsHeard(cdplayer& w, const QString& sink)
{
    MonitorRecorder recorder(sink);
    const std::int64_t before = recorder.frames();
    w.MMControl1->button(Button::Play)->click();
    if (w.MMControl1->Mode() != MciMode::Playing) return false;
    if (!recorder.waitForFrames(before + MonitorRecorder::Rate, 5s)) return false;
    return firstSoundFrame(recorder.stop(), 2, 300, before) >= 0;
}

// The event loop still runs: a timer posted now fires.
bool responsive()
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    return QTest::qWaitFor([&] { return fired; }, 1000);
}

class ServerLoss : public ::testing::TestWithParam<SourceCase> {
protected:
    TempDir dir;
    Media media{dir};
    MessageCapture messages;
};

TEST_P(ServerLoss, AKilledServerIsReportedWithinASecondAndPlayingWorksOnceItIsBack)
{
    PrivateSoundServer server;
    ScopedEnv address("PULSE_SERVER", server.address());
    cdplayer w;
    w.show();
    media.open(w, GetParam().source);
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    w.MMControl1->button(Button::Play)->click();
    ASSERT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    QTest::qWait(300);

    const auto killed = std::chrono::steady_clock::now();
    server.kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.messages.empty(); }, 1000)) << "nothing said within 1 s";
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 1s);
    EXPECT_EQ(messages.messages[0].text, "Invalid device id.");
    EXPECT_TRUE(idle(w));
    EXPECT_TRUE(responsive());
    QTest::qWait(300);
    EXPECT_EQ(messages.messages.size(), 1u) << "more than one message for one loss";

    server.start();
    messages.messages.clear();
    media.open(w, GetParam().source);
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
    EXPECT_TRUE(playsAndIsHeard(w, server.sinkName()));
    w.close();
}

INSTANTIATE_TEST_SUITE_P(Sources, ServerLoss,
                         ::testing::Values(SourceCase{"Wave", Source::Wave}, SourceCase{"Midi", Source::Midi},
                                           SourceCase{"Disc", Source::Disc}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FileFault {
    const char* name;
    Source source;  // Wave or Midi
    bool truncate;  // else delete

    friend void PrintTo(const FileFault& f, std::ostream* os) { *os << f.name; }
};

class FileGoneWhilePlaying : public ::testing::TestWithParam<FileFault> {
protected:
    void SetUp() override { ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running"; }

    TempDir dir;
    Media media{dir};
    MessageCapture messages;
};

// The file stays open while it plays: deleting it changes nothing until it is closed, and a WAV
// cut short ends where its bytes end. Either way playback comes to a quiet stop, with no message.
TEST_P(FileGoneWhilePlaying, PlaysToAQuietStop)
{
    const QString path = GetParam().source == Source::Wave ? media.wav() : media.mid();
    cdplayer w;
    w.show();
    media.open(w, GetParam().source);
    w.MMControl1->button(Button::Play)->click();
    ASSERT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    QTest::qWait(500);
    if (GetParam().truncate) ASSERT_TRUE(QFile::resize(path, 100));
    else ASSERT_TRUE(QFile::remove(path));

    EXPECT_TRUE(QTest::qWaitFor([&] { return w.MMControl1->Mode() == MciMode::Stopped; }, 6000));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(responsive());
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.waitForFrames(recorder.frames() + MonitorRecorder::Rate / 2, 5s));
    EXPECT_EQ(firstSoundFrame(recorder.stop(), 2), -1) << "sound goes on after the stop";

    // Rewinding and playing again is harmless.
    w.MMControl1->button(Button::Prev)->click();
    w.MMControl1->button(Button::Play)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.MMControl1->Mode() == MciMode::Stopped; }, 6000));
    w.close();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
}

INSTANTIATE_TEST_SUITE_P(Files, FileGoneWhilePlaying,
                         ::testing::Values(FileFault{"WaveDeleted", Source::Wave, false},
                                           FileFault{"WaveTruncated", Source::Wave, true},
                                           FileFault{"MidiDeleted", Source::Midi, false},
                                           FileFault{"MidiTruncated", Source::Midi, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// 100 clicks on Play, Pause, Stop, Prev and Next in a random order, on a disc (Stop on a file
// ends the program). After each click the panel agrees with the device; a Stop is followed by
// loading the disc again, as a user would. At the end Stop leaves silence.
TEST(ClickBurst, KeepsThePanelConsistentAndEndsInSilence)
{
    ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running";
    TempDir dir;
    const Media media(dir);
    MessageCapture messages;
    cdplayer w;
    w.show();
    media.open(w, Source::Disc);
    ASSERT_EQ(w.cboTrack->count(), 3);

    const Button buttons[] = {Button::Play, Button::Pause, Button::Stop, Button::Prev, Button::Next};
    std::mt19937 random(20261213);
    for (int i = 0; i < 100; ++i) {
        const Button button = buttons[random() % std::size(buttons)];
        SCOPED_TRACE("click " + std::to_string(i) + ": " + MediaControl::buttonName(button).toStdString());
        if (!w.MMControl1->isOpen()) media.open(w, Source::Disc);
        w.MMControl1->button(button)->click();
        QTest::qWait(static_cast<int>(random() % 40));

        if (w.MMControl1->isOpen()) {
            ASSERT_FALSE(w.cmdDeviceCDPlayer->isEnabled());
            ASSERT_EQ(w.cboTrack->count(), 3);
            ASSERT_GE(w.MMControl1->Track(), 1);
            ASSERT_LE(w.MMControl1->Track(), 3);
            if (w.MMControl1->Mode() == MciMode::Playing) ASSERT_EQ(w.MMControl1->UpdateInterval(), 1000);
        } else {
            ASSERT_TRUE(idle(w));
            ASSERT_EQ(w.cboTrack->count(), 0);
        }
    }
    EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();

    w.cmdStop->click();
    EXPECT_TRUE(idle(w));
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.waitForFrames(recorder.frames() + MonitorRecorder::Rate / 2, 5s));
    EXPECT_EQ(firstSoundFrame(recorder.stop(), 2), -1) << "sound goes on after Stop";
}

}  // namespace
