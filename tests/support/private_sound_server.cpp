// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/private_sound_server.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

bool runScript(const QString& command, const QString& dir, const QString& sink)
{
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CDPLAYER_TEST_SINK", sink);
    script.setProcessEnvironment(env);
    script.start(QStringLiteral(CDPLAYER_SOURCE_DIR "/scripts/sound-server"), {command, dir});
    return script.waitForFinished(20000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

}  // namespace

PrivateSoundServer::PrivateSoundServer(const QString& sinkName) : sink_(sinkName)
{
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder for a sound server");
    start();
}

PrivateSoundServer::~PrivateSoundServer() { stop(); }

QByteArray PrivateSoundServer::address() const { return "unix:" + dir_.filePath("pulse/native").toUtf8(); }

void PrivateSoundServer::start()
{
    if (running_) return;
    if (!runScript("start", dir_.path(), sink_)) throw std::runtime_error("the private sound server did not start");
    running_ = true;
}

void PrivateSoundServer::stop()
{
    if (!running_) return;
    thaw();
    runScript("stop", dir_.path(), sink_);
    running_ = false;
}

namespace {

// Running, not a zombie left for its parent to reap.
bool alive(pid_t pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray fields = stat.readAll();
    const qsizetype afterName = fields.lastIndexOf(')');
    return afterName >= 0 && fields.size() > afterName + 2 && fields[afterName + 2] != 'Z';
}

}  // namespace

pid_t PrivateSoundServer::pid() const
{
    QFile pidFile(dir_.filePath("pulse/pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) throw std::runtime_error("the private sound server has no pid file");
    return pidFile.readAll().trimmed().toInt();
}

void PrivateSoundServer::freeze()
{
    if (!running_ || frozen_) return;
    const pid_t server = pid();
    if (server <= 0 || ::kill(server, SIGSTOP) != 0) throw std::runtime_error("the private sound server did not stop");
    frozen_ = true;
}

void PrivateSoundServer::thaw()
{
    if (!frozen_) return;
    const pid_t server = pid();
    if (server > 0) ::kill(server, SIGCONT);
    frozen_ = false;
}

void PrivateSoundServer::kill()
{
    if (!running_) return;
    thaw();
    const pid_t pid = this->pid();
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) throw std::runtime_error("the private sound server could not be killed");
    for (int i = 0; i < 500 && alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QFile::remove(dir_.filePath("pulse/pid"));
    running_ = false;
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
}

}  // namespace testsupport
