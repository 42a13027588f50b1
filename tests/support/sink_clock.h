// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When the test sink played each frame that a MonitorRecorder took. The null sink
// renders a block of about 10 ms at the start of the block's time and the monitor
// delivers it at once; a thread notes when each block arrives. A block can arrive
// late (our thread or the server scheduled late on a busy machine) but never
// before its time, and the sink runs on the same steady clock as ours. So each
// arrival bounds from above the moment frame 0 would have been played (its time
// less its first frame's offset), and the smallest bound among the arrivals
// within a second places every frame near them. (The monitor's own delivery
// delay, well under a block, is not taken off: times come out that much late.)

#include "support/monitor_recorder.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// The steady clock in nanoseconds, the clock SinkClock's times are on.
std::int64_t steadyNowNs();

class SinkClock {
public:
    explicit SinkClock(const MonitorRecorder& recorder);
    ~SinkClock();
    SinkClock(const SinkClock&) = delete;
    SinkClock& operator=(const SinkClock&) = delete;

    // Stops noting arrivals (call before the recorder stops); the times stay readable.
    void stop();
    // The time frame `f` of the recording was played, or -1 if no block holding it arrived.
    std::int64_t timeOfFrame(std::int64_t f) const;
    // How many frames of the recording the sink had played at time `ns`, or -1 outside it.
    double framesAt(std::int64_t ns) const;

private:
    struct Arrival {
        std::int64_t from;  // the block's frames: from..to-1
        std::int64_t to;
        std::int64_t ns;    // when it arrived
    };
    template <typename Near>
    double originNear(Near near) const;
    void watch();

    const MonitorRecorder& recorder_;
    mutable std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

}  // namespace testsupport
