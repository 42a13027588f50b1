// SPDX-License-Identifier: GPL-3.0-or-later
// The Sequencer device against the test sound server: what it plays is
// recorded from the sink's monitor and measured.
#include "platform/media/device_factory.h"
#include "platform/runtime/numbered_error.h"
#include "support/device_events.h"
#include "support/error_of.h"
#include "support/monitor_recorder.h"
#include "support/smf_writer.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/test_soundfont.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace platform;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

constexpr int Rate = MonitorRecorder::Rate;
constexpr int Loud = 500;  // about -36 dBFS: well inside a note's attack, far above its tail after 50 ms
constexpr std::int64_t TenMs = Rate / 100;

double hzOfKey(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

std::int64_t msToFrames(std::int64_t ms) { return ms * Rate / 1000; }

class SequencerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running";
        setDefaultSinkVolume(65536);  // the monitor hears the song as played, whatever ran before
    }

    QString writeSong(const Bytes& bytes)
    {
        const QString path = dir_.path(QString("song%1.mid").arg(++files_));
        writeBytes(path, bytes);
        return path;
    }

    std::unique_ptr<MciDevice> open(const Bytes& bytes)
    {
        return openMciDevice("Sequencer", writeSong(bytes), events_.notifier());
    }

    // Plays to the end while the monitor records; returns the recording.
    std::vector<std::int16_t> recordToTheEnd(MciDevice& device, MonitorRecorder& recorder)
    {
        const std::int64_t before = recorder.frames();
        device.play();
        EXPECT_TRUE(events_.waitFor(DeviceEvent::Ended, std::chrono::milliseconds(device.lengthMs()) + 5s));
        recorder.waitForFrames(before + msToFrames(device.lengthMs() + 300), 3s);
        return recorder.stop();
    }

    TempDir dir_;
    int files_ = 0;
    DeviceEvents events_;
};

// Staccato notes on middle C: 120 bpm for two beats, then 160 bpm.
const std::vector<std::int64_t> staccatoMs = {0, 500, 1000, 1375, 1750};

Bytes staccatoSong()
{
    SmfTrack tempo;
    tempo.tempo(0, 500'000).tempo(960, 375'000).endOfTrack(1440);
    SmfTrack notes(true);
    notes.programChange(0, 0, 0);
    std::uint32_t at = 0;
    for (std::uint32_t tick : {0u, 480u, 960u, 1440u, 1920u}) {
        notes.noteOn(tick - at, 0, 60, 110).noteOff(60, 0, 60);
        at = tick + 60;
    }
    notes.endOfTrack(240);
    return smfFile(1, 480, {tempo, notes});
}

// Four legato notes of 400 ms each, each a different pitch.
const int legatoKeys[] = {48, 55, 64, 72};

Bytes legatoSong()
{
    SmfTrack t(true);
    t.programChange(0, 0, 0);
    for (int key : legatoKeys) t.noteOn(0, 0, key, 100).noteOff(384, 0, key);
    t.endOfTrack();
    return smfFile(0, 480, {t});
}

// One organ note held for the whole 1500 ms.
Bytes heldOrganSong()
{
    SmfTrack t;
    t.programChange(0, 0, 19).noteOn(0, 0, 69, 100).noteOff(1440, 0, 69).endOfTrack();
    return smfFile(0, 480, {t});
}

// Frames with any sound in them.
std::int64_t soundingFrames(const std::vector<std::int16_t>& recording)
{
    std::int64_t count = 0;
    for (std::size_t i = 0; i + 1 < recording.size(); i += 2) count += recording[i] != 0 || recording[i + 1] != 0;
    return count;
}

using testsupport::errorOf;

}  // namespace

TEST_F(SequencerTest, OpensAMidiFileStoppedAtItsStartWithItsLength)
{
    auto device = openMciDevice("SEQUENCER", writeSong(staccatoSong()), events_.notifier());
    EXPECT_EQ(device->lengthMs(), 2125);
    EXPECT_EQ(device->positionMs(), 0);
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    EXPECT_EQ(device->tracks(), 1);
    EXPECT_EQ(device->trackLengthMs(1), 2125);
    EXPECT_EQ(errorOf([&] { device->eject(); }), err::NotAvailable);
}

TEST_F(SequencerTest, ASeekReadsBackAsTheSameMillisecond)
{
    auto device = open(staccatoSong());
    const struct {
        std::int64_t to;
        std::int64_t expected;
    } cases[] = {{1, 1}, {999, 999}, {1333, 1333}, {2124, 2124}, {2125, 2125}, {9000, 2125}, {-5, 0}, {0, 0}};
    for (const auto& c : cases) {
        device->seek(c.to);
        EXPECT_EQ(device->positionMs(), c.expected) << c.to;
        EXPECT_EQ(device->mode(), MciMode::Stopped);
    }
}

