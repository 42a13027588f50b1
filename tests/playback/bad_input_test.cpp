// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged and mislabelled files through the window: each is refused with its message, the
// panel goes back to idle, and the next good file of the same kind plays.
// (Disc images that are broken are in cd_playback_test.cpp.)

#include "window/cdplayer.h"

#include "support/dialog_answers.h"
#include "support/messages.h"
#include "support/monitor_recorder.h"
#include "support/smf_writer.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

using namespace platform;
using namespace testsupport;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // Throwing stops the test, so a missing fixture is never taken for a zero-byte case.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read fixture");
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write fails too: a partly written fixture would be damaged in some other way than
    // its name says.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture");
}

void putLittleEndian32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    // Low byte first, over bytes already there: 0x12345678 becomes 78 56 34 12 at at..at+3.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A second of a 440 Hz tone, 16-bit stereo: the good file the damaged ones are made from.
QByteArray goodWav(const QString& scratch)
{
    // Written to scratch and read back, so each damaged file starts from the real bytes of a good
    // one.
    writeWav(scratch, {}, sineTone(44100, {440, 440}, 1.0, 0.3));
    return readAll(scratch);
}

Bytes goodSmf()
{
    SmfTrack t;
    // The note runs from tick 0 to tick 960, so this file's length must read 00:01 just like the
    // one-second WAV.
    t.programChange(0, 0, 0).noteOn(0, 0, 69, 110).noteOff(960, 0, 69).endOfTrack();
    return smfFile(0, 480, {t});
}

// The header states its own track count, whatever chunks follow, so the two can disagree.
Bytes smfWithTrack(int tracks, const Bytes& trackChunk) { return concat({smfHeader(1, tracks, 96), trackChunk}); }

enum class Kind { Wave, Midi };

// One damaged-file case: its test name, the device button that opens it, and the writer that makes
// it.
struct BadFile {
    const char* name;
    Kind kind;
    // Writes the damaged file at `path`; `scratch` is a free path for a good file to start from.
    std::function<void(const QString& path, const QString& scratch)> write;

    // Lets gtest print the case by name instead of by its bytes.
    friend void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }
};

const BadFile badFiles[] = {
    {"TruncatedWav", Kind::Wave,
     [](const QString& path, const QString& scratch) { writeAll(path, goodWav(scratch).left(44 + 20000)); }},
    {"WavCutInsideItsHeader", Kind::Wave,
     [](const QString& path, const QString& scratch) { writeAll(path, goodWav(scratch).left(30)); }},
    {"WavDataChunkClaimsMoreThanTheFileHolds", Kind::Wave,
     [](const QString& path, const QString& scratch) {
         QByteArray bytes = goodWav(scratch);
         // The first "data" in the bytes is taken as the chunk's id; its size field follows it.
         const qsizetype data = bytes.indexOf("data");
         // The file holds size − data − 8 bytes of samples; the field now claims 4000 more than
         // that.
         putLittleEndian32(bytes, data + 4, static_cast<std::uint32_t>(bytes.size() - data - 8 + 4000));
         writeAll(path, bytes);
     }},
    {"ZeroByteFile", Kind::Wave, [](const QString& path, const QString&) { writeAll(path, {}); }},
    {"TextFileNamedWav", Kind::Wave,
     [](const QString& path, const QString&) { writeAll(path, "Not a sound file, whatever its name says.\n"); }},
    {"WavOfZeroFrames", Kind::Wave, [](const QString& path, const QString&) { writeWav(path, {}, {}); }},
    {"WavHeaderClaimsFourGigabytes", Kind::Wave,
     [](const QString& path, const QString& scratch) {
         QByteArray bytes = goodWav(scratch);
         // The RIFF size at offset 4 and the data size both claim nearly 4 GiB, in a file of about
         // 176 KB; 0xFFFFFFC0 is a whole number of 4-byte frames.
         putLittleEndian32(bytes, 4, 0xFFFFFFF0u);
         putLittleEndian32(bytes, bytes.indexOf("data") + 4, 0xFFFFFFC0u);
         writeAll(path, bytes);
     }},
    {"MidiTrackRunsPastTheEnd", Kind::Midi,
     [](const QString& path, const QString&) {
         SmfTrack t;
         t.noteOn(0, 0, 60, 100).noteOff(96, 0, 60).endOfTrack();
         Bytes track = chunk("MTrk", t.bytes());
         // A chunk is a 4-byte id then a big-endian 32-bit length, so byte 7 is the length's low
         // byte; the track is only a few bytes long, so adding 40 carries into no other byte.
         track[7] = static_cast<std::uint8_t>(track[7] + 40);  // the length now runs 40 bytes past the end
         writeBytes(path, smfWithTrack(1, track));
     }},
    {"MidiClaims65535Tracks", Kind::Midi,
     [](const QString& path, const QString&) {
         SmfTrack t;
         t.noteOn(0, 0, 60, 100).noteOff(96, 0, 60).endOfTrack();
         // The header claims 65535 tracks and one track chunk follows.
         writeBytes(path, smfWithTrack(65535, chunk("MTrk", t.bytes())));
     }},
    {"MidiWithTempoZero", Kind::Midi,
     [](const QString& path, const QString&) {
         SmfTrack t;
         // A tempo of zero gives no time per beat, so no playing time can be derived from this
         // file.
         t.tempo(0, 0).noteOn(0, 0, 60, 100).noteOff(96, 0, 60).endOfTrack();
         writeBytes(path, smfFile(0, 96, {t}));
     }},
};

