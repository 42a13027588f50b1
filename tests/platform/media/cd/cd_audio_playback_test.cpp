// SPDX-License-Identifier: GPL-3.0-or-later
// The CD device playing generated disc images through the test sound server,
// heard on the sink's monitor.
#include "platform/media/cd/cd_audio.h"
#include "platform/media/device/time_format.h"
#include "platform/runtime/numbered_error.h"
#include "support/cd_image.h"
#include "support/device_events.h"
#include "support/monitor_recorder.h"
#include "support/private_sound_server.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <functional>
#include <thread>

using namespace platform;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t FramesPerMs = 44;  // and a tenth

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<std::int16_t> framesOf(const std::vector<std::int16_t>& s, std::int64_t from, std::int64_t count)
{
    const auto begin = s.begin() + std::min<std::int64_t>(from * 2, static_cast<std::int64_t>(s.size()));
    return {begin, begin + std::min<std::int64_t>(count * 2, s.end() - begin)};
}

// On PipeWire a stream that misses a cycle of the graph on a loaded machine loses that cycle's
// period: the graph mixes silence in its place and goes on with the next one. The length of a
// period there, or 0 on PulseAudio, which slips silence in and loses nothing.
std::int64_t periodLostInAnXrun()
{
    if (!soundServerIsPipeWire()) return 0;
    bool set = false;  // scripts/sound-server runs the graph at this period, 1024 frames unless told
    const int quantum = qEnvironmentVariableIntValue("CDPLAYER_PIPEWIRE_QUANTUM", &set);
    return set ? quantum : 1024;
}

// Checks that the monitor heard, from recorded frame `at` on, every disc sample from
// `fromFrame` on, in order: none lost, changed or repeated. Exact silence that the sound
// server slips in when a loaded machine lets its buffer run dry (an underrun) is stepped
// over: it is the server's doing, not the disc's. On PipeWire, whole periods of silence that
// stand in place of as many disc frames are the graph's lost cycles, and stepped over too.
::testing::AssertionResult heardAsOnDisc(const std::vector<std::int16_t>& recording, std::int64_t at,
                                         const CdImage& image, std::int64_t fromFrame, std::int64_t frames)
{
    const auto recorded = static_cast<std::int64_t>(recording.size() / 2);
    const std::int64_t period = periodLostInAnXrun();
    std::int64_t r = at;
    std::int64_t slippedIn = 0;
    std::int64_t lost = 0;
    for (std::int64_t d = 0; d < frames; ++d, ++r) {
        std::int16_t want = image.sampleAt(fromFrame + d);
        std::int64_t gap = 0;
        for (; want != 0 && r < recorded && recording[2 * r] == 0 && recording[2 * r + 1] == 0; ++r, ++gap)
            ++slippedIn;
        if (r >= recorded)
            return ::testing::AssertionFailure() << "the recording ends before disc frame " << fromFrame + d;
        if (recording[2 * r] != want && period > 0 && gap > 0 && gap % period == 0 && d + gap < frames &&
            recording[2 * r] == image.sampleAt(fromFrame + d + gap)) {
            d += gap;
            lost += gap;
            want = image.sampleAt(fromFrame + d);
        }
        if (recording[2 * r] != want || recording[2 * r + 1] != want) {
            return ::testing::AssertionFailure()
                   << "disc frame " << fromFrame + d << " (" << want << ") heard as " << recording[2 * r] << "/"
                   << recording[2 * r + 1] << " at recorded frame " << r << ", after " << slippedIn
                   << " frames of slipped-in silence and " << lost << " lost in whole periods";
        }
    }
    return ::testing::AssertionSuccess();
}

class CdPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running";
        device = openCdAudio(events.notifier());
    }

    int trackAt(std::int64_t ms) const
    {
        std::vector<std::int64_t> starts;
        for (int t = 1; t <= device->tracks(); ++t) starts.push_back(device->trackStartMs(t));
        return static_cast<int>(msToTmsf(ms, starts) & 0xFF);
    }

    TempDir dir;
    CdImage image = writeCdImage(dir.root(), "disc", threeToneTracks());
    ScopedEnv source{"CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue)};
    DeviceEvents events;
    std::unique_ptr<MciDevice> device;
};

TEST_F(CdPlaybackTest, ASeekToTrack3PlaysTrack3sToneToTheEndOfTheDisc)
{
    MonitorRecorder recorder;
    device->seek(device->trackStartMs(3));
    device->play();
    EXPECT_EQ(device->mode(), MciMode::Playing);
    ASSERT_TRUE(events.waitFor(DeviceEvent::Ended, 5s));
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    EXPECT_EQ(device->positionMs(), device->lengthMs());
    const auto recording = recorder.stopAfter(300ms);

    const std::int64_t start = firstSoundFrame(recording, 2);
    ASSERT_GE(start, 0) << "nothing reached the sink";
    const std::vector<double> heard = channelOf(recording, 2, 0, start, 500 * FramesPerMs);
    EXPECT_NEAR(dominantFrequency(heard, 44100, 200, 2000), image.tracks[2].frequencyHz, 2.0);
    // Read digitally: the whole track arrives sample for sample.
    const std::int64_t trackFrames = image.tracks[2].samples;
    const std::int64_t at = findSamples(recording, image.samples(image.startFrame(3), 64), 2);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(heardAsOnDisc(recording, at, image, image.startFrame(3), trackFrames));
    EXPECT_EQ(events.count(DeviceEvent::Failed), 0);
}

