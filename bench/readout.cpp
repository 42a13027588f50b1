// SPDX-License-Identifier: GPL-3.0-or-later
// The player's position against what the sink plays, read over MPRIS as any desktop client reads it:
//   bench_readout WAV PHASE_MS SEEK_TO_MS [verbose]
// records the test sink's monitor, prints "ready" once samples arrive and waits for a line on stdin
// (the player, playing WAV, has been started meanwhile). Once the player's name is on the session
// bus it reads the Position property every 50 ms: for PHASE_MS ("start"), then across Pause, half a
// second, Play and PHASE_MS more ("resume"), then after SetPosition to SEEK_TO_MS ("seek"). MPRIS
// Position is the position the window's time read-out shows. Each read is placed at the middle of
// its call. The sink's clock is placed on ours by SinkClock, and the monitor's samples tell which
// frame of WAV was heard at each moment (HeardFrames). A read's error is the smaller of two: how
// far its position lies from the frame heard at that moment (in a silence, from the frame heard
// next), and how long before or after that moment the sink played the frame it names (where the
// sound jumps, that is how early or late the read-out made the same jump). Positive: ahead of
// the sound. Prints a line a phase:
//   PHASE reads N skipped N median MS max MS signed MS rtt MS
// the median and largest |error|, the median signed error and the longest call.

#include "heard_frames.h"
#include "support/monitor_recorder.h"
#include "support/sink_clock.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::steadyNowNs;

constexpr double Rate = 44100;
constexpr auto ReadEvery = 50ms;
const QString Service = QStringLiteral("org.mpris.MediaPlayer2.MavoCdPlayer");
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

std::vector<std::int16_t> readWav(const char* path)
{
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path, SFM_READ, &info), sf_close);
    if (!file || info.channels != 2 || info.samplerate != int(Rate))
        throw std::runtime_error(std::string("not a 44.1 kHz stereo WAV: ") + path);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames * 2));
    samples.resize(static_cast<std::size_t>(sf_readf_short(file.get(), samples.data(), info.frames) * 2));
    return samples;
}

class Player {
public:
    explicit Player(QDBusConnection bus) : bus_(std::move(bus)) {}

    void waitForName(std::chrono::milliseconds timeout) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!bus_.interface()->isServiceRegistered(Service).value()) {
            if (std::chrono::steady_clock::now() > end) throw std::runtime_error("the player never came on the bus");
            std::this_thread::sleep_for(5ms);
        }
    }
    QVariant property(const QString& name) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            Service, ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << PlayerInterface << name;
        return answer(get).arguments().value(0).value<QDBusVariant>().variant();
    }
    void act(const QString& method, const QVariantList& arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(Service, ObjectPath, PlayerInterface, method);
        message.setArguments(arguments);
        answer(message);
    }
    QString trackId() const
    {
        const QVariantMap metadata = qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata")));
        return metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    }

private:
    QDBusMessage answer(const QDBusMessage& message) const
    {
        const QDBusMessage reply = bus_.call(message, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw std::runtime_error(message.member().toStdString() + ": " + reply.errorMessage().toStdString());
        return reply;
    }

    QDBusConnection bus_;
};

struct Read {
    int phase;
    std::int64_t ns;  // the middle of the call
    std::int64_t callNs;
    double positionMs;
};

const char* const PhaseNames[] = {"start", "resume", "seek"};

// Reads the position every ReadEvery for `span`, as phase `phase`.
void readFor(const Player& player, int phase, std::chrono::milliseconds span, std::vector<Read>& reads)
{
    const auto end = std::chrono::steady_clock::now() + span;
    auto next = std::chrono::steady_clock::now();
    while (next < end) {
        const std::int64_t before = steadyNowNs();
        const qlonglong us = player.property(QStringLiteral("Position")).toLongLong();
        const std::int64_t after = steadyNowNs();
        reads.push_back({phase, (before + after) / 2, after - before, double(us) / 1000.0});
        next += ReadEvery;
        std::this_thread::sleep_until(next);
    }
}