TEST_F(SequencerTest, PlayingAtTheEndEndsAtOnce)
{
    auto device = open(staccatoSong());
    device->seek(device->lengthMs());
    device->play();
    ASSERT_TRUE(events_.waitFor(DeviceEvent::Ended, 3s));
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    EXPECT_EQ(device->positionMs(), device->lengthMs());
    // Played again from an earlier place, it goes on to the end once more.
    device->seek(1800);
    device->play();
    EXPECT_EQ(device->mode(), MciMode::Playing);
    EXPECT_TRUE(events_.waitFor(DeviceEvent::Ended, 5s, 2));
    EXPECT_EQ(device->mode(), MciMode::Stopped);
}

TEST_F(SequencerTest, RefusesWhatItCannotPlay)
{
    SmfTrack note;
    note.noteOn(0, 0, 60, 100).noteOff(96, 0, 60).endOfTrack();
    const Bytes truncated = [&] {
        Bytes b = smfFile(0, 96, {note});
        b.resize(b.size() - 3);
        return b;
    }();
    EXPECT_EQ(errorOf([&] { openMciDevice("Sequencer", dir_.path("missing.mid"), {}); }), err::InvalidFilename);
    EXPECT_EQ(errorOf([&] { open(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}); }), err::InvalidFilename);
    EXPECT_EQ(errorOf([&] { open(truncated); }), err::InvalidFilename);

    const QByteArray saved = qgetenv("CDPLAYER_SOUNDFONT");
    qputenv("CDPLAYER_SOUNDFONT", writeSong({'n', 'o', 't', ' ', 's', 'f', '2'}).toUtf8());
    const int noSoundfont = errorOf([&] { open(smfFile(0, 96, {note})); });
    if (saved.isNull()) qunsetenv("CDPLAYER_SOUNDFONT");
    else qputenv("CDPLAYER_SOUNDFONT", saved);
    EXPECT_EQ(noSoundfont, err::DriverLoad);
}

TEST_F(SequencerTest, NotesAreHeardAtTheirTimesAndTheSongStopsAtItsEnd)
{
    MonitorRecorder recorder;
    auto device = open(staccatoSong());
    const auto recording = recordToTheEnd(*device, recorder);
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    EXPECT_EQ(device->positionMs(), device->lengthMs());
    EXPECT_EQ(events_.count(DeviceEvent::Ended), 1);

    const auto heard = onsets(recording, 2, Loud, msToFrames(50));
    ASSERT_EQ(heard.size(), staccatoMs.size());
    for (std::size_t i = 1; i < heard.size(); ++i)
        EXPECT_NEAR(double(heard[i] - heard[0]), double(msToFrames(staccatoMs[i])), double(TenMs)) << "note " << i;
}

// A piano note, then half-way through the song a change to a trumpet and its first note:
// the trumpet's samples load as the change is rendered, ahead of the note.
Bytes programChangedHalfWaySong()
{
    SmfTrack t;
    t.programChange(0, 0, 0).noteOn(0, 0, 60, 110).noteOff(120, 0, 60);
    t.programChange(840, 0, 56).noteOn(0, 0, 67, 110).noteOff(120, 0, 67).endOfTrack(240);
    return smfFile(0, 480, {t});
}

class SequencerWithEverySoundfont : public SequencerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SequencerWithEverySoundfont, TheFirstNoteAfterAProgramChangeIsHeardAtItsTime)
{
    if (!QFileInfo(GetParam()).isFile()) GTEST_SKIP() << GetParam() << " is not installed";
    MonitorRecorder recorder;
    auto device = [&] {
        UsingSoundfont chosen(GetParam());
        return open(programChangedHalfWaySong());
    }();
    const auto recording = recordToTheEnd(*device, recorder);
    const auto heard = onsets(recording, 2, Loud, msToFrames(200));
    ASSERT_EQ(heard.size(), 2u) << GetParam();
    EXPECT_NEAR(double(heard[1] - heard[0]), double(msToFrames(1000)), double(TenMs)) << GetParam();
}

// Trumpet notes at 0, 500 and 1000 ms; the song never plays the piano.
Bytes trumpetSong()
{
    SmfTrack t;
    t.programChange(0, 0, 56);
    for (int i = 0; i < 3; ++i) t.noteOn(i == 0 ? 0 : 420, 0, 67, 110).noteOff(60, 0, 67);
    t.endOfTrack(240);
    return smfFile(0, 480, {t});
}

// Play from a stop resets the synthesizer: the song's presets are selected again, from what is
// kept loaded, and every note sounds at its time.
TEST_P(SequencerWithEverySoundfont, AfterAStopPlayFromTheStartSoundsEveryNoteAtItsTime)
{
    if (!QFileInfo(GetParam()).isFile()) GTEST_SKIP() << GetParam() << " is not installed";
    auto device = [&] {
        UsingSoundfont chosen(GetParam());
        return open(trumpetSong());
    }();
    device->play();
    std::this_thread::sleep_for(250ms);
    device->stop();
    device->seek(0);
    MonitorRecorder recorder;
    const auto recording = recordToTheEnd(*device, recorder);
    const auto heard = onsets(recording, 2, Loud, msToFrames(200));
    ASSERT_EQ(heard.size(), 3u) << GetParam();
    EXPECT_NEAR(double(heard[1] - heard[0]), double(msToFrames(500)), double(TenMs)) << GetParam();
    EXPECT_NEAR(double(heard[2] - heard[0]), double(msToFrames(1000)), double(TenMs)) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Installed, SequencerWithEverySoundfont, ::testing::ValuesIn(UserSoundfonts));