TEST_F(CdPlaybackTest, PlaybackCrossesIntoTrack2WithoutAGapAndThePositionFollows)
{
    MonitorRecorder recorder;
    const std::int64_t boundaryMs = device->trackStartMs(2);
    device->seek(boundaryMs - 400);
    const std::int64_t fromFrame = msToCdFrames(boundaryMs - 400) * CdSectorFrames;
    device->play();

    std::vector<std::int64_t> positions;
    ASSERT_TRUE(waitUntil(
        [&] {
            positions.push_back(device->positionMs());
            return positions.back() >= boundaryMs + 300;
        },
        5s));
    device->stop();
    const auto recording = recorder.stopAfter(300ms);

    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << "the position went backwards";
    EXPECT_EQ(trackAt(positions.front()), 1);
    EXPECT_EQ(trackAt(positions.back()), 2);
    const auto firstInTrack2 =
        std::find_if(positions.begin(), positions.end(), [&](std::int64_t p) { return trackAt(p) == 2; });
    ASSERT_NE(firstInTrack2, positions.begin());
    EXPECT_GE(*firstInTrack2, boundaryMs);
    EXPECT_LT(*(firstInTrack2 - 1), boundaryMs);

    // The end of track 1 runs straight into the start of track 2, sample for sample.
    const std::int64_t span = image.startFrame(2) - fromFrame + 200 * FramesPerMs;
    const std::int64_t at = findSamples(recording, image.samples(fromFrame, 64), 2);
    ASSERT_GE(at, 0) << "the start never reached the sink";
    EXPECT_TRUE(heardAsOnDisc(recording, at, image, fromFrame, span));
}

TEST_F(CdPlaybackTest, PauseSilencesAndKeepsThePlacePlayResumesFromTheSameSample)
{
    MonitorRecorder recorder;
    device->play();
    ASSERT_TRUE(waitUntil([&] { return device->positionMs() >= 300; }, 5s));
    device->pause();
    EXPECT_EQ(device->mode(), MciMode::Paused);
    std::this_thread::sleep_for(300ms);
    const std::int64_t pausedMs = device->positionMs();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(device->positionMs(), pausedMs) << "the position moves while paused";
    device->play();
    EXPECT_EQ(device->mode(), MciMode::Playing);
    ASSERT_TRUE(waitUntil([&] { return device->positionMs() >= pausedMs + 300; }, 5s));
    device->stop();
    const auto recording = recorder.stopAfter(300ms);

    const std::int64_t start = findSamples(recording, image.samples(0, 64), 2);
    ASSERT_GE(start, 0);
    const std::int64_t gap = firstSilenceFrame(recording, 2, 100 * FramesPerMs, start);
    ASSERT_GT(gap, start) << "no pause in the recording";
    const std::int64_t heard = gap - start;
    EXPECT_TRUE(heardAsOnDisc(recording, start, image, 0, heard)) << heard << " frames were heard before the pause";
    EXPECT_NEAR(static_cast<double>(pausedMs), static_cast<double>(heard) / 44.1, 30.0)
        << "position while paused vs what was heard";
    const std::int64_t resumed = findSamples(recording, image.samples(heard, 64), 2, gap);
    ASSERT_GT(resumed, gap) << "playback did not resume at frame " << heard;
    EXPECT_TRUE(heardAsOnDisc(recording, resumed, image, heard, 250 * FramesPerMs));
}

TEST_F(CdPlaybackTest, AnImageRemovedWhilePlayingEndsPlaybackWithAnError)
{
    device->play();
    ASSERT_TRUE(waitUntil([&] { return device->positionMs() >= 100; }, 5s));
    ASSERT_TRUE(QFile::remove(image.bin));
    ASSERT_TRUE(events.waitFor(DeviceEvent::Failed, 5s));
    EXPECT_EQ(events.all().back().errorNumber, err::InvalidDeviceId);
    EXPECT_EQ(events.count(DeviceEvent::Ended), 0);
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    EXPECT_LT(device->positionMs(), device->trackStartMs(3));
    // Playing again finds the image gone again, and still nothing crashes.
    device->play();
    EXPECT_TRUE(events.waitFor(DeviceEvent::Failed, 5s, 2));
}

TEST(CdWithoutSoundServer, OpenFailsAsTheDriverCannotLoad)
{
    TempDir dir;
    const CdImage image = writeCdImage(dir.root(), "disc", threeToneTracks());
    ScopedEnv source("CDPLAYER_CD_DEVICE", QFile::encodeName(image.cue));
    NoSoundServer noServer;
    try {
        openCdAudio({});
        ADD_FAILURE() << "the CD opened without a sound server";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), err::DriverLoad);
    }
}

TEST_F(CdPlaybackTest, ASeekWhilePlayingStopsThere)
{
    device->play();
    ASSERT_TRUE(waitUntil([&] { return device->positionMs() >= 100; }, 5s));
    device->seek(device->trackStartMs(2));
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(device->positionMs(), device->trackStartMs(2));
    EXPECT_EQ(events.all().size(), 0u);
}

}  // namespace
