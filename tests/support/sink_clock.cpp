// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sink_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace testsupport {

namespace {
// A double, so the frame-to-nanosecond conversions below divide in floating point.
constexpr double Rate = MonitorRecorder::Rate;
}

std::int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// thread_ is the last member declared, so the mutex, the arrivals and quit_ exist before watch()
// starts on it.
SinkClock::SinkClock(const MonitorRecorder& recorder) : recorder_(recorder), thread_([this] { watch(); }) {}

SinkClock::~SinkClock() { stop(); }

// The watcher sees quit_ within one 50 ms wait. joinable() makes the second call, from the
// destructor, do nothing.
void SinkClock::stop()
{
    quit_ = true;
    if (thread_.joinable()) thread_.join();
}

std::int64_t SinkClock::timeOfFrame(std::int64_t f) const
{
    std::lock_guard lock(mutex_);
    if (arrivals_.empty() || f < arrivals_.front().from || f >= arrivals_.back().to) return -1;
    // Uses only arrivals whose first frame lies within one second (44100 frames) of f. Example: a
    // block from frame 44100 arriving at 2.0e9 ns implies an origin of 1.0e9, which places frame
    // 22050 at 1.5e9 ns.
    const double origin = originNear([f](const Arrival& a) { return std::abs(double(a.from - f)) <= Rate; });
    return std::isinf(origin) ? -1 : static_cast<std::int64_t>(origin + double(f) * 1e9 / Rate);
}

double SinkClock::framesAt(std::int64_t ns) const
{
    std::lock_guard lock(mutex_);
    // Needs two arrivals to have a span to lie within; the neighbourhood here is one second of
    // arrival time. With origin 1.0e9, ns = 1.5e9 gives 22050 frames.
    if (arrivals_.size() < 2 || ns < arrivals_.front().ns || ns >= arrivals_.back().ns) return -1;
    const double origin = originNear([ns](const Arrival& a) { return std::abs(double(a.ns - ns)) <= 1e9; });
    return std::isinf(origin) ? -1 : (double(ns) - origin) * Rate / 1e9;
}

// The earliest implied start of frame 0 among the arrivals `near` picks; infinite if it picks
// none (no block for a second, which a working recorder never shows).
template <typename Near>
double SinkClock::originNear(Near near) const
{
    double origin = INFINITY;
    for (const Arrival& a : arrivals_) {
        if (near(a)) origin = std::min(origin, double(a.ns) - double(a.from) * 1e9 / Rate);
    }
    return origin;
}

void SinkClock::watch()
{
    // Starts from what is already recorded, so the first arrival covers only frames from here on.
    std::int64_t seen = recorder_.frames();
    while (!quit_) {
        if (!recorder_.waitForFrames(seen + 1, std::chrono::milliseconds(50))) continue;
        // The time is stamped right after the wake and before the count is read, so the arrival is
        // not stamped later than it needs to be.
        const std::int64_t at = steadyNowNs();
        const std::int64_t now = recorder_.frames();
        // The lock is held only for the push, not during the wait, so readers never block for the
        // 50 ms.
        std::lock_guard lock(mutex_);
        arrivals_.push_back({seen, now, at});
        seen = now;
    }
}

}  // namespace testsupport
