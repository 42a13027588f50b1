// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Collects what a device reports through its notifier, from any thread, and
// lets a test wait for it.

#include "platform/media/device/mci_device.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace testsupport {

class DeviceEvents {
public:
    struct Event {
        platform::DeviceEvent event;
        int errorNumber;
    };

    // The notifier to give a device; this object must outlive the device.
    platform::DeviceNotifier notifier()
    {
        return [this](platform::DeviceEvent e, int number) {
            std::lock_guard lock(mutex_);
            events_.push_back({e, number});
            changed_.notify_all();
        };
    }

    // Waits until `event` has been reported at least `times` times.
    bool waitFor(platform::DeviceEvent event, std::chrono::milliseconds timeout, int times = 1)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return countLocked(event) >= times; });
    }

    int count(platform::DeviceEvent event) const
    {
        std::lock_guard lock(mutex_);
        return countLocked(event);
    }

    std::vector<Event> all() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    int countLocked(platform::DeviceEvent event) const
    {
        int n = 0;
        for (const Event& e : events_) n += e.event == event;
        return n;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

}  // namespace testsupport
