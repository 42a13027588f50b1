// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The private sound server that ./test starts: tests that need it fail when it is missing.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

// The null sink of the test server; its monitor is "<sink>.monitor".
QString testSinkName();

// True when the test server answers.
bool soundServerAvailable();

// The raw volume of each channel of the default sink (65536 is 100 %), read with pactl.
std::vector<long> defaultSinkVolumes();
void setDefaultSinkVolume(long raw);
// The same for a sink by its name.
std::vector<long> sinkVolumes(const QString& sink);

// Runs pactl against this process's server; true when it succeeded.
bool runPactl(const QStringList& args);

// How many clients the server has now.
int serverClientCount();

// How far ahead of what is heard the test sink mixes, as the server has set it for the streams
// playing to it, in microseconds; -1 when pactl does not say.
long testSinkConfiguredLatencyUs();

// How much of the first playing stream the server holds now, in microseconds; -1 when none plays.
// (pipewire-pulse keeps this to itself and says 0.)
long playbackBufferLatencyUs();

// True when the server is PipeWire's (pipewire-pulse), as `pactl info` names it.
bool soundServerIsPipeWire();

// The graph period that pipewire-pulse asks for on behalf of the first playing stream (its
// node.latency), in microseconds; -1 when none plays or the server does not say.
long playbackNodeLatencyUs();

// Adds a null sink (stereo, 44.1 kHz) to the server; returns its module's index, or -1.
int loadNullSink(const QString& name);
bool unloadModule(int index);
bool setDefaultSink(const QString& name);
QString defaultSinkName();
// The sample rate of a sink, from pactl; 0 when pactl does not say.
int sinkSampleRate(const QString& sink);

// Points this process at a server that is not there, for as long as it lives.
class NoSoundServer {
public:
    NoSoundServer();
    ~NoSoundServer();
    NoSoundServer(const NoSoundServer&) = delete;
    NoSoundServer& operator=(const NoSoundServer&) = delete;

private:
    QByteArray saved_;
};

}  // namespace testsupport
