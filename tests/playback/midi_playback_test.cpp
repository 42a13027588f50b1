// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI files through the real window, media control and Sequencer device.
#include "window/cdplayer.h"

#include "support/dialog_answers.h"
#include "support/messages.h"
#include "support/monitor_recorder.h"
#include "support/smf_writer.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace platform;
using namespace testsupport;

class MidiPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running";
        // Two loud notes a second apart, 2500 ms in all, over a soft organ drone that
        // keeps the song from ever falling truly silent (see below).
        SmfTrack t(true);
        t.tempo(0, 500'000)
            .noteOn(0, 0, 60, 100)
            .noteOff(480, 0, 60)
            .noteOn(480, 0, 67, 100)
            .noteOff(480, 0, 67)
            .endOfTrack(960);
        SmfTrack drone;
        drone.programChange(0, 1, 19).noteOn(0, 1, 48, 30).noteOff(2400, 1, 48).endOfTrack();
        song = dir.path("two notes.mid");
        writeBytes(song, smfFile(1, 480, {t, drone}));
    }

    TempDir dir;
    MessageCapture messages;
    QString song;
};

TEST_F(MidiPlayback, OpeningAMidiFileShowsItsLength)
{
    DialogAnswers answers(song);
    cdplayer w;
    w.cmdDeviceMidi->click();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].DialogTitle, "Sequencer");
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(w.lblDevice->text(), "SEQUENCER");
    EXPECT_EQ(w.lblDurationValue->text(), "00:02");
    EXPECT_EQ(w.txtTimeRun->text(), "    00:00");
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Stopped);
    EXPECT_EQ(w.state.IsMidi, True16);
}

TEST_F(MidiPlayback, PlaySoundsTheSongAndItStopsAtTheEnd)
{
    DialogAnswers answers(song);
    cdplayer w;
    w.cmdDeviceMidi->click();
    MonitorRecorder recorder;
    w.MMControl1->button(MediaControl::Button::Play)->click();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.MMControl1->Mode() == MciMode::Stopped; }, 6000));
    EXPECT_EQ(w.MMControl1->Position(), 2500);
    // A loaded machine can make the server slip silence into the stream when it runs dry,
    // which delays all that follows. The drone means that only slipped-in silence is
    // digital zero, so cutting it out gives the song's own timing back. The speaker is below
    // full volume since start-up: the notes peak near 670, the drone under 90.
    const auto heard = onsets(withoutSlippedInSilence(recorder.stop(), 2, 0), 2, 270, MonitorRecorder::Rate / 20);
    ASSERT_EQ(heard.size(), 2u) << ::testing::PrintToString(heard);
    EXPECT_NEAR(double(heard[1] - heard[0]), MonitorRecorder::Rate, MonitorRecorder::Rate / 100.0)
        << "the second note is not a second after the first";
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MidiPlayback, WithNoUsableSoundfontTheDriverCannotLoad)
{
    const QString broken = dir.path("broken.sf2");
    writeBytes(broken, {'n', 'o', 'n', 'e'});
    const QByteArray saved = qgetenv("CDPLAYER_SOUNDFONT");
    qputenv("CDPLAYER_SOUNDFONT", broken.toUtf8());
    {
        DialogAnswers answers(song);
        cdplayer w;
        w.cmdDeviceMidi->click();
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, "Error load media device driver.");
        EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
        EXPECT_TRUE(w.cmdDeviceMidi->isEnabled());
    }
    if (saved.isNull()) qunsetenv("CDPLAYER_SOUNDFONT");
    else qputenv("CDPLAYER_SOUNDFONT", saved);
}

}  // namespace
