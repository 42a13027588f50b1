// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/monitor_recorder.h"

#include "platform/sound/pulse_connection.h"
#include "support/sound_server.h"

#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <stdexcept>

namespace testsupport {

// The recorder's state, kept behind a pointer so the header needs no PulseAudio types; impl_.get()
// is the user data both stream callbacks receive.
struct MonitorRecorder::Impl {
    platform::PulseConnection connection{"cdplayer-test-recorder"};
    pa_stream* stream = nullptr;
    // Interleaved left/right samples in arrival order; frames() and waitForFrames() divide its
    // size by Channels.
    std::vector<std::int16_t> samples;  // guarded by the main loop's lock

    // Drains every readable fragment into samples, then signals so any waitUntil caller rechecks
    // its condition. Each peek that yields bytes above 0 is matched by pa_stream_drop before the
    // next peek.
    static void onRead(pa_stream* s, std::size_t, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
            const std::size_t count = bytes / sizeof(std::int16_t);
            if (data) {
                const auto* from = static_cast<const std::int16_t*>(data);
                impl->samples.insert(impl->samples.end(), from, from + count);
            } else {
                // A null pointer with a nonzero size marks a gap in the stream; zeros of the same
                // length keep later samples at their true frame positions.
                impl->samples.insert(impl->samples.end(), count, 0);  // a hole
            }
            pa_stream_drop(s);
        }
        impl->connection.signal();
    }
    // State changes only wake waiters; the constructor's wait reads the state itself to notice a
    // failed stream.
    static void onState(pa_stream*, void* self) { static_cast<Impl*>(self)->connection.signal(); }

    // Clears both callbacks before disconnecting, so no callback runs with a pointer to an Impl
    // being torn down; a second call does nothing.
    void close()
    {
        if (!stream) return;
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
};

MonitorRecorder::MonitorRecorder(const QString& sink) : impl_(std::make_unique<Impl>())
{
    // An empty sink means the test sink, e.g. "cdplayer_test.monitor".
    const QString source = (sink.isEmpty() ? testSinkName() : sink) + ".monitor";
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, Rate, Channels};
    // The stream is set up with the connection lock held, so onRead cannot touch samples while
    // this runs.
    auto guard = impl_->connection.lock();
    impl_->stream = pa_stream_new(impl_->connection.context(), "monitor", &sampleFormat, nullptr);
    if (!impl_->stream) throw std::runtime_error("cannot make a record stream");
    pa_stream_set_read_callback(impl_->stream, &Impl::onRead, impl_.get());
    pa_stream_set_state_callback(impl_->stream, &Impl::onState, impl_.get());
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // Fragments of 10 ms: at 44100 Hz with 2 channels of 2 bytes, that is 441 frames or 1764
    // bytes. The fields set to all ones leave the server's defaults.
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10 * PA_USEC_PER_MSEC, &sampleFormat));
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    const QByteArray device = source.toUtf8();
    if (pa_stream_connect_record(impl_->stream, device.constData(), &attr, PA_STREAM_ADJUST_LATENCY) < 0)
        throw std::runtime_error("cannot record " + device.toStdString());
    // Wakes when the first block lands or the stream fails or ends, giving up after 5 s.
    const bool flowing = impl_->connection.waitUntil(
        [this] { return !impl_->samples.empty() || !PA_STREAM_IS_GOOD(pa_stream_get_state(impl_->stream)); },
        std::chrono::seconds(5));
    // A stream that left the good state with nothing recorded also ends here, so a constructed
    // recorder has at least one block.
    if (!flowing || impl_->samples.empty()) {
        impl_->close();
        throw std::runtime_error("no samples from " + device.toStdString());
    }
}

MonitorRecorder::~MonitorRecorder()
{
    // Taking the lock before close keeps a running onRead from racing the teardown.
    auto guard = impl_->connection.lock();
    impl_->close();
}

std::int64_t MonitorRecorder::frames() const
{
    auto guard = impl_->connection.lock();
    return static_cast<std::int64_t>(impl_->samples.size() / Channels);
}

bool MonitorRecorder::waitForFrames(std::int64_t count, std::chrono::milliseconds timeout) const
{
    auto guard = impl_->connection.lock();
    return impl_->connection.waitUntil(
        [this, count] { return static_cast<std::int64_t>(impl_->samples.size() / Channels) >= count; }, timeout);
}

// Closes first, so no block is appended after the samples are handed out.
std::vector<std::int16_t> MonitorRecorder::stop()
{
    auto guard = impl_->connection.lock();
    impl_->close();
    return std::move(impl_->samples);
}

std::vector<std::int16_t> MonitorRecorder::stopAfter(std::chrono::milliseconds tail)
{
    // Example: a tail of 200 ms asks for 200*44100/1000 = 8820 frames beyond the current count and
    // waits up to 3.2 s. The wait's result is ignored, and recording stops either way.
    waitForFrames(frames() + tail.count() * Rate / 1000, tail + std::chrono::seconds(3));
    return stop();
}

}  // namespace testsupport
