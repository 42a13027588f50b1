// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/runtime/numbered_error.h"
#include "platform/sound/sound_output.h"
#include "support/device_events.h"
#include "support/monitor_recorder.h"
#include "support/private_sound_server.h"
#include "support/sink_clock.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/wav_fixture.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

using namespace platform;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

constexpr int Rate = 44100;
constexpr std::int64_t FramesPerMs = Rate / 1000;  // 44 (and a tenth)

// Plays a fixed run of 16-bit stereo samples from a movable place.
class SampleSource : public AudioSource {
public:
    explicit SampleSource(std::vector<std::int16_t> samples) : samples_(std::move(samples)) {}
    std::size_t render(void* out, std::size_t frames) override
    {
        const std::size_t total = samples_.size() / 2;
        const std::size_t n = std::min(frames, total - std::min(total, next_));
        std::memcpy(out, samples_.data() + next_ * 2, n * 4);
        next_ += n;
        return n;
    }
    void moveTo(std::size_t frame) { next_ = frame; }

private:
    std::vector<std::int16_t> samples_;
    std::size_t next_ = 0;
};

std::vector<std::int16_t> framesFrom(const std::vector<std::int16_t>& s, std::int64_t from, std::int64_t count = -1)
{
    const auto begin = s.begin() + std::min<std::int64_t>(from * 2, std::int64_t(s.size()));
    const auto end = count < 0 ? s.end() : begin + std::min<std::int64_t>(count * 2, s.end() - begin);
    return {begin, end};
}

// Where the first frames of `pattern`, starting at its frame `from`, sit in the recording.
std::int64_t locate(const std::vector<std::int16_t>& recording, const std::vector<std::int16_t>& pattern,
                    std::int64_t from = 0, std::int64_t searchFrom = 0)
{
    return findSamples(recording, framesFrom(pattern, from, 64), 2, searchFrom);
}

class SoundStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running"; }
};

}  // namespace

TEST_F(SoundStreamTest, PlaysEverySampleExactlyAndReportsTheEndOnce)
{
    const auto pattern = noisePattern(Rate, 2, 1);  // one second
    SampleSource source(pattern);
    DeviceEvents events;
    MonitorRecorder recorder;
    SoundStream stream({Rate, 2, SampleType::S16}, source, events.notifier());
    stream.start();
    ASSERT_TRUE(events.waitFor(DeviceEvent::Ended, 5s));
    EXPECT_EQ(stream.framesPlayed(), Rate);
    const auto recording = recorder.stopAfter(300ms);

    const std::int64_t start = locate(recording, pattern);
    ASSERT_GE(start, 0) << "the first frames never reached the sink";
    EXPECT_EQ(firstDifferentFrame(framesFrom(withoutSlippedInSilence(recording, 2, start), 0, Rate), pattern, 2), -1);
    EXPECT_EQ(events.count(DeviceEvent::Ended), 1);
    EXPECT_EQ(events.count(DeviceEvent::Failed), 0);
}

TEST_F(SoundStreamTest, PauseStopsTheSoundAndResumeGoesOnFromTheSameSample)
{
    const auto pattern = noisePattern(Rate, 2, 2);
    SampleSource source(pattern);
    DeviceEvents events;
    MonitorRecorder recorder;
    SoundStream stream({Rate, 2, SampleType::S16}, source, events.notifier());
    stream.start();
    std::this_thread::sleep_for(400ms);
    stream.pause();
    std::this_thread::sleep_for(300ms);
    const std::int64_t pausedAt = stream.framesPlayed();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(stream.framesPlayed(), pausedAt) << "the position moves while paused";
    stream.resume();
    ASSERT_TRUE(events.waitFor(DeviceEvent::Ended, 5s));
    const auto recording = recorder.stopAfter(300ms);

    const std::int64_t start = locate(recording, pattern);
    ASSERT_GE(start, 0);
    const std::int64_t gap = firstSilenceFrame(recording, 2, 100 * FramesPerMs, start);
    ASSERT_GT(gap, start) << "no pause in the recording";
    const std::int64_t heard = gap - start;
    EXPECT_NEAR(double(pausedAt), double(heard), 20.0 * FramesPerMs) << "position while paused vs what was heard";
    EXPECT_EQ(firstDifferentFrame(framesFrom(recording, start, heard), framesFrom(pattern, 0, heard), 2), -1);
    const std::int64_t resumed = firstSoundFrame(recording, 2, 0, gap);
    ASSERT_GT(resumed, gap);
    EXPECT_EQ(firstDifferentFrame(framesFrom(recording, resumed, Rate - heard), framesFrom(pattern, heard), 2), -1)
        << "playback did not resume at sample " << heard;
}

