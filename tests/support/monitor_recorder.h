// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Records what the test sink plays, from its monitor, in this process:
// 44.1 kHz s16 stereo, the sink's own format, so the samples are exact.

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace testsupport {

class MonitorRecorder {
public:
    // Starts recording "<sink>.monitor" and returns once samples are arriving.
    // Throws std::runtime_error when the server or the sink is not there.
    explicit MonitorRecorder(const QString& sink = QString());
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    static constexpr int Rate = 44100;
    static constexpr int Channels = 2;

    // Frames recorded so far.
    std::int64_t frames() const;
    // Waits until at least `count` frames are recorded; false on timeout.
    bool waitForFrames(std::int64_t count, std::chrono::milliseconds timeout) const;
    // Stops recording and returns every interleaved sample taken.
    std::vector<std::int16_t> stop();
    // The monitor lags what the sink has played, by more on a busy machine: records
    // `tail` more of the monitor's own time (waiting up to 3 s beyond it), then stops.
    std::vector<std::int16_t> stopAfter(std::chrono::milliseconds tail);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
