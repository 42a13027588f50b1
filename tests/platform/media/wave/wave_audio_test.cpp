// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/media/device_factory.h"
#include "platform/media/wave/wave_audio.h"
#include "platform/runtime/numbered_error.h"
#include "platform/sound/wave_out.h"
#include "support/device_events.h"
#include "support/error_of.h"
#include "support/monitor_recorder.h"
#include "support/private_sound_server.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using namespace platform;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Recordings are measured in frames at this rate, 44.1 frames a millisecond, and most fixture
// files are written at it too.
constexpr int Rate = 44100;
constexpr double FramesPerMs = Rate / 1000.0;

// Slices interleaved samples by frame, with from and count in frames. A start past the end gives
// an empty slice, and a count below 0 or too large runs to the end. With 2 channels, from 3 and
// count 2 yield samples 6 to 9.
std::vector<std::int16_t> framesOf(const std::vector<std::int16_t>& s, int channels, std::int64_t from,
                                   std::int64_t count = -1)
{
    const auto begin = s.begin() + std::min<std::int64_t>(from * channels, std::int64_t(s.size()));
    const auto end = count < 0 ? s.end() : begin + std::min<std::int64_t>(count * channels, s.end() - begin);
    return {begin, end};
}

// Doubles each mono sample into a left-right pair, the form a mono file is expected to reach the
// sink in.
std::vector<std::int16_t> monoToStereo(const std::vector<std::int16_t>& mono)
{
    std::vector<std::int16_t> stereo;
    for (std::int16_t s : mono) stereo.insert(stereo.end(), {s, s});
    return stereo;
}

using testsupport::errorOf;

// Counts this process's open descriptors through /proc; tests compare it before and after a
// refused open to catch leaks.
int openFileCount()
{
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}
// Counts threads as the directories under /proc/self/task, one per thread.
int threadCount() { return int(QDir("/proc/self/task").entryList(QDir::NoDotAndDotDot | QDir::Dirs).size()); }

class WaveAudioTest : public ::testing::Test {
protected:
    // Every test here needs the shared test sound server, and without it the test stops at once
    // with this message.
    void SetUp() override { ASSERT_TRUE(soundServerAvailable()) << "the test sound server is not running"; }
    // Restores full volume on both channels, so a test that lowers it does not carry the lowered
    // level into later tests.
    void TearDown() override { waveOutSetVolume(0, 0xFFFFFFFFu); }

    // Opens a file from the test's temporary folder, sending notifications to the fixture's event
    // log.
    std::unique_ptr<MciDevice> open(const QString& name) { return openWaveAudio(dir.path(name), events.notifier()); }

    // Plays from the current position to the end and returns what the sink played.
    std::vector<std::int16_t> playToEnd(MciDevice& device, MonitorRecorder& recorder)
    {
        device.play();
        // Waits up to 10 s for the end notification. The 300 ms recorded afterwards is what lets a
        // test catch sound played past the end.
        EXPECT_TRUE(events.waitFor(DeviceEvent::Ended, 10s));
        return recorder.stopAfter(300ms);
    }

    // Each test gets a fresh folder and a fresh event log.
    TempDir dir;
    DeviceEvents events;
};

}  // namespace

TEST_F(WaveAudioTest, SixteenBitStereoAtTheSinkRateReachesTheSinkBitForBit)
{
    // One second of stereo noise at the sink rate, so any changed, dropped or repeated sample
    // shows as a mismatch.
    const auto pattern = noisePattern(Rate, 2, 11);
    writeWavS16(dir.path("exact.wav"), Rate, 2, pattern);
    MonitorRecorder recorder;
    auto device = open("exact.wav");
    const auto recording = playToEnd(*device, recorder);

    // The first 64 frames of the pattern locate where the file starts in the recording, after
    // whatever silence preceded playback.
    const std::int64_t start = findSamples(recording, framesOf(pattern, 2, 0, 64), 2);
    ASSERT_GE(start, 0);
    // Removes silence the server slipped in between the file's frames, so the frames can be
    // compared one for one.
    const auto heard = withoutSlippedInSilence(recording, 2, start);
    EXPECT_EQ(firstDifferentFrame(framesOf(heard, 2, 0, Rate), pattern, 2), -1);
    // Equal sizes mean that nothing but silence followed the last frame in the 300 ms tail.
    EXPECT_EQ(heard.size(), pattern.size()) << "sound after the end of the file";
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    // 44100 frames at 44100 Hz end exactly at 1000 ms.
    EXPECT_EQ(device->positionMs(), 1000);
    EXPECT_EQ(events.count(DeviceEvent::Ended), 1);
}

