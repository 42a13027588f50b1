// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection to the sound server: a PulseAudio main loop and a context on
// it. Streams and the mixer build on this.
//
// The main loop runs either on a thread of its own, for connections that live
// and get news while nobody waits on them (streams, open mixer handles), or on
// the calling thread while it waits, for a connection made for one request,
// which then needs no thread and no hand-overs between threads.
//
// Every libpulse call on context(), and on anything made from it, needs the
// lock: hold a Lock for as short a time as possible. Callbacks run on the
// main loop's thread with the lock already held. A connection whose loop runs
// on the caller's thread has no lock to take: one thread at a time uses it (it
// may be handed from one thread to another in between).

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <pulse/volume.h>

#include <chrono>
#include <functional>

namespace platform {

enum class PulseLoop { OwnThread, CallerThread };

class PulseConnection {
public:
    // Connects to the default server. With no server (or none answering within
    // `timeout`) it raises DriverLoad; "Connection refused" comes back at once.
    explicit PulseConnection(const char* clientName, std::chrono::milliseconds timeout = std::chrono::seconds(3),
                             PulseLoop loop = PulseLoop::OwnThread);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Holds the main loop's lock, if it has one, for its lifetime. Never hold it from inside a callback.
    class Lock {
    public:
        explicit Lock(pa_threaded_mainloop* loop) : loop_(loop)
        {
            if (loop_) pa_threaded_mainloop_lock(loop_);
        }
        ~Lock()
        {
            if (loop_) pa_threaded_mainloop_unlock(loop_);
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };
    [[nodiscard]] Lock lock() const { return Lock(threaded_); }

    pa_context* context() const { return context_; }

    // True while the context is connected. Call with the lock held.
    bool connected() const;

    // Wakes a thread waiting in waitUntil(); safe from callbacks. A waiter on the
    // caller's thread looks again after every event, so it needs no waking.
    void signal() const
    {
        if (threaded_) pa_threaded_mainloop_signal(threaded_, 0);
    }

    // With the lock held: waits until `done()` is true or `timeout` passes,
    // releasing the lock while it sleeps. Callbacks that change what `done`
    // looks at must call signal(). Returns done().
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;

    // With the lock held: waits for an operation to finish (its own callback
    // has run by then), cancelling it after `timeout`. Takes ownership of `op`.
    // Returns true when it completed; false for a null op, a timeout or a lost server.
    bool await(pa_operation* op, std::chrono::milliseconds timeout = std::chrono::seconds(2)) const;

private:
    void close();
    pa_mainloop_api* api() const;

    pa_threaded_mainloop* threaded_ = nullptr;  // one of these two
    pa_mainloop* plain_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace platform