namespace {

struct Reading {
    std::int64_t ns;
    std::int64_t frames;
};

// Half a second of readings, 10 ms apart; one our thread was held up in the middle of is dropped.
std::vector<Reading> readHalfASecond(const SoundStream& stream)
{
    std::vector<Reading> readings;
    for (int i = 0; i < 50; ++i) {
        const std::int64_t before = steadyNowNs();
        const std::int64_t frames = stream.framesPlayed();
        const std::int64_t after = steadyNowNs();
        if (after - before < 2'000'000) readings.push_back({(before + after) / 2, frames});
        std::this_thread::sleep_for(10ms);
    }
    return readings;
}

// Each reading against what had been heard then: `before`, plus what was heard since frame `soundAt`
// of the recording, up to `stoppedAt` where the sound stopped.
void expectHeard(const SinkClock& clock, const std::vector<Reading>& readings, std::int64_t soundAt,
                 std::int64_t before, const char* when,
                 std::int64_t stoppedAt = std::numeric_limits<std::int64_t>::max())
{
    ASSERT_GE(readings.size(), 25u) << when;
    double least = INFINITY, most = -INFINITY;
    for (const Reading& r : readings) {
        const double played = clock.framesAt(r.ns);
        ASSERT_GE(played, 0) << when;
        const double heard =
            std::min(double(before) + std::max(0.0, played - double(soundAt)), double(stoppedAt));
        EXPECT_NEAR(double(r.frames), heard, 20.0 * FramesPerMs)
            << when << ", " << (played - double(soundAt)) / FramesPerMs << " ms into the sound";
        least = std::min(least, (double(r.frames) - heard) / FramesPerMs);
        most = std::max(most, (double(r.frames) - heard) / FramesPerMs);
    }
    std::printf("%s: the position was %.1f to %.1f ms off what was heard\n", when, least, most);
}

// The position is the frame being heard from the first block on, while the sink plays out what it
// had taken after a pause, again after a resume, also
// when the stream stood still for a second before (the server's reports from while it stood still
// must not run the clock on), and after a jump (reset, then start from elsewhere). It plays to the
// sink `sink` of the server this process is pointed at.
void expectThePositionIsWhatIsHeard(const QString& sink)
{
    const auto pattern = noisePattern(3 * Rate, 2, 5);
    constexpr std::int64_t JumpTo = 2 * Rate;
    SampleSource source(pattern);
    DeviceEvents events;
    MonitorRecorder recorder(sink);
    SinkClock clock(recorder);
    SoundStream stream({Rate, 2, SampleType::S16}, source, events.notifier());
    std::this_thread::sleep_for(1s);  // ready and corked
    stream.start();
    const std::vector<Reading> afterStart = readHalfASecond(stream);
    stream.pause();
    const std::vector<Reading> afterPause = readHalfASecond(stream);
    std::this_thread::sleep_for(500ms);
    stream.resume();
    const std::vector<Reading> afterResume = readHalfASecond(stream);
    stream.reset();
    source.moveTo(JumpTo);
    stream.start();
    const std::vector<Reading> afterJump = readHalfASecond(stream);
    ASSERT_TRUE(events.waitFor(DeviceEvent::Ended, 10s));
    clock.stop();
    const auto recording = recorder.stopAfter(300ms);

    const std::int64_t start = locate(recording, pattern);
    ASSERT_GE(start, 0);
    const std::int64_t gap = firstSilenceFrame(recording, 2, 100 * FramesPerMs, start);
    ASSERT_GT(gap, start) << "no pause in the recording";
    const std::int64_t resumed = firstSoundFrame(recording, 2, 0, gap);
    ASSERT_GT(resumed, gap);
    const std::int64_t jumped = locate(recording, pattern, JumpTo, resumed);
    ASSERT_GT(jumped, resumed) << "the part after the jump is missing";
    expectHeard(clock, afterStart, start, 0, "after the start");
    expectHeard(clock, afterPause, start, 0, "after the pause", gap - start);
    expectHeard(clock, afterResume, resumed, gap - start, "after the resume");
    expectHeard(clock, afterJump, jumped, 0, "after the jump");
}

// Plays `samples`, but stops at frame `stallAt` until let go, as a slow disc would.
class StallingSource : public SampleSource {
public:
    StallingSource(std::vector<std::int16_t> samples, std::size_t stallAt)
        : SampleSource(std::move(samples)), stallAt_(stallAt)
    {
    }
    std::size_t render(void* out, std::size_t frames) override
    {
        if (rendered_ + frames > stallAt_) letGo_.wait(false);
        rendered_ += frames;
        return SampleSource::render(out, frames);
    }
    void letGo()
    {
        letGo_ = true;
        letGo_.notify_all();
    }

private:
    std::size_t stallAt_;
    std::size_t rendered_ = 0;
    std::atomic<bool> letGo_{false};
};

}  // namespace