// The read's error in ms (see the top of the file), or NaN when the recording does not cover it.
double errorOf(const Read& read, const testsupport::SinkClock& clock, const bench::HeardFrames& heard)
{
    const double recorded = clock.framesAt(read.ns);
    if (recorded < 0) return NAN;
    const double frame = heard.fileFrameAt(recorded);
    if (frame < 0) return NAN;
    const double shown = read.positionMs * Rate / 1000.0;
    double error = (shown - frame) * 1000.0 / Rate;
    for (const std::int64_t at : heard.recordedFramesOf(static_cast<std::int64_t>(std::floor(shown)))) {
        const std::int64_t ns = clock.timeOfFrame(at);
        const double early = double(ns - read.ns) / 1e6;
        if (ns >= 0 && std::abs(early) < std::abs(error)) error = early;
    }
    return error;
}

double median(std::vector<double> values)
{
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int measure(int argc, char** argv)
{
    const std::vector<std::int16_t> file = readWav(argv[1]);
    const std::chrono::milliseconds phase(std::atoi(argv[2]));
    const qlonglong seekToUs = std::atoll(argv[3]) * 1000;
    const bool verbose = argc > 4 && std::string(argv[4]) == "verbose";

    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) throw std::runtime_error("no session bus");
    const Player player(bus);
    testsupport::MonitorRecorder recorder;
    testsupport::SinkClock clock(recorder);
    std::this_thread::sleep_for(300ms);  // arrivals to place the sink's clock
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) return 1;

    std::vector<Read> reads;
    player.waitForName(15s);
    readFor(player, 0, phase, reads);
    player.act(QStringLiteral("Pause"));
    readFor(player, 1, 500ms, reads);
    player.act(QStringLiteral("Play"));
    readFor(player, 1, phase, reads);
    const std::int64_t seekNs = steadyNowNs();
    player.act(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(player.trackId())), seekToUs});
    if (verbose) std::fprintf(stderr, "seek sent %.4f answered %.4f\n", seekNs / 1e9, steadyNowNs() / 1e9);
    readFor(player, 2, phase, reads);
    std::this_thread::sleep_for(300ms);  // the sink's clock placed beyond the last read
    clock.stop();
    const bench::HeardFrames heard(file, recorder.stopAfter(300ms));
    if (verbose) {
        for (const auto& run : heard.runs())
            std::fprintf(stderr, "run: at %.4f recorded %lld file %lld frames %lld\n",
                         clock.timeOfFrame(run.recorded) / 1e9, (long long)run.recorded, (long long)run.file,
                         (long long)run.frames);
    }

    int failed = 0;
    for (int p = 0; p < 3; ++p) {
        std::vector<double> signedMs, absMs;
        double longestCall = 0;
        int skipped = 0;
        for (const Read& read : reads) {
            if (read.phase != p) continue;
            const double error = errorOf(read, clock, heard);
            if (verbose)
                std::fprintf(stderr, "%s %.3f position %.0f error %.2f call %.2f\n", PhaseNames[p], read.ns / 1e9,
                             read.positionMs, error, read.callNs / 1e6);
            if (std::isnan(error)) {
                ++skipped;
                continue;
            }
            signedMs.push_back(error);
            absMs.push_back(std::abs(error));
            longestCall = std::max(longestCall, read.callNs / 1e6);
        }
        std::printf("%s reads %zu skipped %d median %.2f max %.2f signed %.2f rtt %.2f\n", PhaseNames[p], absMs.size(),
                    skipped, median(absMs), absMs.empty() ? NAN : *std::max_element(absMs.begin(), absMs.end()),
                    median(signedMs), longestCall);
        if (absMs.size() < 10) ++failed;
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s WAV PHASE_MS SEEK_TO_MS [verbose]\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    try {
        return measure(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_readout: %s\n", error.what());
        return 1;
    }
}
