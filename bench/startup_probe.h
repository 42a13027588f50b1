// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the start-up programs: reports on stdout, in CLOCK_MONOTONIC
// nanoseconds, when the window is first exposed on the screen ("mapped") and
// when the event loop first has nothing left to do after that ("idle"), and the
// CPU time of all its threads by then in microseconds ("cpu"), then
// ends the process at once so that nothing after start-up is timed.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace bench {

inline long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class StartupProbe : public QObject {
public:
    // Call before show(); the window's native handle is created here.
    explicit StartupProbe(QWidget& window)
    {
        window.winId();
        window.windowHandle()->installEventFilter(this);
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                         [this] { onIdle(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && mappedNs_ == 0 && static_cast<QWindow*>(watched)->isExposed())
            mappedNs_ = monotonicNs();
        return false;
    }

private:
    void onIdle()
    {
        if (mappedNs_ == 0) return;
        const long long idleNs = monotonicNs();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long long cpuUs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
                                usage.ru_stime.tv_usec;
        std::printf("mapped %lld\nidle %lld\ncpu %lld\n", mappedNs_, idleNs, cpuUs);
        std::fflush(stdout);
        std::_Exit(0);
    }

    long long mappedNs_ = 0;
};

}  // namespace bench
