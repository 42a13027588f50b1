/*
 * Plays an AudioSource through a PulseAudio playback stream. A feeder thread renders BlockFrames
 * at a time from the source into an SpscRing. On the server's main-loop thread, pump, driven by
 * the write callback, moves whole frames from the ring into the stream, scales them by the
 * followed volume, and starts a drain once the source has run out. The position is published as an
 * origin time or a frozen frame count, and framesPlayed extrapolates from that without the lock.
 * Failure and end of playback reach the notifier from the feeder thread, and reset waits for the
 * feeder to go idle before rebuilding the stream.
 */
#include "platform/sound_output.h"

#include "platform/numbered_error.h"
#include "platform/pulse_connection.h"
#include "platform/spsc_ring.h"

#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <type_traits>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t BlockFrames = 1024;        // what the feeder renders at a time
// The ring holds eight blocks; at 44100 Hz that is 8192 frames, about 186 ms.
constexpr std::size_t RingFrames = 8 * BlockFrames;
// What the server holds for us, sink latency included. The sink itself stays
// at its own short latency (about 10 ms), so Play (uncorking a filled stream)
// and Pause (corking) are heard at once whatever this is; it only needs to
// ride out our thread being scheduled late on a busy machine, which 20-40 ms
// did not.
constexpr int BufferedMs = 100;
// Both 16-bit halves at 65535; pump skips the gain pass for this value.
constexpr std::uint32_t FullVolume = 0xFFFFFFFFu;
constexpr auto OpenTimeout = std::chrono::seconds(3);

// S16 maps to native-endian 16-bit and any other type to native float; rate and channels are
// narrowed, which is why supports() checks them.
pa_sample_spec sampleSpec(const AudioFormat& f)
{
    pa_sample_spec spec;
    spec.format = f.sample == SampleType::S16 ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE;
    spec.rate = static_cast<std::uint32_t>(f.rate);
    spec.channels = static_cast<std::uint8_t>(f.channels);
    return spec;
}

// Steady clock, so origin arithmetic is unaffected by changes to the wall clock.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Channel 0 follows the left value, channel 1 the right; a mono stream and any
// further channels follow their mean.
float channelGain(std::uint32_t packed, int channel, int channels)
{
    // Example: packed 0x8000FFFF gives left 1.0 and right 32768/65535 ≈ 0.5, and a mono stream ≈
    // 0.75.
    const float left = static_cast<float>(packed & 0xFFFFu) / 65535.0f;
    const float right = static_cast<float>(packed >> 16) / 65535.0f;
    if (channels >= 2 && channel == 0) return left;
    if (channels >= 2 && channel == 1) return right;
    return (left + right) / 2.0f;
}

template <typename Sample>
void applyGain(Sample* samples, std::size_t frames, int channels, std::uint32_t packed)
{
    // Gains are computed once per call; supports() keeps channels within PA_CHANNELS_MAX, the
    // array's size.
    float gain[PA_CHANNELS_MAX];
    for (int c = 0; c < channels; ++c) gain[c] = channelGain(packed, c, channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            Sample& s = samples[i * channels + c];
            // Floats are scaled in place; integers are rounded to nearest, and since each gain is
            // at most 1 the result cannot exceed the input's magnitude.
            if constexpr (std::is_same_v<Sample, float>)
                s *= gain[c];
            else
                s = static_cast<Sample>(std::lround(static_cast<float>(s) * gain[c]));
        }
    }
}

}  // namespace

struct SoundStream::Impl {
    Impl(const AudioFormat& f, AudioSource& s, DeviceNotifier n);
    ~Impl();

    // --- with the main loop's lock held ---
    void createStream();
    void destroyStream();
    void applyCork();
    void pump();
    void startDrain();
    void publishPosition();
    std::int64_t extrapolatedFrames() const;

    // --- server callbacks (main loop thread, lock held) ---
    static void onState(pa_stream* s, void* self);
    static void onWrite(pa_stream*, std::size_t, void* self);
    static void onTiming(pa_stream*, void* self);
    static void onDrained(pa_stream*, int success, void* self);

    // --- feeder thread ---
    void feederLoop();
    void deliverEvents(std::uint32_t& endedReported, bool& failureReported);
    void kickPump();
    void wakeFeeder();

    const AudioFormat format;
    const std::size_t bytesPerFrame;
    AudioSource& source;
    DeviceNotifier notify;
    PulseConnection connection;
    SpscRing ring;
    // Null means full volume; atomic because followVolume sets it from the caller's thread while
    // pump reads it on the server's.
    std::atomic<const std::atomic<std::uint32_t>*> volume{nullptr};

    // Owned by whoever holds the main loop's lock.
    pa_stream* stream = nullptr;
    pa_operation* drainOp = nullptr;
    bool wantPlaying = false;
    // Ensures one drain per stream; drained is set only once the server confirms the drain.
    bool drainIssued = false;
    bool drained = false;

