#include "support/sound_server.h"

#include <QProcess>
#include <QRegularExpression>

namespace testsupport {

namespace {
QString pactl(const QStringList& args)
{
    QProcess p;
    p.start("pactl", args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

QString testSinkName()
{
    const QString sink = qEnvironmentVariable("CDPLAYER_TEST_SINK");
    return sink.isEmpty() ? QStringLiteral("cdplayer_test") : sink;
}

bool soundServerAvailable()
{
    QProcess p;
    p.start("pactl", {"info"});
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::vector<long> defaultSinkVolumes()
{
    // "Volume: front-left: 50000 /  76% / -7.15 dB,   front-right: 50000 / ..."
    const QString text = pactl({"get-sink-volume", "@DEFAULT_SINK@"});
    std::vector<long> volumes;
    static const QRegularExpression channel(R"(:\s*(\d+)\s*/)");
    for (auto it = channel.globalMatch(text.section('\n', 0, 0)); it.hasNext();) volumes.push_back(it.next().captured(1).toLong());
    return volumes;
}

void setDefaultSinkVolume(long raw) { pactl({"set-sink-volume", "@DEFAULT_SINK@", QString::number(raw)}); }

int serverClientCount()
{
    const QString text = pactl({"list", "short", "clients"});
    return static_cast<int>(text.split('\n', Qt::SkipEmptyParts).size());
}

NoSoundServer::NoSoundServer() : saved_(qgetenv("PULSE_SERVER"))
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/cdplayer-no-server/native");
}

NoSoundServer::~NoSoundServer() { qputenv("PULSE_SERVER", saved_); }

}  // namespace testsupport
