// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real player window (its controls pressed as a user would) and
// measures it. One measurement per process, so that the peak RSS is its own.
//   bench_player prepare DIR SECONDS            writes bench.wav, bench.mid, disc.cue/.bin, long.wav (65 s)
//   bench_player cpu wav|midi|cd FILE SECONDS SERVER_PID
//       plays to the end; prints "cpu <s> server <s> rss <kB> wall <s>"
//       (the disc is the one CDPLAYER_CD_DEVICE names; FILE is ignored for cd)
//   bench_player latency WAV                     prints "play <ms> seek <ms> pause <ms>"
//   bench_player readout WAV SECONDS             prints the read-out against what was heard
//   bench_player render MIDI flat|paced          renders the file with the player's own MIDI renderer and
//       synthesizer, with no stream and no window, 2048 frames at a time as the stream's feeder does:
//       "flat" as fast as it can (as fluidsynth -F does), "paced" at the song's own speed, 32
//       blocks at each wake-up as the feeder refills its ring; prints "cpu <s> rss <kB>"

#include "fixtures.h"
#include "proc_stats.h"

#include "platform/media/midi/midi_renderer.h"
#include "platform/media/midi/midi_synth.h"
#include "platform/media/midi/smf.h"
#include "support/dialog_answers.h"
#include "support/messages.h"
#include "support/monitor_recorder.h"
#include "support/sink_clock.h"
#include "support/sound_analysis.h"
#include "support/sound_server.h"
#include "window/cdplayer.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::MediaControl;
using Button = MediaControl::Button;
constexpr double FramesPerMs = bench::Rate / 1000.0;
constexpr double LongSeconds = 65.0;  // long.wav: the read-out is followed over a minute of it

// Runs the event loop for `ms`, with no polling of our own.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void press(cdplayer& w, Button b) { w.MMControl1->button(b)->click(); }

std::int64_t nowNs() { return testsupport::steadyNowNs(); }

double median(std::vector<double> v)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size())))];
}

// Opens a file through the window's own button and its (answered) dialog.
bool openFile(cdplayer& w, const std::string& kind, const QString& file)
{
    testsupport::DialogAnswers answers(file);
    if (kind == "wav") w.cmdDeviceWave->click();
    else if (kind == "midi") w.cmdDeviceMidi->click();
    else w.cmdDeviceCDPlayer->click();
    return w.MMControl1->isOpen();
}

int prepare(const QString& dir, double seconds)
{
    QDir().mkpath(dir);
    bench::writeBenchWav(dir + "/bench.wav", seconds);
    bench::writeBenchMidi(dir + "/bench.mid", seconds);
    bench::writeBenchDisc(dir, seconds);
    bench::writeBenchWav(dir + "/long.wav", LongSeconds);
    return 0;
}

int cpu(const std::string& kind, const QString& file, double seconds, pid_t server)
{
    testsupport::MessageCapture messages;
    cdplayer w;
    w.show();
    if (!openFile(w, kind, file)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        return 1;
    }
    runFor(300);  // settle: the window painted, the device open
    const std::vector<bench::ThreadCpu> threadsBefore = bench::selfThreadsCpu();
    const double selfBefore = bench::selfCpuSeconds();
    const double serverBefore = bench::processCpuSeconds(server);
    const auto start = std::chrono::steady_clock::now();
    press(w, Button::Play);
    runFor(static_cast<int>(seconds * 1000) + 600);  // to the end, and the stream drained
    // A busy machine can hold the end back a little; wait for it rather than cut the run short.
    for (int i = 0; i < 50 && w.MMControl1->Mode() == platform::MciMode::Playing; ++i) runFor(100);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double selfCpu = bench::selfCpuSeconds() - selfBefore;
    const double serverCpu = bench::processCpuSeconds(server) - serverBefore;
    if (std::getenv("BENCH_THREADS")) {  // where the time went, thread by thread (10 ms ticks)
        for (const bench::ThreadCpu& t : bench::selfThreadsCpu()) {
            double before = 0;
            for (const bench::ThreadCpu& b : threadsBefore) {
                if (b.tid == t.tid) before = b.seconds;
            }
            std::fprintf(stderr, "  thread %ld %-16s %.2f s\n", t.tid, t.name.c_str(), t.seconds - before);
        }
    }
    if (w.MMControl1->Mode() == platform::MciMode::Playing) {
        std::fprintf(stderr, "still playing after %.1f s\n", wall);
        return 1;
    }
    if (!messages.messages.empty()) {
        std::fprintf(stderr, "the window said: %s\n", qPrintable(messages.messages.front().text));
        return 1;
    }
    std::printf("cpu %.4f server %.4f rss %ld wall %.3f\n", selfCpu, serverCpu, bench::selfPeakRssKb(), wall);
    return 0;
}

