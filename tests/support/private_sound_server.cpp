// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/private_sound_server.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

namespace testsupport {
namespace {

// Runs the sound-server script with a command and this server's folder, passing the sink name in
// CDPLAYER_TEST_SINK. It is true only if the script exits normally with code 0 within 20 s.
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

// The server's socket inside its own folder: "unix:" followed by the folder path and
// "/pulse/native".
QByteArray PrivateSoundServer::address() const { return "unix:" + dir_.filePath("pulse/native").toUtf8(); }

void PrivateSoundServer::start()
{
    // Does nothing on a running server; a failed start throws and leaves running_ false.
    if (running_) return;
    if (!runScript("start", dir_.path(), sink_)) throw std::runtime_error("the private sound server did not start");
    running_ = true;
}

void PrivateSoundServer::stop()
{
    if (!running_) return;
    // A frozen server is thawed first, so it can take part in being stopped.
    thaw();
    // The stop script's result is ignored: running_ is cleared even if the script failed.
    runScript("stop", dir_.path(), sink_);
    running_ = false;
}

void PrivateSoundServer::freeze()
{
    // Freezing needs a running server and happens once; thaw() undoes it.
    if (!running_ || frozen_) return;
    if (!runScript("freeze", dir_.path(), sink_)) throw std::runtime_error("the private sound server did not stop");
    frozen_ = true;
}

void PrivateSoundServer::thaw()
{
    if (!frozen_) return;
    runScript("thaw", dir_.path(), sink_);
    frozen_ = false;
}

void PrivateSoundServer::kill()
{
    if (!running_) return;
    // Thawed first, as in stop(). If the kill script fails, this throws and running_ stays true.
    thaw();
    if (!runScript("kill", dir_.path(), sink_))
        throw std::runtime_error("the private sound server could not be killed");
    running_ = false;
}

// had_ is kept apart from old_ because qgetenv gives an empty value both for an unset variable and
// for one set to empty. name_ keeps the pointer only, so the string must outlive the object.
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