// On PipeWire, at the graph periods a desktop runs at: each on a server of its own.
TEST_F(SoundStreamTest, ThePositionIsWhatIsHeardFromTheStartAfterAResumeAndAfterAJump)
{
    if (!soundServerIsPipeWire()) {
        expectThePositionIsWhatIsHeard(testSinkName());
        return;
    }
    for (const char* quantum : {"256", "1024", "2048"}) {
        SCOPED_TRACE(std::string("PipeWire at a period of ") + quantum + " frames");
        std::printf("PipeWire at a period of %s frames:\n", quantum);
        ScopedEnv period("CDPLAYER_PIPEWIRE_QUANTUM", quantum);
        PrivateSoundServer server(QStringLiteral("cdplayer_position"));
        ScopedEnv address("PULSE_SERVER", server.address());
        expectThePositionIsWhatIsHeard(server.sinkName());
    }
}

// The source falls behind (a slow disc) and the stream runs dry: the sound stands still, and the
// position with it, and both go on together once the source catches up.
TEST_F(SoundStreamTest, ThePositionStandsStillWhileTheStreamRunsDry)
{
    const auto pattern = noisePattern(3 * Rate, 2, 6);
    StallingSource source(pattern, Rate);
    DeviceEvents events;
    MonitorRecorder recorder;
    SinkClock clock(recorder);
    SoundStream stream({Rate, 2, SampleType::S16}, source, events.notifier());
    struct LetGo {
        StallingSource& source;
        ~LetGo() { source.letGo(); }  // before the stream goes, should the test stop early
    } letGo{source};
    stream.start();
    std::this_thread::sleep_for(3s);  // a second of sound, then dry for a second or more
    source.letGo();
    std::this_thread::sleep_for(200ms);
    const std::vector<Reading> afterDry = readHalfASecond(stream);
    ASSERT_TRUE(events.waitFor(DeviceEvent::Ended, 10s));
    clock.stop();
    const auto recording = recorder.stopAfter(300ms);

    const std::int64_t start = locate(recording, pattern);
    ASSERT_GE(start, 0);
    const std::int64_t dry = firstSilenceFrame(recording, 2, 100 * FramesPerMs, start);
    ASSERT_GT(dry, start) << "the stream never ran dry";
    const std::int64_t again = firstSoundFrame(recording, 2, 0, dry);
    ASSERT_GT(again, dry);
    EXPECT_GE(again - dry, Rate / 2) << "dry for less than half a second";
    expectHeard(clock, afterDry, again, dry - start, "after running dry");
}