TEST_F(WaveAudioTest, SixteenBitMonoPlaysExactlyOnBothChannels)
{
    const auto pattern = noisePattern(Rate, 1, 12);
    writeWavS16(dir.path("mono.wav"), Rate, 1, pattern);
    MonitorRecorder recorder;
    auto device = open("mono.wav");
    const auto recording = playToEnd(*device, recorder);

    // The expected sink form, with each mono sample on both channels.
    const auto expected = monoToStereo(pattern);
    const std::int64_t start = findSamples(recording, framesOf(expected, 2, 0, 64), 2);
    ASSERT_GE(start, 0);
    EXPECT_EQ(firstDifferentFrame(framesOf(withoutSlippedInSilence(recording, 2, start), 2, 0, Rate), expected, 2), -1);
}

TEST_F(WaveAudioTest, FloatSamplesArriveWithinOneStep)
{
    const auto pattern = noisePattern(Rate, 2, 13);
    std::vector<float> floats(pattern.size());
    // Dividing by 32767 maps the 16-bit range to about ±1.0; the way back may land one step off,
    // hence the tolerance.
    std::transform(pattern.begin(), pattern.end(), floats.begin(), [](std::int16_t s) { return s / 32767.0f; });
    writeWav(dir.path("float.wav"), {Rate, 2, SF_FORMAT_FLOAT}, floats);
    MonitorRecorder recorder;
    auto device = open("float.wav");
    const auto recording = playToEnd(*device, recorder);

    // Samples may differ by a step, so the start is taken from the first sound rather than by
    // matching the pattern.
    const std::int64_t start = firstSoundFrame(recording, 2);
    ASSERT_GE(start, 0);
    const auto heard = framesOf(recording, 2, start, Rate);
    ASSERT_EQ(heard.size(), pattern.size());
    int worst = 0;
    // Takes the largest absolute sample difference across both channels.
    for (std::size_t i = 0; i < heard.size(); ++i) worst = std::max(worst, std::abs(heard[i] - pattern[i]));
    EXPECT_LE(worst, 1);
}