    // Feeder control. `wake` is bumped whenever the feeder may have something to do.
    std::thread feeder;
    std::atomic<std::uint32_t> wake{0};
    std::atomic<bool> quit{false};
    std::atomic<bool> feeding{false};
    // Set when render returned fewer than BlockFrames; cleared only by reset.
    std::atomic<bool> sourceDone{false};
    // reset bumps idleRequest, and the feeder copies it into idleAck once it has stopped feeding.
    std::atomic<std::uint32_t> idleRequest{0};
    std::atomic<std::uint32_t> idleAck{0};

    // From the server's thread to the feeder.
    std::atomic<bool> starved{false};
    std::atomic<bool> failed{false};
    // Bumped by reset, so a drain that completes for an earlier stream is never reported as Ended.
    std::atomic<std::uint32_t> generation{1};   // one per start-from-reset
    std::atomic<std::uint32_t> endedGeneration{0};

    // The position as last published: while running, frame n is heard at
    // originNs + n / rate; otherwise it stands at frozenFrames.
    std::atomic<bool> running{false};
    std::atomic<std::int64_t> originNs{0};
    std::atomic<std::int64_t> frozenFrames{0};
    std::atomic<std::int64_t> writtenFrames{0};
};

SoundStream::Impl::Impl(const AudioFormat& f, AudioSource& s, DeviceNotifier n)
    : format(f), bytesPerFrame(f.bytesPerFrame()), source(s), notify(std::move(n)), connection("cdplayer"),
      ring(RingFrames * f.bytesPerFrame())
{
    {
        auto guard = connection.lock();
        createStream();
        // Waits until the stream is ready, failed or gone, or OpenTimeout passes; onState signals
        // the connection on every state change.
        const bool ready = stream && connection.waitUntil([this] {
            return !stream || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) ||
                   pa_stream_get_state(stream) == PA_STREAM_READY;
        }, OpenTimeout);
        // Anything other than READY tears the stream down and throws; the feeder has not started
        // yet, so there is no thread to stop.
        if (!ready || pa_stream_get_state(stream) != PA_STREAM_READY) {
            destroyStream();
            throw NumberedError(err::DriverLoad);
        }
    }
    feeder = std::thread([this] { feederLoop(); });
}

SoundStream::Impl::~Impl()
{
    // The feeder is stopped and joined before the stream goes, so it can no longer call kickPump
    // on a destroyed stream.
    quit = true;
    wakeFeeder();
    feeder.join();
    auto guard = connection.lock();
    destroyStream();
}

void SoundStream::Impl::createStream()
{
    const pa_sample_spec spec = sampleSpec(format);
    stream = pa_stream_new(connection.context(), "playback", &spec, nullptr);
    // On any failure the stream is left null, which every caller checks.
    if (!stream) return;
    pa_stream_set_state_callback(stream, &Impl::onState, this);
    pa_stream_set_write_callback(stream, &Impl::onWrite, this);
    pa_stream_set_latency_update_callback(stream, &Impl::onTiming, this);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // 100 ms of audio; at 44100 Hz stereo S16 that is 4410 frames × 4 = 17640 bytes. The -1 fields
    // leave the choice to the server.
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(BufferedMs * PA_USEC_PER_MSEC, &spec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // Starts corked, so nothing is heard until start or resume uncorks; the timing flags keep
    // pa_stream_get_time current and drive onTiming.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0) destroyStream();
}

void SoundStream::Impl::destroyStream()
{
    // The pending drain is cancelled so that onDrained does not run for a stream being dropped.
    if (drainOp) {
        pa_operation_cancel(drainOp);
        pa_operation_unref(drainOp);
        drainOp = nullptr;
    }
    if (!stream) return;
    // Callbacks are detached before disconnecting, so none reaches this Impl for a dying stream.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

void SoundStream::Impl::applyCork()
{
    // Corking is only sent once READY; onState calls this again on readiness, so a start made
    // earlier is not lost.
    if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY) return;
    if (pa_operation* op = pa_stream_cork(stream, wantPlaying ? 0 : 1, nullptr, nullptr)) pa_operation_unref(op);
}

// Moves what the ring holds into the server's buffer, as much as it asks for.
void SoundStream::Impl::pump()
{
    if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY) return;
    std::size_t wanted = pa_stream_writable_size(stream);
    while (wanted >= bytesPerFrame) {
        // Rounded down to whole frames: with 4-byte frames, wanted 10 and readable 7 give 4.
        std::size_t bytes = std::min(wanted, ring.readable()) / bytesPerFrame * bytesPerFrame;
        if (bytes == 0) {
            // Tell the feeder to hand over its next block itself, then look once
            // more in case it filled the ring just before seeing the flag.
            starved = true;
            // If still under a frame, starved stays set, so the feeder's next block calls kickPump
            // itself.
            if (ring.readable() < bytesPerFrame) break;
            starved = false;
            continue;
        }
        void* buffer = nullptr;
        if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || !buffer) break;
        // begin_write may return a different size, so the amount is trimmed again to the ring and
        // to whole frames.
        bytes = std::min(bytes, ring.readable()) / bytesPerFrame * bytesPerFrame;
        if (bytes == 0) {
            pa_stream_cancel_write(stream);
            break;
        }
        ring.read(buffer, bytes);
        const std::size_t frames = bytes / bytesPerFrame;
        // The gain is applied in the server's buffer, so the ring holds unscaled samples and a
        // volume change affects everything not yet pumped.
        const auto* packed = volume.load();
        const std::uint32_t gain = packed ? packed->load(std::memory_order_relaxed) : FullVolume;
        if (gain != FullVolume) {
            if (format.sample == SampleType::S16)
                applyGain(static_cast<std::int16_t*>(buffer), frames, format.channels, gain);
            else
                applyGain(static_cast<float*>(buffer), frames, format.channels, gain);
        }
        pa_stream_write(stream, buffer, bytes, nullptr, 0, PA_SEEK_RELATIVE);
        writtenFrames.fetch_add(static_cast<std::int64_t>(frames));
        wanted -= bytes;
    }
    // Space was freed in the ring, so the feeder may render again.
    wakeFeeder();
    // Drains only once the source is done and less than a frame remains.
    if (sourceDone && ring.readable() < bytesPerFrame) startDrain();
    publishPosition();
}

