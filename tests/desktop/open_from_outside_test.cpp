// SPDX-License-Identifier: GPL-3.0-or-later
// Files handed over from outside the window: which device each one gets, and drops on the window.
#include "desktop/drop_target.h"
#include "desktop/open_request.h"
#include "desktop/outside_open.h"
#include "window/cdplayer.h"

#include "support/cd_image.h"
#include "support/messages.h"
#include "support/monitor_recorder.h"
#include "support/smf_writer.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

using desktop::OpenRequest;
using Device = OpenRequest::Device;
using platform::MciMode;
using Button = platform::MediaControl::Button;

// ASSERT_TRUE in a void helper returns only from this helper, so the SetUp that calls it carries
// on.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class OpenRequests : public ::testing::Test {
protected:
    // riff.wav uses the explicit length 16 because the four zero bytes of the RIFF size field
    // would otherwise end the string. The four fields of 4 bytes each make 16.
    void SetUp() override
    {
        // The names say the opposite of what the files hold: the content decides.
        testsupport::writeWav(dir.path("wave named.mid"), {}, testsupport::sineTone(44100, {440, 440}, 0.1, 0.3));
        testsupport::writeBytes(dir.path("midi.wav"), testsupport::smfFile(0, 480, {}));
        // This text file starts with the four letters RIFF, yet it is expected to get no device.
        writeText(dir.path("notes.txt"), "RIFF, but only in words\n");
        writeText(dir.path("riff.wav"), QByteArray("RIFF\0\0\0\0AVI LIST", 16));
        image = testsupport::writeCdImage(dir.root(), "disc", testsupport::threeToneTracks());
    }
    testsupport::TempDir dir;
    testsupport::CdImage image;
};

TEST_F(OpenRequests, TheDeviceComesFromWhatTheFileHolds)
{
    struct Case {
        QString argument;
        Device device;
        QString path;
    };
    const QString root = dir.root();
    const QString wave = dir.path("wave named.mid");
    const Case cases[] = {
        {wave, Device::Wave, wave},
        {dir.path("midi.wav"), Device::Midi, dir.path("midi.wav")},
        {dir.path("notes.txt"), Device::None, dir.path("notes.txt")},
        {dir.path("riff.wav"), Device::None, dir.path("riff.wav")},
        {dir.path("missing.wav"), Device::None, dir.path("missing.wav")},
        {root, Device::None, root},
        {image.cue, Device::Cd, image.cue},
        {QUrl::fromLocalFile(wave).toString(QUrl::FullyEncoded), Device::Wave, wave},
        {"cdda://sr0", Device::Cd, "/dev/sr0"},
        {"cdda:///dev/sr1", Device::Cd, "/dev/sr1"},
        {"http://example.org/tone.wav", Device::None, "http://example.org/tone.wav"},
    };
    for (const Case& c : cases) {
        const OpenRequest request = desktop::openRequestFor(c.argument);
        // The argument is streamed into each failure, so a failing row of the table names itself.
        EXPECT_EQ(request.device, c.device) << c.argument.toStdString();
        EXPECT_EQ(request.path, c.path) << c.argument.toStdString();
    }
    // A relative name is taken from the current folder.
    const QString here = QDir::currentPath();
    // The current folder is changed only for this one call and restored before the checks, so
    // later tests see the folder they started with.
    QDir::setCurrent(root);
    const OpenRequest relative = desktop::openRequestFor(QString("wave named.mid"));
    QDir::setCurrent(here);
    EXPECT_EQ(relative.device, Device::Wave);
    EXPECT_EQ(relative.path, wave);
}

class Dropping : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops each Dropping test at once if the sound server is absent, rather than letting
        // playback checks fail one by one.
        ASSERT_TRUE(testsupport::soundServerAvailable()) << "the test sound server is not running";
        wav = dir.path("tone.wav");
        // Five seconds of 660 Hz, which is why the length read-out is expected to say 00:05.
        testsupport::writeWav(wav, {}, testsupport::sineTone(44100, {660, 660}, 5.0, 0.3));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Drags `file` over the window and drops it there; returns whether the window took the drag.
    bool dragAndDrop(const QString& file)
    {
        // Sends enter, move and drop, all at the window's centre with the same data. The drag
        // counts as taken only if enter is accepted with an action other than Ignore, and move and
        // drop must then agree with enter.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at = window.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        const bool taken = enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        EXPECT_EQ(move.isAccepted(), taken);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        EXPECT_EQ(drop.isAccepted(), taken);
        // Waits 100 ms so the open, which the event loop runs after the drop, has happened before
        // the caller checks.
        QTest::qWait(100);  // the open runs from the event loop once the drop is over
        return taken;
    }

    testsupport::TempDir dir;
    testsupport::MessageCapture messages;
    QString wav;
    cdplayer window;
    // Members are built in declaration order, so window already exists when DropTarget is given
    // it.
    desktop::DropTarget* target = new desktop::DropTarget(window);
};

TEST_F(Dropping, AFileDroppedOnTheIdleWindowPlays)
{
    // The recorder starts before the drop so it catches the first sound the player makes.
    testsupport::MonitorRecorder recorder;
    ASSERT_TRUE(dragAndDrop(wav));
    EXPECT_EQ(window.lblDevice->text(), "WAVEAUDIO");
    EXPECT_EQ(window.MMControl1->FileName(), wav);
    EXPECT_EQ(window.lblDurationValue->text(), "00:05");
    EXPECT_EQ(window.MMControl1->Mode(), MciMode::Playing);
    // 600 ms gives the sink time to receive more than the 0.2 s of sound analysed below.
    QTest::qWait(600);
    const std::vector<std::int16_t> heard = recorder.stop();
    // Finds the first frame with sound in the two-channel recording. From there, 8820 frames of
    // channel 0, which is 0.2 s at 44100 Hz, must peak within 2 Hz of 660.
    const std::int64_t start = testsupport::firstSoundFrame(heard, 2);
    ASSERT_GE(start, 0) << "nothing reached the sink";
    EXPECT_NEAR(testsupport::dominantFrequency(testsupport::channelOf(heard, 2, 0, start, 8820), 44100, 200, 2000),
                660.0, 2.0);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Dropping, WhileADeviceIsActiveADropIsRefused)
{
    ASSERT_TRUE(dragAndDrop(wav));
    ASSERT_EQ(window.MMControl1->Mode(), MciMode::Playing);
    const QString other = dir.path("other.wav");
    testsupport::writeWav(other, {}, testsupport::sineTone(44100, {440, 440}, 1.0, 0.3));
    // While the first file plays, the second drag must be refused outright. The loaded file and
    // the playing mode stay as they were, and no message appears.
    EXPECT_FALSE(dragAndDrop(other));
    EXPECT_EQ(window.MMControl1->FileName(), wav);
    EXPECT_EQ(window.MMControl1->Mode(), MciMode::Playing);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Dropping, AFileOfNoKnownKindSaysSoAndLeavesThePanelIdle)
{
    const QString text = dir.path("notes.wav");
    writeText(text, "not a wave\n");
    // The drag of a .wav-named text file is still taken, so taking the drag does not depend on the
    // content. The open that follows reports "Invalid filename." once and leaves the device closed
    // and its label empty.
    ASSERT_TRUE(dragAndDrop(text));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Invalid filename.");
    EXPECT_TRUE(desktop::panelIdle(window));
    EXPECT_FALSE(window.MMControl1->isOpen());
    EXPECT_EQ(window.lblDevice->text(), "");
}

}  // namespace