// Files at other rates are resampled by the server: what must survive is the
// pitch and level of each channel and the length.
TEST_F(WaveAudioTest, OtherRatesAndEncodingsKeepPitchLevelAndLength)
{
    struct Case {
        const char* name;
        int rate;
        std::vector<double> hz;
        int encoding;
    };
    const Case cases[] = {
        {"s16-22050-stereo", 22050, {440, 660}, SF_FORMAT_PCM_16},
        {"float-48000-mono", 48000, {1000}, SF_FORMAT_FLOAT},
        {"s24-32000-stereo", 32000, {550, 880}, SF_FORMAT_PCM_24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double seconds = 1.0;
        const QString file = QString(c.name) + ".wav";
        writeWav(dir.path(file), {c.rate, int(c.hz.size()), c.encoding}, sineTone(c.rate, c.hz, seconds, 0.5));
        DeviceEvents local;
        MonitorRecorder recorder;
        auto device = openWaveAudio(dir.path(file), local.notifier());
        // A one-second file reports 1000 ms whatever its rate.
        EXPECT_EQ(device->lengthMs(), 1000);
        device->play();
        ASSERT_TRUE(local.waitFor(DeviceEvent::Ended, 10s));
        const auto recording = recorder.stopAfter(300ms);

        // The heard length runs from the first sound to the silence after it, and must be 1000 ms
        // within 20 ms.
        const std::int64_t start = firstSoundFrame(recording, 2, 100);
        const std::int64_t end = firstSilenceFrame(recording, 2, Rate / 20, start);
        ASSERT_GE(start, 0);
        ASSERT_GT(end, start);
        EXPECT_NEAR((end - start) / FramesPerMs, 1000.0, 20.0) << "length heard in ms";
        for (int channel = 0; channel < 2; ++channel) {
            // A mono case has one frequency for both channels, since index min(channel, size − 1)
            // is 0 either way.
            const double hz = c.hz[std::size_t(std::min<int>(channel, int(c.hz.size()) - 1))];
            // Takes half a second from 100 ms in, away from the ends where the tone starts and
            // stops.
            const auto middle = channelOf(recording, 2, channel, start + Rate / 10, Rate / 2);
            EXPECT_NEAR(dominantFrequency(middle, Rate, 100, 2000), hz, 2.0) << "channel " << channel;
            // A sine of peak 0.5 has an RMS of 0.5/√2, about −9.03 dBFS, which resampling must
            // keep within 0.5 dB.
            EXPECT_NEAR(rmsDbfs(middle), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.5) << "channel " << channel;
        }
    }
}

// Desktops run their sound at 48 kHz: a CD-rate WAV is resampled on the way, so the samples are
// no longer the file's, but its pitch, level and length are. (On PipeWire the whole graph runs at
// 48 kHz; on PulseAudio the sink does.)
TEST_F(WaveAudioTest, ASinkAt48kHzKeepsPitchLevelAndLength)
{
    // The rate variable is set before the private server is created; the assertion below checks
    // that the sink really runs at 48000 before anything is measured.
    ScopedEnv sinkRate("CDPLAYER_SINK_RATE", "48000");
    PrivateSoundServer server(QStringLiteral("cdplayer_48k"));
    // PULSE_SERVER points the sound connections made in this test at the private server rather
    // than the shared one.
    ScopedEnv address("PULSE_SERVER", server.address());
    ASSERT_EQ(sinkSampleRate(server.sinkName()), 48000);
    const std::vector<double> hz = {440, 660};
    writeWav(dir.path("cd-rate.wav"), {Rate, 2, SF_FORMAT_PCM_16}, sineTone(Rate, hz, 2.0, 0.5));
    DeviceEvents local;
    MonitorRecorder recorder(server.sinkName());
    auto device = openWaveAudio(dir.path("cd-rate.wav"), local.notifier());
    device->play();
    ASSERT_TRUE(local.waitFor(DeviceEvent::Ended, 10s));
    const auto recording = recorder.stopAfter(300ms);

    const std::int64_t start = firstSoundFrame(recording, 2, 100);
    ASSERT_GE(start, 0);
    const std::int64_t end = firstSilenceFrame(recording, 2, Rate / 20, start);
    ASSERT_GT(end, start);
    // Two seconds of tone must be heard, that is 88200 frames at Rate, within 20 ms.
    EXPECT_NEAR((end - start) / FramesPerMs, 2000.0, 20.0) << "length heard in ms";
    for (int channel = 0; channel < 2; ++channel) {
        // Takes one second of each channel from 100 ms in; each must keep its own pitch, 440 Hz
        // left and 660 Hz right.
        const auto middle = channelOf(recording, 2, channel, start + Rate / 10, Rate);
        EXPECT_NEAR(dominantFrequency(middle, Rate, 100, 2000), hz[std::size_t(channel)], 1.0) << "channel " << channel;
        EXPECT_NEAR(rmsDbfs(middle), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.5) << "channel " << channel;
    }
}

TEST_F(WaveAudioTest, PlaysEveryWavEncodingLibsndfileReads)
{
    struct Case {
        const char* name;
        int encoding;
        int rate;
        int channels;
    };
    // Mono cases are heard on both channels. ADPCM and GSM are lossy, so the level is checked
    // within 2 dB instead of 0.5.
    const Case cases[] = {
        {"u8", SF_FORMAT_PCM_U8, 11025, 1},       {"s24", SF_FORMAT_PCM_24, 44100, 2},
        {"s32", SF_FORMAT_PCM_32, 44100, 2},      {"double", SF_FORMAT_DOUBLE, 44100, 2},
        {"ulaw", SF_FORMAT_ULAW, 8000, 1},        {"alaw", SF_FORMAT_ALAW, 8000, 1},
        {"ima", SF_FORMAT_IMA_ADPCM, 22050, 2},   {"msadpcm", SF_FORMAT_MS_ADPCM, 22050, 1},
        {"gsm", SF_FORMAT_GSM610, 8000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString(c.name) + ".wav";
        writeWav(dir.path(file), {c.rate, c.channels, c.encoding},
                 sineTone(c.rate, std::vector<double>(std::size_t(c.channels), 400), 0.3, 0.5));
        DeviceEvents local;
        MonitorRecorder recorder;
        auto device = openWaveAudio(dir.path(file), local.notifier());
        EXPECT_GE(device->lengthMs(), 300);
        // The file holds 300 ms of frames, and up to 70 ms more is allowed for padding to a whole
        // block.
        EXPECT_LE(device->lengthMs(), 370) << "block codecs pad to whole blocks, but no more";
        // A freshly opened device is stopped, not playing.
        EXPECT_EQ(device->mode(), MciMode::Stopped);
        device->play();
        ASSERT_TRUE(local.waitFor(DeviceEvent::Ended, 5s));
        const auto recording = recorder.stopAfter(300ms);

        const std::int64_t start = firstSoundFrame(recording, 2, 100);
        ASSERT_GE(start, 0) << "nothing was heard";
        for (int channel = 0; channel < 2; ++channel) {
            // Takes 200 ms from 50 ms in, inside the 300 ms tone.
            const auto middle = channelOf(recording, 2, channel, start + Rate / 20, Rate / 5);
            EXPECT_NEAR(dominantFrequency(middle, Rate, 100, 2000), 400.0, 3.0) << "channel " << channel;
            EXPECT_NEAR(rmsDbfs(middle), 20 * std::log10(0.5 / std::sqrt(2.0)), 2.0) << "channel " << channel;
        }
    }
}

TEST_F(WaveAudioTest, PauseSilencesAndPlayResumesAtTheSameSample)
{
    const auto pattern = noisePattern(Rate, 2, 14);
    writeWavS16(dir.path("pause.wav"), Rate, 2, pattern);
    MonitorRecorder recorder;
    auto device = open("pause.wav");
    // The recorder started before play, so the recording covers sound on both sides of the pause.
    device->play();
    EXPECT_EQ(device->mode(), MciMode::Playing);
    std::this_thread::sleep_for(400ms);
    device->pause();
    EXPECT_EQ(device->mode(), MciMode::Paused);
    // 300 ms of pause leaves a silence of about that length in the recording.
    std::this_thread::sleep_for(300ms);
    // Read while paused, this is the place where sound stopped.
    const std::int64_t pausedMs = device->positionMs();
    const auto recording = playToEnd(*device, recorder);

    const std::int64_t start = findSamples(recording, framesOf(pattern, 2, 0, 64), 2);
    ASSERT_GE(start, 0);
    // The gap marks where the pause began in the recording.
    const std::int64_t gap = firstSilenceFrame(recording, 2, Rate / 10, start);
    ASSERT_GT(gap, start) << "no pause in the recording";
    // The file's frames heard before the pause, without what a loaded server slipped in among them.
    const auto beforePause = withoutSlippedInSilence(framesOf(recording, 2, start, gap - start), 2);
    const auto heard = static_cast<std::int64_t>(beforePause.size() / 2);
    // Frames heard before the gap, at 44.1 a millisecond, must match the paused position within 20
    // ms.
    EXPECT_NEAR(double(pausedMs), heard / FramesPerMs, 20.0) << "the position while paused vs what was heard";
    // Across the pause, every frame of the file once and in order: it went on from where it paused.
    EXPECT_EQ(firstDifferentFrame(framesOf(withoutSlippedInSilence(recording, 2, start), 2, 0, Rate), pattern, 2), -1)
        << "paused after frame " << heard;
}

TEST_F(WaveAudioTest, SeekLandsOnTheSampleAndStopsThere)
{
    const auto pattern = noisePattern(Rate, 2, 15);
    writeWavS16(dir.path("seek.wav"), Rate, 2, pattern);
    MonitorRecorder recorder;
    auto device = open("seek.wav");
    device->play();
    // About 200 ms of the file's start plays before the seek.
    std::this_thread::sleep_for(200ms);
    // A seek while playing stops the device at the target instead of playing on from there.
    device->seek(600);
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    EXPECT_EQ(device->positionMs(), 600);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(device->positionMs(), 600) << "the position moved after a seek";
    const auto recording = playToEnd(*device, recorder);

    // 600 ms at 44100 Hz is frame 26460.
    const std::int64_t target = 600 * Rate / 1000;
    const std::int64_t first = findSamples(recording, framesOf(pattern, 2, 0, 64), 2);
    // The search begins at the first match, so the second playback's start is not confused with
    // the first.
    const std::int64_t landed = findSamples(recording, framesOf(pattern, 2, target, 64), 2, first);
    ASSERT_GE(first, 0);
    ASSERT_GT(landed, first);
    // The first silent frame after the start is where the seek cut off the first playback.
    const std::int64_t stoppedAt = firstSilenceFrame(recording, 2, 1, first);
    // Up to that cut, the first playback is the file from frame 0, sample for sample.
    EXPECT_EQ(firstDifferentFrame(framesOf(recording, 2, first, stoppedAt - first),
                                  framesOf(pattern, 2, 0, stoppedAt - first), 2),
              -1);
    // After the seek, the remaining 44100 − 26460 = 17640 frames must play exactly from frame
    // 26460.
    EXPECT_EQ(firstDifferentFrame(framesOf(recording, 2, landed, Rate - target), framesOf(pattern, 2, target), 2), -1);
    EXPECT_EQ(device->positionMs(), 1000);
}

// GSM 6.10 cannot seek in libsndfile: the device reads up to the place instead.
TEST_F(WaveAudioTest, SeekWorksInEveryEncoding)
{
    struct Case {
        const char* name;
        int encoding;
        int rate;
    };
    const Case cases[] = {
        {"s16", SF_FORMAT_PCM_16, 22050}, {"ima", SF_FORMAT_IMA_ADPCM, 22050}, {"gsm", SF_FORMAT_GSM610, 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 ms at 400 Hz, then 300 ms at 800 Hz
        auto samples = sineTone(c.rate, {400}, 0.3, 0.5);
        const auto high = sineTone(c.rate, {800}, 0.3, 0.5);
        samples.insert(samples.end(), high.begin(), high.end());
        const QString file = QString(c.name) + "-seek.wav";
        // A 600 ms mono file: seeking to 350 ms lands 50 ms into the 800 Hz half and leaves 250 ms
        // to play.
        writeWav(dir.path(file), {c.rate, 1, c.encoding}, samples);
        DeviceEvents local;
        MonitorRecorder recorder;
        auto device = openWaveAudio(dir.path(file), local.notifier());
        device->seek(350);
        EXPECT_EQ(device->positionMs(), 350);
        device->play();
        ASSERT_TRUE(local.waitFor(DeviceEvent::Ended, 5s));
        const auto recording = recorder.stopAfter(300ms);

        const std::int64_t start = firstSoundFrame(recording, 2, 100);
        ASSERT_GE(start, 0);
        // What a loaded machine's server slips in when the stream runs dry is not part of what is heard.
        const auto heard = withoutSlippedInSilence(recording, 2, start);
        // 250 ms of tone, then whatever the codec padded the last block with
        const double heardMs = double(heard.size() / 2) / FramesPerMs;
        EXPECT_GE(heardMs, 250.0 - 20.0);
        // The upper bound is what remains of the reported length, which may include a codec's
        // block padding.
        EXPECT_LE(heardMs, double(device->lengthMs() - 350) + 20.0);
        // 100 ms from 20 ms in must be the 800 Hz tone, showing the seek skipped the 400 Hz half.
        EXPECT_NEAR(dominantFrequency(channelOf(heard, 2, 0, Rate / 50, Rate / 10), Rate, 100, 2000), 800.0, 3.0);

        device->play();  // at the end: it ends again at once, with nothing more to hear
        // A second Ended must arrive after this play.
        EXPECT_TRUE(local.waitFor(DeviceEvent::Ended, 5s, 2));
        EXPECT_EQ(device->positionMs(), device->lengthMs());
    }
}

TEST_F(WaveAudioTest, LengthAndPositionAreInMilliseconds)
{
    // 33075 frames at 22050 Hz last 1.5 s.
    writeWavS16(dir.path("long.wav"), 22050, 2, noisePattern(33075, 2, 16));  // 1.5 s
    auto device = open("long.wav");
    EXPECT_EQ(device->lengthMs(), 1500);
    EXPECT_EQ(device->positionMs(), 0);
    // Each seek must read back exactly, including 1 ms and 999 ms, though at 22.05 frames a
    // millisecond these do not fall on whole frames.
    for (std::int64_t ms : {1, 999, 1499, 1500, 0}) {
        device->seek(ms);
        EXPECT_EQ(device->positionMs(), ms);
    }
    device->seek(5000);
    EXPECT_EQ(device->positionMs(), 1500) << "a seek past the end stops at the end";
    device->seek(1400);
    device->play();
    std::this_thread::sleep_for(50ms);
    // 50 ms after play starts from 1400, the position must not read behind the seek target.
    EXPECT_GE(device->positionMs(), 1400);
    ASSERT_TRUE(events.waitFor(DeviceEvent::Ended, 5s));
    // At the end, the position equals the length, 1500.
    EXPECT_EQ(device->positionMs(), 1500);
    EXPECT_EQ(device->mode(), MciMode::Stopped);

    device->play();  // at the end: it ends again at once
    EXPECT_TRUE(events.waitFor(DeviceEvent::Ended, 5s, 2));
    EXPECT_EQ(device->mode(), MciMode::Stopped);
}

// While playing, the position moves with the clock (what is heard moves at
// the file's own rate); the pause test pins where it stands against the sink.
TEST_F(WaveAudioTest, ThePositionWhilePlayingMovesWithTheClock)
{
    // A full second of sound, enough for six readings 100 ms apart after the first 100 ms.
    writeWavS16(dir.path("clock.wav"), 22050, 2, noisePattern(22050, 2, 21));
    auto device = open("clock.wav");
    device->play();
    std::this_thread::sleep_for(100ms);
    struct Reading {
        std::chrono::steady_clock::time_point at;
        std::int64_t ms;
    };
    std::vector<Reading> readings;
    while (readings.size() < 6) {
        const auto before = std::chrono::steady_clock::now();
        const std::int64_t ms = device->positionMs();
        const auto after = std::chrono::steady_clock::now();
        if (after - before < 2ms) readings.push_back({before, ms});  // else this thread was descheduled: read again
        std::this_thread::sleep_for(100ms);
    }
    for (std::size_t i = 1; i < readings.size(); ++i) {
        // Measures wall time since the first reading, taken just before each position read.
        const double clockMs = std::chrono::duration<double, std::milli>(readings[i].at - readings[0].at).count();
        // At each reading, the position must have advanced as far as the clock within 20 ms.
        EXPECT_NEAR(double(readings[i].ms - readings[0].ms), clockMs, 20.0) << "reading " << i;
    }
}

TEST_F(WaveAudioTest, StopKeepsThePositionAndPauseFromStoppedWaits)
{
    writeWavS16(dir.path("stop.wav"), Rate, 2, noisePattern(Rate, 2, 17));
    auto device = open("stop.wav");
    // Pause on a stopped device enters Paused without leaving position 0.
    device->pause();
    EXPECT_EQ(device->mode(), MciMode::Paused);
    EXPECT_EQ(device->positionMs(), 0);
    device->play();
    std::this_thread::sleep_for(300ms);
    device->play();  // playing again goes on undisturbed
    EXPECT_EQ(device->mode(), MciMode::Playing);
    device->stop();
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    const std::int64_t stoppedAt = device->positionMs();
    // After about 300 ms of play; the wide 150–700 ms window allows for start-up delay and
    // scheduling.
    EXPECT_GT(stoppedAt, 150);
    EXPECT_LT(stoppedAt, 700);
    std::this_thread::sleep_for(100ms);
    // Stopped means frozen, so 100 ms later the position has not moved.
    EXPECT_EQ(device->positionMs(), stoppedAt);
    // Stop is not an end, so no Ended notification is sent.
    EXPECT_EQ(events.count(DeviceEvent::Ended), 0);
}

TEST_F(WaveAudioTest, FollowsTheWaveOutVolumePerChannel)
{
    const auto tone = sineTone(Rate, {1000, 1000}, 1.0, 0.5);
    writeWav(dir.path("tone.wav"), {Rate, 2, SF_FORMAT_PCM_16}, tone);
    ASSERT_EQ(waveOutSetVolume(0, 0xFFFF8000u), 0u);  // left 32768, right full
    MonitorRecorder recorder;
    auto device = open("tone.wav");
    const auto recording = playToEnd(*device, recorder);

    const std::int64_t start = firstSoundFrame(recording, 2);
    ASSERT_GE(start, 0);
    const double full = 20 * std::log10(0.5 / std::sqrt(2.0));
    // Against the full-level RMS of a 0.5-peak sine, left must sit 6.02 dB down and right stay
    // unchanged, both within 0.02 dB.
    EXPECT_NEAR(rmsDbfs(channelOf(recording, 2, 0, start + Rate / 10, Rate / 2)) - full, -6.02, 0.02);
    EXPECT_NEAR(rmsDbfs(channelOf(recording, 2, 1, start + Rate / 10, Rate / 2)) - full, 0.0, 0.02);
}

TEST_F(WaveAudioTest, AVolumeChangeWhilePlayingIsFollowed)
{
    writeWav(dir.path("tone.wav"), {Rate, 2, SF_FORMAT_PCM_16}, sineTone(Rate, {1000, 1000}, 1.0, 0.5));
    MonitorRecorder recorder;
    auto device = open("tone.wav");
    device->play();
    std::this_thread::sleep_for(300ms);
    // This is the position at the moment of the change, the reference for when the drop is heard.
    const std::int64_t changedAtMs = device->positionMs();
    // 0x8000FFFF sets the right channel (high word) to 32768 of 65535, about −6.02 dB, and keeps
    // the left (low word) full.
    ASSERT_EQ(waveOutSetVolume(0, 0x8000FFFFu), 0u);  // right down to 32768
    ASSERT_TRUE(events.waitFor(DeviceEvent::Ended, 5s));
    const auto recording = recorder.stopAfter(300ms);

    const std::int64_t start = firstSoundFrame(recording, 2);
    ASSERT_GE(start, 0);
    const double full = 20 * std::log10(0.5 / std::sqrt(2.0));
    // The early window covers 50–250 ms, before the change at about 300 ms; the late window covers
    // 600–800 ms, well after it.
    const std::int64_t early = start + Rate / 20, late = start + Rate * 6 / 10;
    EXPECT_NEAR(rmsDbfs(channelOf(recording, 2, 1, early, Rate / 5)) - full, 0.0, 0.02);
    EXPECT_NEAR(rmsDbfs(channelOf(recording, 2, 1, late, Rate / 5)) - full, -6.02, 0.02);
    EXPECT_NEAR(rmsDbfs(channelOf(recording, 2, 0, late, Rate / 5)) - full, 0.0, 0.02);

    // Heard at once: a few tens of milliseconds after the place playback stood at when it was made.
    // That place is the position read out, which may be off by a few tens of milliseconds either way.
    std::int64_t turned = -1;
    // Steps through 5 ms blocks (220 frames) up to the late window and stops at the first block
    // whose right channel is more than 3 dB below full.
    for (std::int64_t f = start; turned < 0 && f + Rate / 200 <= late; f += Rate / 200)
        if (rmsDbfs(channelOf(recording, 2, 1, f, Rate / 200)) < full - 3.0) turned = f;
    ASSERT_GT(turned, start) << "the right channel never turned down";
    // Converts frames since the start to milliseconds, for comparison with the position read at
    // the change.
    const double turnedAtMs = double(turned - start) / FramesPerMs;
    EXPECT_GE(turnedAtMs, double(changedAtMs) - 50.0);
    EXPECT_LE(turnedAtMs, double(changedAtMs) + 60.0);
}

TEST_F(WaveAudioTest, WithNoServerOpenRaisesDriverLoadAtOnce)
{
    // Rate/10 frames make a 100 ms file.
    writeWavS16(dir.path("any.wav"), Rate, 2, noisePattern(Rate / 10, 2, 18));
    // A socket path that cannot exist, so connecting fails at once rather than timing out.
    ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/cdplayer/native");
    const int files = openFileCount();
    const auto began = std::chrono::steady_clock::now();
    // errorOf gives the number of the NumberedError that open throws.
    EXPECT_EQ(errorOf([&] { open("any.wav"); }), err::DriverLoad);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s) << "it waited instead of failing";
    // A failed open must close whatever it opened.
    EXPECT_EQ(openFileCount(), files);
}

TEST_F(WaveAudioTest, FilesThatAreNotSoundRaiseInvalidFilenameAndLeaveNothingOpen)
{
    // The QFile is a temporary, closed at the end of the statement, which leaves an empty file.
    QFile(dir.path("empty.wav")).open(QIODevice::WriteOnly);
    {
        QFile text(dir.path("text.wav"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("This is not a sound file, whatever its name says.\n");
    }
    writeWav(dir.path("aiff.wav"), {Rate, 2, SF_FORMAT_PCM_16}, {});  // a WAV with no frames
    QDir().mkdir(dir.path("folder.wav"));
    // Counted after setup, once the files above are closed, so only what a failed open leaves
    // behind can change them.
    const int files = openFileCount(), threads = threadCount();
    // A missing file, an empty one, text, a WAV with no frames and a folder must each be refused
    // with InvalidFilename.
    for (const char* name : {"missing.wav", "empty.wav", "text.wav", "aiff.wav", "folder.wav"}) {
        EXPECT_EQ(errorOf([&] { open(name); }), err::InvalidFilename) << name;
        EXPECT_EQ(openFileCount(), files) << name;
        EXPECT_EQ(threadCount(), threads) << name;
    }
}

TEST_F(WaveAudioTest, ALostServerIsReportedAndTheNextOpenWorksOnceItIsBack)
{
    writeWavS16(dir.path("lost.wav"), Rate, 2, noisePattern(2 * Rate, 2, 19));
    // A private server the test can stop and start, unlike the shared one.
    PrivateSoundServer server;
    ScopedEnv address("PULSE_SERVER", server.address());
    auto device = open("lost.wav");
    device->play();
    std::this_thread::sleep_for(200ms);
    // Stopping the server mid-play must be noticed by the device itself, not only at its next
    // call.
    server.stop();
    ASSERT_TRUE(events.waitFor(DeviceEvent::Failed, 5s));
    // The last event logged is the failure, and it carries InvalidDeviceId.
    EXPECT_EQ(events.all().back().errorNumber, err::InvalidDeviceId);
    EXPECT_EQ(device->mode(), MciMode::Stopped);
    // After the loss, play is refused, while stop succeeds without an error.
    EXPECT_EQ(errorOf([&] { device->play(); }), err::InvalidDeviceId);
    EXPECT_EQ(errorOf([&] { device->stop(); }), 0);
    // The old device is destroyed before the server comes back.
    device.reset();

    server.start();
    DeviceEvents again;
    // This time the device is opened through the factory by its type name.
    auto reopened = openMciDevice("WaveAudio", dir.path("lost.wav"), again.notifier());
    // The file lasts 2 s (2 × Rate frames), so from 1900 ms it reaches the end within 100 ms.
    reopened->seek(1900);
    reopened->play();
    EXPECT_TRUE(again.waitFor(DeviceEvent::Ended, 5s));
    EXPECT_EQ(reopened->positionMs(), 2000);
}

TEST(MciDeviceFactory, OpensWaveAudioByTypeInAnyCaseAndRejectsUnknownTypes)
{
    // This test has no fixture, so it checks for the server itself.
    ASSERT_TRUE(soundServerAvailable());
    TempDir dir;
    writeWavS16(dir.path("a.wav"), Rate, 2, noisePattern(Rate / 10, 2, 20));
    for (const char* type : {"WaveAudio", "waveaudio", "WAVEAUDIO"}) {
        // An empty notifier, since no events are wanted here.
        auto device = openMciDevice(type, dir.path("a.wav"), {});
        ASSERT_TRUE(device) << type;
        // Rate/10 frames are 100 ms.
        EXPECT_EQ(device->lengthMs(), 100);
        EXPECT_EQ(device->tracks(), 1);
        // A wave device has no eject and refuses it with NotAvailable.
        EXPECT_EQ(errorOf([&] { device->eject(); }), err::NotAvailable);
    }
    // An unknown type opens nothing and raises DeviceNotOpen.
    EXPECT_EQ(errorOf([&] { openMciDevice("Videodisc", dir.path("a.wav"), {}); }), err::DeviceNotOpen);
}
