#include "support/sound_server.h"

#include <QProcess>

namespace testsupport {

QString testSinkName()
{
    const QString sink = qEnvironmentVariable("CDPLAYER_TEST_SINK");
    return sink.isEmpty() ? QStringLiteral("cdplayer_test") : sink;
}

bool soundServerAvailable()
{
    QProcess pactl;
    pactl.start("pactl", {"info"});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

}  // namespace testsupport