void SoundStream::Impl::startDrain()
{
    if (drainIssued) return;
    drainIssued = true;
    drainOp = pa_stream_drain(stream, &Impl::onDrained, this);
}

void SoundStream::Impl::publishPosition()
{
    // Once drained, the position is everything written and stops advancing.
    if (drained) {  // everything written has been heard
        frozenFrames = writtenFrames.load();
        running = false;
        return;
    }
    pa_usec_t usec = 0;
    if (!stream || pa_stream_get_time(stream, &usec) < 0) return;
    // Server microseconds to frames: 500000 µs at 44100 Hz gives 22050, capped at what was
    // written.
    const std::int64_t frames = std::min(static_cast<std::int64_t>(usec * format.rate / PA_USEC_PER_SEC),
                                         writtenFrames.load());
    if (wantPlaying) {
        // The origin is set so that extrapolation continues from the server's time: 22050 frames
        // at 44100 Hz puts it 0.5 s before now.
        originNs = nowNs() - frames * 1'000'000'000 / format.rate;
        running = true;
    } else {
        frozenFrames = frames;
        running = false;
    }
}

std::int64_t SoundStream::Impl::extrapolatedFrames() const
{
    if (!running) return frozenFrames;
    // Clamped, so extrapolation never runs before the start or past the frames actually written.
    const std::int64_t frames = (nowNs() - originNs.load()) * format.rate / 1'000'000'000;
    return std::clamp<std::int64_t>(frames, 0, writtenFrames.load());
}

void SoundStream::Impl::onState(pa_stream* s, void* self)
{
    auto* impl = static_cast<Impl*>(self);
    const pa_stream_state_t state = pa_stream_get_state(s);
    // Readiness applies the wanted cork state and pumps for the first time; a bad state sets
    // failed for the feeder to report.
    if (state == PA_STREAM_READY) {
        impl->applyCork();
        impl->pump();
    } else if (!PA_STREAM_IS_GOOD(state)) {
        impl->failed = true;
        impl->wakeFeeder();
    }
    impl->connection.signal();
}

void SoundStream::Impl::onWrite(pa_stream*, std::size_t, void* self) { static_cast<Impl*>(self)->pump(); }

void SoundStream::Impl::onTiming(pa_stream*, void* self) { static_cast<Impl*>(self)->publishPosition(); }

void SoundStream::Impl::onDrained(pa_stream*, int success, void* self)
{
    auto* impl = static_cast<Impl*>(self);
    // The operation reference is dropped first; a drain that did not succeed only clears it.
    if (impl->drainOp) {
        pa_operation_unref(impl->drainOp);
        impl->drainOp = nullptr;
    }
    if (!success) return;
    impl->drained = true;
    impl->publishPosition();
    // Records which generation ended; deliverEvents reports it only if no reset has happened
    // since.
    impl->endedGeneration = impl->generation.load();
    impl->wakeFeeder();
}

void SoundStream::Impl::wakeFeeder()
{
    // The counter is bumped before notifying, so a waiter that loaded the old value returns even
    // if this lands between its load and its wait.
    wake.fetch_add(1);
    wake.notify_one();
}

