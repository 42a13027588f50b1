// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A second, private sound server (scripts/sound-server in its own folder, PulseAudio or PipeWire
// as $CDPLAYER_SOUND_SERVER says) for tests that take a server away; and a way to point this
// process at any server.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class PrivateSoundServer {
public:
    // Starts a server with its own null sink; throws std::runtime_error if it does not come up.
    explicit PrivateSoundServer(const QString& sinkName = QStringLiteral("cdplayer_private"));
    ~PrivateSoundServer();  // thaws it and stops it if still running
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    QByteArray address() const;  // for PULSE_SERVER
    QString sinkName() const { return sink_; }
    void start();
    void stop();  // returns once the server has exited
    void kill();  // SIGKILL, as a crash would end it; returns once its processes are gone
    // SIGSTOP: the server stops answering, as a hung one would, until thaw() (SIGCONT).
    void freeze();
    void thaw();

private:
    QTemporaryDir dir_;
    QString sink_;
    bool running_ = false;
    bool frozen_ = false;
};

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

}  // namespace testsupport