// The sink mixes only a little ahead of what is heard, so that Play, Pause and a volume change are
// heard at once, while the server holds enough of ours to ride out our threads being late.
// PulseAudio sets the sink's latency from what the stream asks for, and shows it and what it holds
// of the stream. PipeWire's sink mixes one graph period ahead, the shortest that any stream asks
// for within the graph's limits; pipewire-pulse shows the period it asks for on our behalf, and
// neither the sink's latency nor what it holds of the stream (it says 0 for both).
TEST_F(SoundStreamTest, TheSinkMixesLittleAheadWhileTheServerHoldsAFifthOfASecondOrMore)
{
    SampleSource source(noisePattern(3 * Rate, 2, 4));
    DeviceEvents events;
    SoundStream stream({Rate, 2, SampleType::S16}, source, events.notifier());
    stream.start();
    std::this_thread::sleep_for(300ms);
    if (soundServerIsPipeWire()) {
        const long period = playbackNodeLatencyUs();
        ASSERT_GT(period, 0) << "pactl did not show the period asked for the stream";
        EXPECT_LE(period, 25'000);
        EXPECT_EQ(testSinkConfiguredLatencyUs(), 0) << "pipewire-pulse shows the sink's latency now: check it";
        return;
    }
    const long sinkLatency = testSinkConfiguredLatencyUs();
    long mostHeld = -1;
    for (int i = 0; i < 5; ++i) {
        mostHeld = std::max(mostHeld, playbackBufferLatencyUs());
        std::this_thread::sleep_for(40ms);
    }
    ASSERT_GT(sinkLatency, 0) << "pactl did not show the test sink's latency";
    EXPECT_LE(sinkLatency, 25'000);
    EXPECT_GE(mostHeld, 200'000);
}

TEST_F(SoundStreamTest, ResetThenStartPlaysFromTheNewPlaceAndCountsFromThere)
{
    const auto pattern = noisePattern(Rate, 2, 3);
    SampleSource source(pattern);
    DeviceEvents events;
    MonitorRecorder recorder;
    SoundStream stream({Rate, 2, SampleType::S16}, source, events.notifier());
    stream.start();
    std::this_thread::sleep_for(200ms);
    stream.reset();
    EXPECT_EQ(stream.framesPlayed(), 0);
    const std::int64_t jumpTo = 30000;
    source.moveTo(std::size_t(jumpTo));
    stream.start();
    ASSERT_TRUE(events.waitFor(DeviceEvent::Ended, 5s));
    EXPECT_EQ(stream.framesPlayed(), Rate - jumpTo);
    const auto recording = recorder.stopAfter(300ms);

    const std::int64_t first = locate(recording, pattern);
    ASSERT_GE(first, 0);
    const std::int64_t second = locate(recording, pattern, jumpTo, first);
    ASSERT_GT(second, first) << "the part after the jump is missing";
    EXPECT_EQ(firstDifferentFrame(framesFrom(recording, second, Rate - jumpTo), framesFrom(pattern, jumpTo), 2), -1);
    EXPECT_EQ(events.count(DeviceEvent::Ended), 1) << "the run cut short by the reset must not report an end";
}

TEST_F(SoundStreamTest, FollowsTheVolumeOfEachChannel)
{
    const auto tone = sineTone(Rate, {1000, 1000}, 1.0, 0.5);
    std::vector<std::int16_t> samples(tone.size());
    std::transform(tone.begin(), tone.end(), samples.begin(),
                   [](float v) { return std::int16_t(std::lround(v * 32767)); });
    SampleSource source(samples);
    DeviceEvents events;
    std::atomic<std::uint32_t> volume{0xFFFF8000u};  // left at 32768, right full
    MonitorRecorder recorder;
    SoundStream stream({Rate, 2, SampleType::S16}, source, events.notifier());
    stream.followVolume(&volume);
    stream.start();
    ASSERT_TRUE(events.waitFor(DeviceEvent::Ended, 5s));
    const auto recording = recorder.stopAfter(300ms);

    const std::int64_t start = firstSoundFrame(recording, 2);
    ASSERT_GE(start, 0);
    const std::int64_t from = start + Rate / 10, frames = Rate / 2;  // the middle of the tone
    const double expected = rmsDbfs(channelOf(samples, 2, 0, from - start, frames));
    EXPECT_NEAR(rmsDbfs(channelOf(recording, 2, 0, from, frames)) - expected, -6.02, 0.02);
    EXPECT_NEAR(rmsDbfs(channelOf(recording, 2, 1, from, frames)) - expected, 0.0, 0.01);
}

TEST_F(SoundStreamTest, WithNoServerItRaisesDriverLoadAtOnce)
{
    ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/cdplayer/native");
    SampleSource source(noisePattern(100, 2, 4));
    const auto began = std::chrono::steady_clock::now();
    try {
        SoundStream stream({Rate, 2, SampleType::S16}, source, {});
        FAIL() << "a stream opened with no server";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), err::DriverLoad);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s) << "it waited instead of failing";
}

TEST_F(SoundStreamTest, ReportsALostServerAndANewStreamWorksOnceItIsBack)
{
    PrivateSoundServer server;
    ScopedEnv address("PULSE_SERVER", server.address());
    SampleSource source(noisePattern(2 * Rate, 2, 5));
    DeviceEvents events;
    SoundStream stream({Rate, 2, SampleType::S16}, source, events.notifier());
    stream.start();
    std::this_thread::sleep_for(200ms);
    server.stop();
    ASSERT_TRUE(events.waitFor(DeviceEvent::Failed, 5s));
    EXPECT_EQ(events.all().front().errorNumber, err::InvalidDeviceId);
    // The dead stream still answers, without hanging or throwing.
    stream.pause();
    stream.reset();
    stream.start();
    EXPECT_EQ(stream.framesPlayed(), 0);
    EXPECT_EQ(events.count(DeviceEvent::Failed), 1);

    server.start();
    SampleSource again(noisePattern(Rate / 10, 2, 6));
    DeviceEvents moreEvents;
    SoundStream fresh({Rate, 2, SampleType::S16}, again, moreEvents.notifier());
    fresh.start();
    EXPECT_TRUE(moreEvents.waitFor(DeviceEvent::Ended, 5s));
    EXPECT_EQ(fresh.framesPlayed(), Rate / 10);
}