void SoundStream::Impl::kickPump()
{
    // The feeder's way into pump, which needs the main loop's lock.
    auto guard = connection.lock();
    pump();
}

void SoundStream::Impl::feederLoop()
{
    std::vector<std::byte> block(BlockFrames * bytesPerFrame);
    std::uint32_t endedReported = 0;
    bool failureReported = false;
    for (;;) {
        // Loaded before the checks, so any wake after this point makes the wait return
        // immediately.
        const std::uint32_t seen = wake.load();
        if (quit) return;
        deliverEvents(endedReported, failureReported);
        // Renders only when a whole block fits in the ring.
        if (feeding && !failed && !sourceDone && ring.writable() >= block.size()) {
            // A short count marks the end of the source; min caps a render that claims more than
            // BlockFrames.
            const std::size_t frames = std::min(source.render(block.data(), BlockFrames), BlockFrames);
            ring.write(block.data(), frames * bytesPerFrame);
            if (frames < BlockFrames) {
                sourceDone = true;
                kickPump();
            } else if (starved.exchange(false)) {
                kickPump();
            }
            continue;
        }
        if (!feeding) {
            // While not feeding, acknowledges the latest idle request; reset blocks on this.
            idleAck = idleRequest.load();
            idleAck.notify_all();
        }
        wake.wait(seen);
    }
}

void SoundStream::Impl::deliverEvents(std::uint32_t& endedReported, bool& failureReported)
{
    // Failure is reported once for this Impl; failureReported is never reset.
    if (failed && !failureReported) {
        failureReported = true;
        if (notify) notify(DeviceEvent::Failed, err::InvalidDeviceId);
    }
    const std::uint32_t ended = endedGeneration.load();
    // Ended is reported once per generation, and only for the current one.
    if (ended == generation.load() && ended != endedReported) {
        endedReported = ended;
        if (notify) notify(DeviceEvent::Ended, 0);
    }
}

SoundStream::SoundStream(const AudioFormat& format, AudioSource& source, DeviceNotifier notify)
{
    if (!supports(format)) throw NumberedError(err::DriverLoad);
    impl_ = std::make_unique<Impl>(format, source, std::move(notify));
}

SoundStream::~SoundStream() = default;

bool SoundStream::supports(const AudioFormat& format)
{
    const pa_sample_spec spec = sampleSpec(format);
    // Bounding channels keeps the uint8 cast and the gain array within range.
    return format.channels > 0 && format.channels <= static_cast<int>(PA_CHANNELS_MAX) && format.rate > 0 && pa_sample_spec_valid(&spec);
}

void SoundStream::start()
{
    {
        auto guard = impl_->connection.lock();
        impl_->wantPlaying = true;
        // The cork is applied under the lock, but the feeder is woken after releasing it, because
        // the feeder's kickPump takes that lock.
        impl_->applyCork();
    }
    impl_->feeding = true;
    impl_->wakeFeeder();
}

void SoundStream::pause()
{
    auto guard = impl_->connection.lock();
    // Freezes the position at once, before the server's next timing update arrives.
    impl_->frozenFrames = impl_->extrapolatedFrames();
    impl_->running = false;
    impl_->wantPlaying = false;
    impl_->applyCork();
}

void SoundStream::resume()
{
    auto guard = impl_->connection.lock();
    impl_->wantPlaying = true;
    impl_->applyCork();
}

void SoundStream::reset()
{
    Impl& d = *impl_;
    // Generation first, so a pending drain is not reported; then feeding stops, and reset waits
    // until the feeder acknowledges, so no render or ring write overlaps clear().
    d.generation.fetch_add(1);
    d.feeding = false;
    const std::uint32_t request = d.idleRequest.fetch_add(1) + 1;
    d.wakeFeeder();
    for (std::uint32_t ack = d.idleAck.load(); ack != request; ack = d.idleAck.load()) d.idleAck.wait(ack);

    auto guard = d.connection.lock();
    d.destroyStream();
    d.ring.clear();
    d.sourceDone = false;
    d.starved = false;
    d.drainIssued = false;
    d.drained = false;
    d.wantPlaying = false;
    d.running = false;
    d.frozenFrames = 0;
    d.writtenFrames = 0;
    // After a failure no new stream is made, so the failure stays in effect.
    if (!d.failed) {
        d.createStream();
        if (!d.stream) {
            // Creation failed; the feeder is woken to report it.
            d.failed = true;
            d.wakeFeeder();
        }
    }
}

std::int64_t SoundStream::framesPlayed() const { return impl_->extrapolatedFrames(); }

// Read on every pump; null restores full volume.
void SoundStream::followVolume(const std::atomic<std::uint32_t>* packedVolume) { impl_->volume = packedVolume; }

const AudioFormat& SoundStream::format() const { return impl_->format; }

}  // namespace platform
