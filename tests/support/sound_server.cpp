// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sound_server.h"

#include <QProcess>
#include <QRegularExpression>

namespace testsupport {

namespace {
// Runs pactl; true when it ended well within 5 s.
bool runs(QProcess& p, const QStringList& args)
{
    // pactl is looked up on PATH. A process that fails to start never finishes, so this returns
    // false.
    p.start("pactl", args);
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What pactl printed; empty when it failed.
QString pactl(const QStringList& args)
{
    // Callers cannot tell a failed run from empty output, since both give an empty string.
    QProcess p;
    if (!runs(p, args)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

QString testSinkName()
{
    // CDPLAYER_TEST_SINK overrides the name when it is set and non-empty.
    const QString sink = qEnvironmentVariable("CDPLAYER_TEST_SINK");
    return sink.isEmpty() ? QStringLiteral("cdplayer_test") : sink;
}

// The server counts as available when pactl info succeeds.
bool soundServerAvailable() { return runPactl({"info"}); }

bool runPactl(const QStringList& args)
{
    QProcess p;
    return runs(p, args);
}

std::vector<long> defaultSinkVolumes() { return sinkVolumes("@DEFAULT_SINK@"); }

std::vector<long> sinkVolumes(const QString& sink)
{
    // "Volume: front-left: 50000 /  76% / -7.15 dB,   front-right: 50000 / ..."
    const QString text = pactl({"get-sink-volume", sink});
    std::vector<long> volumes;
    static const QRegularExpression channel(R"(:\s*(\d+)\s*/)");
    // Only the first line is read. Each ": number /" on it gives one channel's raw volume, so the
    // example above yields 50000 and 50000. An empty vector means pactl failed or printed no such
    // line.
    for (auto it = channel.globalMatch(text.section('\n', 0, 0)); it.hasNext();)
        volumes.push_back(it.next().captured(1).toLong());
    return volumes;
}

// The result is ignored; read the volume back to check it.
void setDefaultSinkVolume(long raw) { pactl({"set-sink-volume", "@DEFAULT_SINK@", QString::number(raw)}); }

int serverClientCount()
{
    const QString text = pactl({"list", "short", "clients"});
    // pactl prints one line per client, so a failed pactl gives 0.
    return static_cast<int>(text.split('\n', Qt::SkipEmptyParts).size());
}

long testSinkConfiguredLatencyUs()
{
    // One block a sink: "Name: cdplayer_test" ... "Latency: 2733 usec, configured 20000 usec"
    const QString text = pactl({"list", "sinks"});
    static const QRegularExpression configured(R"(Latency:\s*\d+ usec, configured (\d+) usec)");
    // The listing is split before each "Sink #" line, one block per sink. The "\n" after the name
    // keeps "cdplayer_test" from matching a sink whose name only starts with it.
    for (const QString& block : text.split(QRegularExpression(R"(\n(?=Sink #))"))) {
        if (!block.contains("Name: " + testSinkName() + "\n")) continue;
        const auto match = configured.match(block);
        // Only the test sink's block is read. The result is -1 if that block shows no configured
        // latency or if no block matches.
        return match.hasMatch() ? match.captured(1).toLong() : -1;
    }
    return -1;
}

long playbackBufferLatencyUs()
{
    static const QRegularExpression buffer(R"(Buffer Latency:\s*(\d+) usec)");
    // Only the first Buffer Latency in the listing is taken, so with several sink inputs it is the
    // first one's.
    const auto match = buffer.match(pactl({"list", "sink-inputs"}));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

bool soundServerIsPipeWire() { return pactl({"info"}).contains(QRegularExpression(R"(Server Name:.*PipeWire)")); }

long playbackNodeLatencyUs()
{
    // node.latency = "882/44100": frames at a rate
    static const QRegularExpression latency(R"re(node\.latency = "(\d+)/(\d+)")re");
    const auto match = latency.match(pactl({"list", "sink-inputs"}));
    if (!match.hasMatch() || match.captured(2).toLong() <= 0) return -1;
    // Frames times a million, divided by the rate: "882/44100" gives 882*1000000/44100 = 20000 µs,
    // using integer division. A missing or zero rate has already returned -1.
    return match.captured(1).toLong() * 1'000'000 / match.captured(2).toLong();
}

int loadNullSink(const QString& name)
{
    bool ok = false;
    // pactl prints the new module's index; output that is not an integer gives -1.
    const int index = pactl({"load-module", "module-null-sink", "sink_name=" + name, "rate=44100", "channels=2"})
                          .trimmed()
                          .toInt(&ok);
    return ok ? index : -1;
}

bool unloadModule(int index) { return runPactl({"unload-module", QString::number(index)}); }

bool setDefaultSink(const QString& name)
{
    pactl({"set-default-sink", name});
    // pactl's own result is ignored. Success means the server now reports this sink as the
    // default.
    return defaultSinkName() == name;
}

QString defaultSinkName() { return pactl({"get-default-sink"}).trimmed(); }

int sinkSampleRate(const QString& sink)
{
    // One block a sink: "Name: cdplayer_test" ... "s16le 2ch 44100Hz"; the rate is the one figure in Hz.
    static const QRegularExpression rate(R"((\d+)Hz)");
    for (const QString& block : pactl({"list", "sinks"}).split(QRegularExpression(R"(\n(?=Sink #))"))) {
        if (!block.contains("Name: " + sink + "\n")) continue;
        const auto match = rate.match(block);
        // 0 when the sink's block is missing or shows no rate.
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }
    return 0;
}

NoSoundServer::NoSoundServer() : saved_(qgetenv("PULSE_SERVER"))
{
    // A socket path that does not exist, so connections from this process fail as if no server
    // were running.
    qputenv("PULSE_SERVER", "unix:/nonexistent/cdplayer-no-server/native");
}

// Puts back the value read at construction.
NoSoundServer::~NoSoundServer() { qputenv("PULSE_SERVER", saved_); }

}  // namespace testsupport
