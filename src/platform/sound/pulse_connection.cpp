// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound/pulse_connection.h"

#include "platform/runtime/numbered_error.h"

namespace platform {
namespace {

// Callbacks only wake the waiters; waitUntil then rechecks its own condition.
void onContextState(pa_context*, void* connection) { static_cast<const PulseConnection*>(connection)->signal(); }

void onOperationState(pa_operation*, void* connection) { static_cast<const PulseConnection*>(connection)->signal(); }

bool isFinal(pa_context_state_t state)
{
    // Ready, failed or terminated all end the wait; the connecting states in between keep it
    // going.
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

// A one-shot timer on the main loop that wakes the waiters at a deadline, so
// that waiting with a timeout needs no polling. Made and freed with the lock held.
class Alarm {
public:
    Alarm(const PulseConnection& connection, pa_mainloop_api* api, std::chrono::milliseconds after)
        : connection_(connection), api_(api)
    {
        // The deadline is in microseconds of the real-time clock: 1500 ms puts it 1,500,000 µs
        // from now.
        const pa_usec_t when = pa_rtclock_now() + static_cast<pa_usec_t>(after.count()) * PA_USEC_PER_MSEC;
        event_ = pa_context_rttime_new(connection.context(), when, &Alarm::ring, this);
    }
    ~Alarm()
    {
        if (event_) api_->time_free(event_);
    }
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;
    bool rang() const { return rang_; }

private:
    static void ring(pa_mainloop_api*, pa_time_event*, const timeval*, void* self)
    {
        auto* alarm = static_cast<Alarm*>(self);
        alarm->rang_ = true;
        alarm->connection_.signal();
    }
    const PulseConnection& connection_;
    pa_mainloop_api* api_;
    pa_time_event* event_ = nullptr;
    bool rang_ = false;
};

}  // namespace

PulseConnection::PulseConnection(const char* clientName, std::chrono::milliseconds timeout, PulseLoop loop)
{
    if (loop == PulseLoop::OwnThread)
        threaded_ = pa_threaded_mainloop_new();
    else
        plain_ = pa_mainloop_new();
    if (!threaded_ && !plain_) throw NumberedError(err::DriverLoad);
    context_ = pa_context_new(api(), clientName);
    if (!context_) {
        close();
        throw NumberedError(err::DriverLoad);
    }
    // Set before connecting, so no state change is missed; `this` is the connection the callback
    // wakes.
    pa_context_set_state_callback(context_, onContextState, this);
    bool ready = false;
    if (!threaded_ || pa_threaded_mainloop_start(threaded_) >= 0) {
        auto guard = lock();
        // With NOAUTOSPAWN, when no server runs the connection fails rather than starting one.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            waitUntil([this] { return isFinal(pa_context_get_state(context_)); }, timeout);
            // Read from the state afterwards, so a timeout and a failed connection both leave
            // `ready` false.
            ready = pa_context_get_state(context_) == PA_CONTEXT_READY;
        }
    }
    // Each failure frees what was made by hand, since no destructor runs for a constructor that
    // throws.
    if (!ready) {
        close();
        throw NumberedError(err::DriverLoad);
    }
}

PulseConnection::~PulseConnection() { close(); }

void PulseConnection::close()
{
    if (context_) {
        {
            auto guard = lock();
            // Removed before disconnecting, so the state change the disconnect causes signals no
            // object being torn down.
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        context_ = nullptr;
    }
    if (threaded_) {
        pa_threaded_mainloop_stop(threaded_);
        pa_threaded_mainloop_free(threaded_);
        threaded_ = nullptr;
    }
    if (plain_) {
        pa_mainloop_free(plain_);
        plain_ = nullptr;
    }
}

pa_mainloop_api* PulseConnection::api() const
{
    return threaded_ ? pa_threaded_mainloop_get_api(threaded_) : pa_mainloop_get_api(plain_);
}

bool PulseConnection::connected() const { return pa_context_get_state(context_) == PA_CONTEXT_READY; }

bool PulseConnection::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const
{
    Alarm alarm(*this, api(), timeout);
    // The threaded loop's wait releases the lock until a signal; the plain loop runs one blocking
    // iteration on this thread, which dispatches the callbacks itself, and a negative result means
    // the loop has quit.
    while (!done() && !alarm.rang()) {
        if (threaded_)
            pa_threaded_mainloop_wait(threaded_);
        else if (pa_mainloop_iterate(plain_, 1, nullptr) < 0)
            break;
    }
    // Checked once more, so a condition met just as the alarm rang still counts.
    return done();
}

bool PulseConnection::await(pa_operation* op, std::chrono::milliseconds timeout) const
{
    // A null operation means the request could not be sent.
    if (!op) return false;
    pa_operation_set_state_callback(op, onOperationState, const_cast<PulseConnection*>(this));
    // A dropped connection also ends the wait, since the operation would then never finish.
    waitUntil([this, op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING || !connected(); }, timeout);
    const bool completed = pa_operation_get_state(op) == PA_OPERATION_DONE;
    // A request still running at the timeout is cancelled, so its callback never runs later
    // against the caller's data, which lives on the caller's stack.
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    // Cleared before the last reference goes, so no later state change reaches this connection.
    pa_operation_set_state_callback(op, nullptr, nullptr);
    pa_operation_unref(op);
    return completed;
}

}  // namespace platform