TEST_F(SequencerTest, ASeekIntoTheMiddleSoundsTheNotesOfThatPlace)
{
    MonitorRecorder recorder;
    auto device = open(legatoSong());
    ASSERT_EQ(device->lengthMs(), 1600);
    device->seek(1000);  // half-way through the third note
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    EXPECT_EQ(device->positionMs(), 1000);
    const auto recording = recordToTheEnd(*device, recorder);

    const std::int64_t start = firstSoundFrame(recording, 2, Loud);
    ASSERT_GE(start, 0) << "nothing was heard";
    auto levelOf = [&](int key, std::int64_t fromMs, std::int64_t toMs) {
        return 20 * std::log10(
                        toneMagnitude(channelOf(recording, 2, 0, start + msToFrames(fromMs), msToFrames(toMs - fromMs)),
                                      Rate, hzOfKey(key)) +
                        1e-9);
    };
    // The third note at once, the fourth from 200 ms on; the first two never.
    const double third = levelOf(64, 0, 150);
    EXPECT_GT(third, levelOf(48, 0, 150) + 20);
    EXPECT_GT(third, levelOf(55, 0, 150) + 20);
    EXPECT_GT(levelOf(72, 250, 400), levelOf(72, 0, 150) + 20);
    EXPECT_GT(levelOf(72, 250, 400), levelOf(48, 250, 400) + 20);
    // 600 ms of song were left.
    EXPECT_NEAR(double(soundingFrames(recording)), double(msToFrames(600)), double(TenMs));
}

TEST_F(SequencerTest, PauseSilencesAtOnceAndPlayGoesOnWithTheHeldNote)
{
    MonitorRecorder recorder;
    auto device = open(heldOrganSong());
    device->play();
    std::this_thread::sleep_for(400ms);
    device->pause();
    EXPECT_EQ(device->mode(), MciMode::Paused);
    std::this_thread::sleep_for(100ms);  // the sink plays out what it had taken, and the position with it
    const std::int64_t pausedAt = device->positionMs();
    EXPECT_GT(pausedAt, 200);
    EXPECT_LT(pausedAt, 1000);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(device->positionMs(), pausedAt);
    const auto recording = recordToTheEnd(*device, recorder);
    EXPECT_EQ(device->mode(), MciMode::Stopped);

    // Sound, a silence, the same note again: 1500 ms of sound in all, neither lost nor repeated.
    const std::int64_t start = firstSoundFrame(recording, 2);
    const std::int64_t gap = firstSilenceFrame(recording, 2, msToFrames(200), start);
    const std::int64_t resumed = firstSoundFrame(recording, 2, 0, gap);
    ASSERT_TRUE(start >= 0 && gap > start && resumed > gap) << start << " " << gap << " " << resumed;
    EXPECT_NEAR(double(soundingFrames(recording)), double(msToFrames(1500)), double(TenMs));
    const auto beforePause = channelOf(recording, 2, 0, gap - msToFrames(100), msToFrames(100));
    const auto afterPause = channelOf(recording, 2, 0, resumed, msToFrames(100));
    EXPECT_GT(peakDbfs(afterPause), -30.0);
    EXPECT_NEAR(dominantFrequency(afterPause, Rate, 100, 1000), dominantFrequency(beforePause, Rate, 100, 1000), 2.0);
}

TEST_F(SequencerTest, StopSilencesAndKeepsThePlaceAndPlayGoesOnFromIt)
{
    MonitorRecorder recorder;
    auto device = open(heldOrganSong());
    device->play();
    std::this_thread::sleep_for(400ms);
    device->stop();
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    const std::int64_t stoppedAt = device->positionMs();
    EXPECT_GT(stoppedAt, 200);
    EXPECT_LT(stoppedAt, 1000);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(device->positionMs(), stoppedAt);
    const auto recording = recordToTheEnd(*device, recorder);

    // The held note is struck again where it stopped and sounds to the end of the song.
    const std::int64_t start = firstSoundFrame(recording, 2);
    const std::int64_t gap = firstSilenceFrame(recording, 2, msToFrames(200), start);
    const std::int64_t resumed = firstSoundFrame(recording, 2, 0, gap);
    ASSERT_TRUE(start >= 0 && gap > start && resumed > gap) << start << " " << gap << " " << resumed;
    EXPECT_NEAR(double(soundingFrames(recording)), double(msToFrames(1500)), double(2 * TenMs));
    EXPECT_NEAR(double(gap - start), double(msToFrames(stoppedAt)), double(2 * TenMs));
    EXPECT_NEAR(dominantFrequency(channelOf(recording, 2, 0, resumed, msToFrames(100)), Rate, 100, 1000),
                dominantFrequency(channelOf(recording, 2, 0, start, msToFrames(100)), Rate, 100, 1000), 2.0);
}