int latency(const QString& wav)
{
    constexpr int SeekToMs = 6000;
    testsupport::MessageCapture messages;
    cdplayer w;
    w.show();
    if (!openFile(w, "wav", wav)) return 1;
    testsupport::setDefaultSinkVolume(65536);  // the window sets the speaker; the samples must pass unchanged
    testsupport::MonitorRecorder recorder;
    testsupport::SinkClock clock(recorder);
    runFor(300);

    const std::int64_t playNs = nowNs();
    const std::int64_t playAt = recorder.frames();
    press(w, Button::Play);
    runFor(1500);
    const std::int64_t seekNs = nowNs();
    const std::int64_t seekAt = recorder.frames();
    w.MMControl1->setTo(SeekToMs);
    w.MMControl1->setCommand("Seek");
    press(w, Button::Play);
    runFor(1000);
    const std::int64_t pauseNs = nowNs();
    const std::int64_t pauseAt = recorder.frames();
    press(w, Button::Pause);
    runFor(500);
    clock.stop();
    const std::vector<std::int16_t> heard = recorder.stop();

    const std::vector<std::int16_t> pattern = bench::benchPattern(10.0);
    const auto seekFrame = static_cast<std::size_t>(SeekToMs * FramesPerMs);
    const std::vector<std::int16_t> needle(pattern.begin() + 2 * seekFrame, pattern.begin() + 2 * (seekFrame + 441));
    const std::int64_t sound = testsupport::firstSoundFrame(heard, 2, 0, playAt);
    const std::int64_t there = testsupport::findSamples(heard, needle, 2, seekAt);
    const std::int64_t silence = testsupport::firstSilenceFrame(heard, 2, 441, pauseAt);
    auto ms = [&](std::int64_t pressNs, std::int64_t frame) {
        const std::int64_t at = frame < 0 ? -1 : clock.timeOfFrame(frame);
        return at < 0 ? -1.0 : double(at - pressNs) / 1e6;
    };
    std::printf("play %.2f seek %.2f pause %.2f\n", ms(playNs, sound), ms(seekNs, there), ms(pauseNs, silence));
    return sound < 0 || there < 0 || silence < 0 ? 1 : 0;
}