class BadInput : public ::testing::TestWithParam<BadFile> {
protected:
    // Without the test server every case would fail for that reason alone, so each stops here with
    // a clear message.
    void SetUp() override { ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running"; }

    QPushButton* deviceButton(cdplayer& w) const
    {
        // The button that opens this case's kind of file.
        return GetParam().kind == Kind::Wave ? w.cmdDeviceWave : w.cmdDeviceMidi;
    }

    static bool idle(const cdplayer& w)
    {
        // Idle: every device button enabled, no device named, the read-outs hidden and the control
        // closed.
        return w.cmdDeviceWave->isEnabled() && w.cmdDeviceMidi->isEnabled() && w.cmdDeviceCDPlayer->isEnabled() &&
               w.lblDevice->text().isEmpty() && w.txtTimeRun->isHidden() && w.lblDuration->isHidden() &&
               w.MMControl1->Mode() == MciMode::NotOpen;
    }

    TempDir dir;
    MessageCapture messages;
};

TEST_P(BadInput, IsRefusedAndTheNextGoodFilePlays)
{
    const bool wave = GetParam().kind == Kind::Wave;
    const QString bad = dir.path(wave ? "bad.wav" : "bad.mid");
    // The damaged file is written before the window exists; scratch is only the good file it
    // starts from.
    GetParam().write(bad, dir.path("scratch.wav"));
    const QString good = dir.path(wave ? "good.wav" : "good.mid");
    if (wave) writeWav(good, {}, sineTone(44100, {440, 440}, 1.0, 0.3));
    else writeBytes(good, goodSmf());

    cdplayer w;
    // Drops anything the window showed while being built, so the count below covers only the bad
    // file.
    messages.messages.clear();
    {
        // Scoped so that the bad path answers only the first click; the second dialog gets the
        // good file.
        DialogAnswers answers(bad);
        deviceButton(w)->click();
    }
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Invalid filename.");
    EXPECT_EQ(messages.messages[0].style, MsgBoxStyle::Exclamation);
    EXPECT_TRUE(idle(w));
    // No read-out timer is left running after the refusal.
    EXPECT_EQ(w.MMControl1->UpdateInterval(), 0);

    DialogAnswers answers(good);
    deviceButton(w)->click();
    // Still the single message from the bad file: the good one adds none.
    EXPECT_EQ(messages.messages.size(), 1u);
    ASSERT_EQ(w.MMControl1->Mode(), MciMode::Stopped);
    // Both good files last one second.
    EXPECT_EQ(w.lblDurationValue->text(), "00:01");
    MonitorRecorder recorder;
    // Frames are counted from before Play, so sound recorded earlier does not count.
    const std::int64_t before = recorder.frames();
    w.MMControl1->button(MediaControl::Button::Play)->click();
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::Playing);
    // 44100 frames is one second at 44.1 kHz.
    ASSERT_TRUE(recorder.waitForFrames(before + 44100, std::chrono::seconds(5)));
    const std::vector<std::int16_t> heard = recorder.stop();
    // A negative frame means no sound was found after the mark taken before Play.
    EXPECT_GE(firstSoundFrame(heard, 2, 300, before), 0) << "the good file was not heard";
    w.close();
    // Closing the window closes the device.
    EXPECT_EQ(w.MMControl1->Mode(), MciMode::NotOpen);
}

// Each instance is named after its table entry.
INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(badFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