int readout(const QString& wav, double seconds)
{
    testsupport::MessageCapture messages;
    cdplayer w;
    w.show();
    if (!openFile(w, "wav", wav)) return 1;
    testsupport::MonitorRecorder recorder;
    testsupport::SinkClock clock(recorder);
    runFor(300);

    struct Sample {
        std::int64_t ns;
        std::int32_t positionMs;
        QString shown;
    };
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(seconds * 25));
    // Connected after the window's own handler, so this runs once the read-out has been updated.
    QObject::connect(w.MMControl1, &MediaControl::StatusUpdate, [&] {
        samples.push_back({nowNs(), w.MMControl1->Position(), w.txtTimeRun->text()});
    });
    const std::int64_t playAt = recorder.frames();
    press(w, Button::Play);
    runFor(static_cast<int>(seconds * 1000));
    press(w, Button::Pause);
    runFor(100);
    clock.stop();
    const std::vector<std::int16_t> heard = recorder.stop();
    const std::int64_t start = testsupport::firstSoundFrame(heard, 2, 0, playAt);
    if (start < 0) return 1;

    // The position each read-out update used, against what the sink had played by then.
    std::vector<double> errors;
    std::vector<double> absErrors;
    // When the shown seconds change, how far the sound was from where the text turns: the read-out
    // rounds to the nearest second, so "00:05" is due when 4.5 s have been heard.
    std::vector<double> textLags;
    std::vector<double> heardAt;  // where in the sound each error was taken
    QString lastShown;
    for (const Sample& s : samples) {
        const double heardFrames = clock.framesAt(s.ns);
        if (heardFrames <= double(start)) continue;
        const double heardMs = (heardFrames - double(start)) / FramesPerMs;
        heardAt.push_back(heardMs);
        errors.push_back(s.positionMs - heardMs);
        absErrors.push_back(std::abs(s.positionMs - heardMs));
        if (!lastShown.isEmpty() && s.shown != lastShown) {
            const QStringList parts = s.shown.trimmed().split(':');
            const int shownSeconds = parts.value(0).toInt() * 60 + parts.value(1).toInt();
            textLags.push_back(heardMs - (shownSeconds * 1000.0 - 500.0));
        }
        lastShown = s.shown;
    }
    // Drift: the signed error over the last 10 s heard against the first 10 s.
    std::vector<double> early;
    std::vector<double> late;
    const double last = heardAt.empty() ? 0 : heardAt.back();
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (heardAt[i] < 10'000) early.push_back(errors[i]);
        if (heardAt[i] > last - 10'000) late.push_back(errors[i]);
    }
    std::printf("updates %zu median_abs %.2f p95_abs %.2f max_abs %.2f median_signed %.2f drift %.2f "
                "text_lag_median %.2f text_lag_max %.2f\n",
                errors.size(), median(absErrors), percentile(absErrors, 0.95),
                absErrors.empty() ? NAN : *std::max_element(absErrors.begin(), absErrors.end()), median(errors),
                median(late) - median(early), median(textLags),
                textLags.empty() ? NAN : *std::max_element(textLags.begin(), textLags.end()));
    return 0;
}

int render(const QString& file, bool paced)
{
    constexpr std::size_t BlockFrames = 2048;
    constexpr int BlocksPerWakeUp = 32;
    const platform::smf::Song song = platform::smf::readSmfFile(file);
    platform::MidiSynth synth(platform::findSoundfont());
    platform::MidiRenderer renderer(song, synth);
    std::vector<std::int16_t> block(2 * BlockFrames);
    const auto blockTime = std::chrono::nanoseconds(1'000'000'000LL * BlockFrames / platform::MidiSynth::SampleRate);
    const double before = bench::selfCpuSeconds();
    auto due = std::chrono::steady_clock::now();
    for (int n = 1; renderer.render(block.data(), BlockFrames) == BlockFrames; ++n) {
        due += blockTime;
        if (paced && n % BlocksPerWakeUp == 0) std::this_thread::sleep_until(due);
    }
    std::printf("cpu %.4f rss %ld\n", bench::selfCpuSeconds() - before, bench::selfPeakRssKb());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    const std::string what = arg(0);
    if (what == "prepare" && args.size() == 3) return prepare(QString::fromStdString(arg(1)), std::stod(arg(2)));
    if (what == "cpu" && args.size() == 5)
        return cpu(arg(1), QString::fromStdString(arg(2)), std::stod(arg(3)), static_cast<pid_t>(std::stol(arg(4))));
    if (what == "latency" && args.size() == 2) return latency(QString::fromStdString(arg(1)));
    if (what == "readout" && args.size() == 3) return readout(QString::fromStdString(arg(1)), std::stod(arg(2)));
    if (what == "render" && args.size() == 3 && (arg(2) == "flat" || arg(2) == "paced"))
        return render(QString::fromStdString(arg(1)), arg(2) == "paced");
    std::fprintf(stderr, "usage: see the comment at the top of bench/bench_player.cpp\n");
    return 2;
}
