// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound/sound_output.h"

#include "platform/runtime/numbered_error.h"
#include "platform/sound/pulse_connection.h"
#include "platform/sound/spsc_ring.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t BlockFrames = 2048;        // what the feeder renders at a time
// The ring holds 740 ms for a source read from a medium, so that a file or disc that vanishes
// is noticed soon after, and 3 s for a synthesizer. The feeder is woken once half the ring is
// free and fills it again in one go: a synthesizer woken to render 1.5 s at once costs markedly
// less than one woken every 46 ms, its caches being cold at every wake-up. Seek and Stop throw
// the ring away, and Play sends the first block as soon as it is made, so its size adds nothing
// to what the user waits for.
std::size_t ringFrames(ReadAhead ahead) { return (ahead == ReadAhead::Long ? 64 : 16) * BlockFrames; }
// What the sink mixes ahead of what is heard: Play (uncorking a filled
// stream), Pause (corking) and a volume change (applied by the server as it
// mixes) are heard that much later.
constexpr int SinkLatencyMs = 20;
// The server asks for more once RequestMs of ours has been played, so the
// thread that answers wakes five times a second. The server sets the sink's
// latency to what its buffer holds beyond two requests; when it asks, it still
// holds SinkLatencyMs + RequestMs, so that the server or our threads being
// scheduled late on a busy machine (stalls near 150 ms were seen) do not leave
// it short.
constexpr int RequestMs = 200;
constexpr int BufferedMs = SinkLatencyMs + 2 * RequestMs;
constexpr int PrebufferMs = 40;  // what must be there before sound starts
constexpr std::uint32_t FullVolume = 0xFFFFFFFFu;
constexpr auto OpenTimeout = std::chrono::seconds(3);
// How fast the position's origin may move later between timing reports: 1/10000 of the time
// passed, 100 ppm, more than the clocks of sound cards differ from the system's.
constexpr std::int64_t DriftAllowance = 10'000;
constexpr auto CorkedAnswerWait = std::chrono::milliseconds(60);
constexpr std::int64_t MinGraphPeriod = 64;  // PipeWire's shortest period, in frames
constexpr std::int64_t NoStop = std::numeric_limits<std::int64_t>::max();  // no pause pending

pa_sample_spec sampleSpec(const AudioFormat& f)
{
    pa_sample_spec sampleFormat;
    sampleFormat.format = f.sample == SampleType::S16 ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE;
    sampleFormat.rate = static_cast<std::uint32_t>(f.rate);
    sampleFormat.channels = static_cast<std::uint8_t>(f.channels);
    return sampleFormat;
}

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The stream's volume for a packed left/right value: channel 0 follows the
// left value, channel 1 the right, and a mono stream and any further channels
// their mean. Each is a linear gain of value / 65535; 65535 leaves the samples
// exactly as they are.
pa_cvolume volumeFor(std::uint32_t packed, int channels)
{
    const double left = double(packed & 0xFFFFu) / 65535.0;
    const double right = double(packed >> 16) / 65535.0;
    pa_cvolume volume;
    volume.channels = static_cast<std::uint8_t>(channels);
    for (int c = 0; c < channels; ++c) {
        const double gain = channels >= 2 && c == 0 ? left : channels >= 2 && c == 1 ? right : (left + right) / 2;
        volume.values[c] = gain >= 1.0 ? PA_VOLUME_NORM : pa_sw_volume_from_linear(gain);
    }
    return volume;
}

}  // namespace

struct SoundStream::Impl {
    Impl(const AudioFormat& f, AudioSource& s, DeviceNotifier n, ReadAhead ahead);
    ~Impl();

    // --- with the main loop's lock held ---
    void createStream();
    void destroyStream();
    void applyCork();
    void freezeWhereTheSinkStopped();
    void pump();
    void startDrain();
    void publishPosition();
    std::int64_t periodOfTheReadIndex(std::int64_t taken);
    void askForFreshTiming();
    void applyVolume();
    std::int64_t extrapolatedFrames() const;

    // --- server callbacks (main loop thread, lock held) ---
    static void onState(pa_stream* s, void* self);
    static void onWrite(pa_stream*, std::size_t, void* self);
    static void onTiming(pa_stream*, void* self);
    static void onDrained(pa_stream*, int success, void* self);
    static void onFreshTiming(pa_stream*, int success, void* self);
    static void onCorkedTiming(pa_stream*, int success, void* self);

    // --- feeder thread ---
    void feederLoop();
    void deliverEvents(std::uint32_t& endedReported, bool& failureReported);
    void followVolumeChange(std::optional<std::uint32_t>& seen);
    void kickPump();
    void wakeFeeder();

    const AudioFormat format;
    const std::size_t bytesPerFrame;
    AudioSource& source;
    DeviceNotifier notify;
    SpscRing ring;
    std::atomic<const std::atomic<std::uint32_t>*> volume{nullptr};

    // Owned by whoever holds the main loop's lock.
    pa_stream* stream = nullptr;
    pa_operation* drainOp = nullptr;
    bool wantPlaying = false;
    bool started = false;   // started, paused or resumed since the stream was made
    bool drainIssued = false;
    bool drained = false;
    std::optional<std::uint32_t> appliedVolume;  // what the server has for the current stream
    // Timing reports asked for since the stream was last uncorked and not yet answered. The
    // server answers in order, so once none is left the report held was made while playing.
    int freshTimingPending = 0;

    // Feeder control. `wake` is bumped whenever the feeder may have something to do.
    std::atomic<std::uint32_t> wake{0};
    std::atomic<bool> quit{false};
    std::atomic<bool> feeding{false};
    std::atomic<bool> sourceDone{false};
    std::atomic<std::uint32_t> idleRequest{0};
    std::atomic<std::uint32_t> idleAck{0};

    // From the server's thread to the feeder.
    std::atomic<bool> starved{false};
    std::atomic<bool> failed{false};
    std::atomic<std::uint32_t> generation{1};   // one per start-from-reset
    std::atomic<std::uint32_t> endedGeneration{0};

    // The position as last published: while running, frame n is heard at
    // originNs + n / rate, up to stopAtFrames; otherwise it stands at frozenFrames.
    // After a pause the sink still plays out what it had taken, on PipeWire a period
    // or two: the clock runs on until the sound reaches the place where it stops.
    std::atomic<bool> running{false};
    std::atomic<std::int64_t> originNs{0};
    std::atomic<std::int64_t> stopAtFrames{NoStop};
    // The graph period as pipewire-pulse shows it (see periodOfTheReadIndex): what this stream has
    // shown of it so far, the last one learnt (from this stream or, before it has moved, the one
    // before it), and the read index of the last report. Lock held.
    std::int64_t streamPeriodFrames = 0;
    std::int64_t learntPeriodFrames = 0;
    std::int64_t lastTaken = 0;
    std::int64_t boundMadeNs = 0;  // when the report behind originNs was made; lock held
    std::atomic<std::int64_t> frozenFrames{0};
    std::atomic<std::int64_t> writtenFrames{0};

    // Last of the state, so that the server's thread starts after everything it
    // touches is made and stops before any of it goes.
    PulseConnection connection;
    // The feeder thread, started once the stream is ready and joined first.
    std::thread feeder;
};

SoundStream::Impl::Impl(const AudioFormat& f, AudioSource& s, DeviceNotifier n, ReadAhead ahead)
    : format(f), bytesPerFrame(f.bytesPerFrame()), source(s), notify(std::move(n)),
      ring(ringFrames(ahead) * f.bytesPerFrame()), connection("cdplayer")
{
    {
        auto guard = connection.lock();
        createStream();
        const bool ready = stream && connection.waitUntil([this] {
            return !stream || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) ||
                   pa_stream_get_state(stream) == PA_STREAM_READY;
        }, OpenTimeout);
        if (!ready || pa_stream_get_state(stream) != PA_STREAM_READY) {
            destroyStream();
            throw NumberedError(err::DriverLoad);
        }
    }
    feeder = std::thread([this] { feederLoop(); });
}

SoundStream::Impl::~Impl()
{
    quit = true;
    wakeFeeder();
    feeder.join();
    auto guard = connection.lock();
    destroyStream();
}

void SoundStream::Impl::createStream()
{
    const pa_sample_spec sampleFormat = sampleSpec(format);
    stream = pa_stream_new(connection.context(), "playback", &sampleFormat, nullptr);
    if (!stream) return;
    pa_stream_set_state_callback(stream, &Impl::onState, this);
    pa_stream_set_write_callback(stream, &Impl::onWrite, this);
    pa_stream_set_latency_update_callback(stream, &Impl::onTiming, this);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(BufferedMs * PA_USEC_PER_MSEC, &sampleFormat));
    attr.prebuf = static_cast<std::uint32_t>(pa_usec_to_bytes(PrebufferMs * PA_USEC_PER_MSEC, &sampleFormat));
    attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(RequestMs * PA_USEC_PER_MSEC, &sampleFormat));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_AUTO_TIMING_UPDATE);
    appliedVolume.reset();
    freshTimingPending = 0;
    streamPeriodFrames = 0;
    lastTaken = 0;
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0) destroyStream();
}

void SoundStream::Impl::destroyStream()
{
    if (drainOp) {
        pa_operation_cancel(drainOp);
        pa_operation_unref(drainOp);
        drainOp = nullptr;
    }
    if (!stream) return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

void SoundStream::Impl::applyCork()
{
    if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY) return;
    if (pa_operation* op = pa_stream_cork(stream, wantPlaying ? 0 : 1, nullptr, nullptr))
        pa_operation_unref(op);
    if (wantPlaying) askForFreshTiming();
}

// A report made before the uncork describes a stream standing still (or the
// sound before a pause); running the clock on from it would put the position
// ahead by the time since it was made. The position stands where it was until
// the server has answered a request sent after the uncork.
void SoundStream::Impl::askForFreshTiming()
{
    pa_operation* op = pa_stream_update_timing_info(stream, &Impl::onFreshTiming, this);
    if (!op) return;
    pa_operation_unref(op);
    ++freshTimingPending;
}

void SoundStream::Impl::onFreshTiming(pa_stream* s, int, void* self)
{
    auto* impl = static_cast<Impl*>(self);
    if (s != impl->stream) return;  // the answer for a stream since replaced (reset)
    if (impl->freshTimingPending > 0) --impl->freshTimingPending;
    impl->publishPosition();
}

// Moves what the ring holds into the server's buffer, as much as it asks for.
void SoundStream::Impl::pump()
{
    if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY) return;
    std::size_t wanted = pa_stream_writable_size(stream);
    while (wanted >= bytesPerFrame) {
        std::size_t bytes = std::min(wanted, ring.readable()) / bytesPerFrame * bytesPerFrame;
        if (bytes == 0) {
            // Tell the feeder to hand over its next block itself, then look once
            // more in case it filled the ring just before seeing the flag.
            starved = true;
            if (ring.readable() < bytesPerFrame) break;
            starved = false;
            continue;
        }
        void* buffer = nullptr;
        if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || !buffer) break;
        bytes = std::min(bytes, ring.readable()) / bytesPerFrame * bytesPerFrame;
        if (bytes == 0) {
            pa_stream_cancel_write(stream);
            break;
        }
        ring.read(buffer, bytes);
        pa_stream_write(stream, buffer, bytes, nullptr, 0, PA_SEEK_RELATIVE);
        writtenFrames.fetch_add(static_cast<std::int64_t>(bytes / bytesPerFrame));
        wanted -= bytes;
    }
    // The feeder has work once half the ring is free or the volume has changed;
    // waking it on every request would cost a thread switch for nothing.
    const auto* packed = volume.load();
    const bool volumeChanged = appliedVolume != (packed ? packed->load() : FullVolume);
    if (volumeChanged || ring.writable() >= ring.capacity() / 2) wakeFeeder();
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
    if (drained) {  // everything written has been heard
        frozenFrames = writtenFrames.load();
        running = false;
        return;
    }
    if (!stream) return;
    if (wantPlaying) {
        // Playing: the frame that was being heard when the server made its last
        // report (what the sink had taken from us less what it still held), and
        // when that was on our clock; the clock runs on from there.
        if (freshTimingPending > 0) return;
        const pa_timing_info* timing = pa_stream_get_timing_info(stream);
        if (!timing || !timing->playing || timing->read_index_corrupt || timing->read_index < 0) return;
        const std::int64_t taken =
            static_cast<std::int64_t>(timing->read_index) / static_cast<std::int64_t>(bytesPerFrame);
        const bool sinkLatencyKnown = timing->sink_usec > 0;
        const auto held = sinkLatencyKnown
                              ? static_cast<std::int64_t>(timing->sink_usec * format.rate / PA_USEC_PER_SEC)
                              : periodOfTheReadIndex(taken);
        const std::int64_t frames = std::clamp<std::int64_t>(taken - held, 0, writtenFrames.load());
        const auto madeNs = nowNs() - static_cast<std::int64_t>(pa_timeval_age(&timing->timestamp)) * 1000;
        std::int64_t origin = madeNs - frames * 1'000'000'000 / format.rate;
        // With a period taken off, a report made later in the period is behind what is heard by
        // that much: the report that puts frame 0 earliest is the closest. The origin kept gives way
        // slowly, so that a sink whose clock runs a little slow is followed, and at once to a report
        // more than a period later, which shows that the sound stood still (the stream ran dry).
        if (!sinkLatencyKnown && held > 0 && running && boundMadeNs > 0) {
            const std::int64_t kept = originNs.load() + (madeNs - boundMadeNs) / DriftAllowance;
            if (origin - kept < held * 1'000'000'000 / format.rate) origin = std::min(origin, kept);
        }
        originNs = origin;
        boundMadeNs = madeNs;
        stopAtFrames = NoStop;
        running = true;
    } else {
        // Corked: everything the sink has taken will be heard, and nothing more. A running
        // clock goes on until the sound gets there.
        const pa_timing_info* timing = pa_stream_get_timing_info(stream);
        if (!timing || timing->read_index_corrupt || timing->read_index < 0) return;
        const std::int64_t stop =
            std::min(static_cast<std::int64_t>(timing->read_index) / static_cast<std::int64_t>(bytesPerFrame),
                     writtenFrames.load());
        if (running)
            stopAtFrames = stop;
        else
            frozenFrames = stop;
    }
}

// pipewire-pulse reports no sink latency, and counts a whole period of the graph as read from the
// stream as soon as the graph takes it, a period before that period has been heard. The period is
// the largest step that every move of the read index (from 0, where a stream starts) is a multiple
// of, learnt from the reports while playing. Once a period is known, a move that is not a whole
// number of periods is a short read (the stream ran dry, or it ends): the graph took what there was,
// and it is still heard a period later, so it does not make the period smaller. PulseAudio reports
// the sink's latency, and this is not used.
std::int64_t SoundStream::Impl::periodOfTheReadIndex(std::int64_t taken)
{
    if (taken > lastTaken) {
        const std::int64_t step = taken - lastTaken;
        const bool shortRead = streamPeriodFrames >= MinGraphPeriod && step % streamPeriodFrames != 0;
        if (!shortRead) {
            streamPeriodFrames = std::gcd(streamPeriodFrames, step);
            learntPeriodFrames = streamPeriodFrames;
        }
    }
    lastTaken = taken;
    return learntPeriodFrames;
}

// After a cork, with the lock held: asks the server how far the sink read (it
// answers after the cork has taken effect), so that the place kept becomes the
// last frame heard, also when the sink had taken a little ahead (on PipeWire a
// whole period of the graph, some 23 ms). PulseAudio answers within a few
// milliseconds, pipewire-pulse once the cork has taken effect in the graph, a
// period or two later. The wait stops there, so that a stalled server holds the
// caller up no longer; the place then stays where our clock put it, from the
// server's last report.
void SoundStream::Impl::freezeWhereTheSinkStopped()
{
    if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY) return;
    connection.await(pa_stream_update_timing_info(stream, &Impl::onCorkedTiming, this), CorkedAnswerWait);
}

void SoundStream::Impl::onCorkedTiming(pa_stream* s, int success, void* self)
{
    auto* impl = static_cast<Impl*>(self);
    // Only for the stream still there and still corked: a resume since has asked for its own report.
    if (success && s == impl->stream && !impl->wantPlaying) impl->publishPosition();
}

void SoundStream::Impl::applyVolume()
{
    if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY) return;
    const auto* packed = volume.load();
    const std::uint32_t wanted = packed ? packed->load() : FullVolume;
    if (appliedVolume == wanted) return;
    const pa_cvolume levels = volumeFor(wanted, format.channels);
    pa_operation* op = pa_context_set_sink_input_volume(connection.context(), pa_stream_get_index(stream),
                                                             &levels, nullptr, nullptr);
    if (!op) return;
    pa_operation_unref(op);
    appliedVolume = wanted;
}

std::int64_t SoundStream::Impl::extrapolatedFrames() const
{
    if (!running) return frozenFrames;
    const std::int64_t frames = (nowNs() - originNs.load()) * format.rate / 1'000'000'000;
    return std::clamp<std::int64_t>(frames, 0, std::min(writtenFrames.load(), stopAtFrames.load()));
}

void SoundStream::Impl::onState(pa_stream* s, void* self)
{
    auto* impl = static_cast<Impl*>(self);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_READY) {
        impl->applyVolume();
        impl->applyCork();
        impl->pump();
    } else if (!PA_STREAM_IS_GOOD(state)) {
        impl->frozenFrames = impl->extrapolatedFrames();  // nothing more will be heard
        impl->running = false;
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
    if (impl->drainOp) {
        pa_operation_unref(impl->drainOp);
        impl->drainOp = nullptr;
    }
    if (!success) return;
    impl->drained = true;
    impl->publishPosition();
    impl->endedGeneration = impl->generation.load();
    impl->wakeFeeder();
}

void SoundStream::Impl::wakeFeeder()
{
    wake.fetch_add(1);
    wake.notify_one();
}

void SoundStream::Impl::kickPump()
{
    auto guard = connection.lock();
    pump();
}

void SoundStream::Impl::feederLoop()
{
    std::vector<std::byte> block(BlockFrames * bytesPerFrame);
    std::uint32_t endedReported = 0;
    bool failureReported = false;
    std::optional<std::uint32_t> volumeSeen;
    for (;;) {
        const std::uint32_t seen = wake.load();
        if (quit) return;
        deliverEvents(endedReported, failureReported);
        followVolumeChange(volumeSeen);
        if (feeding && !failed && !sourceDone && ring.writable() >= block.size()) {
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
            idleAck = idleRequest.load();
            idleAck.notify_all();
        }
        wake.wait(seen);
    }
}

// The server's thread wakes the feeder when it takes data and sees a new
// volume, so while playing a change is passed on within one request period.
void SoundStream::Impl::followVolumeChange(std::optional<std::uint32_t>& seen)
{
    const auto* packed = volume.load();
    const std::uint32_t now = packed ? packed->load() : FullVolume;
    if (seen == now) return;
    seen = now;
    auto guard = connection.lock();
    applyVolume();
}

void SoundStream::Impl::deliverEvents(std::uint32_t& endedReported, bool& failureReported)
{
    if (failed && !failureReported) {
        failureReported = true;
        if (notify) notify(DeviceEvent::Failed, err::InvalidDeviceId);
    }
    const std::uint32_t ended = endedGeneration.load();
    if (ended == generation.load() && ended != endedReported) {
        endedReported = ended;
        if (notify) notify(DeviceEvent::Ended, 0);
    }
}

SoundStream::SoundStream(const AudioFormat& format, AudioSource& source, DeviceNotifier notify, ReadAhead ahead)
{
    if (!supports(format)) throw NumberedError(err::DriverLoad);
    impl_ = std::make_unique<Impl>(format, source, std::move(notify), ahead);
}

SoundStream::~SoundStream() = default;

bool SoundStream::supports(const AudioFormat& format)
{
    const pa_sample_spec sampleFormat = sampleSpec(format);
    return format.channels > 0 && format.channels <= static_cast<int>(PA_CHANNELS_MAX) && format.rate > 0 &&
           pa_sample_spec_valid(&sampleFormat);
}

void SoundStream::start()
{
    {
        auto guard = impl_->connection.lock();
        impl_->wantPlaying = true;
        impl_->started = true;
        impl_->applyVolume();
        impl_->applyCork();
    }
    impl_->feeding = true;
    impl_->wakeFeeder();
}

void SoundStream::pause()
{
    auto guard = impl_->connection.lock();
    // Until the server says where the sink stopped, the sound stops where the clock is now.
    impl_->stopAtFrames = impl_->extrapolatedFrames();
    impl_->boundMadeNs = 0;  // after a resume the clock is placed afresh
    impl_->wantPlaying = false;
    impl_->started = true;
    impl_->applyCork();
    impl_->freezeWhereTheSinkStopped();
}

void SoundStream::resume()
{
    auto guard = impl_->connection.lock();
    impl_->wantPlaying = true;
    impl_->started = true;
    impl_->applyVolume();
    impl_->applyCork();
}

void SoundStream::reset()
{
    Impl& d = *impl_;
    {
        // A stream not started since it was made (ready, or still being made) is as good as a
        // new one. Another made in its place would be linked into PipeWire's graph as Play
        // starts it, which puts the first sound back by a graph period or more.
        auto guard = d.connection.lock();
        if (!d.started && !d.failed && d.stream && PA_STREAM_IS_GOOD(pa_stream_get_state(d.stream))) return;
    }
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
    d.started = false;
    d.running = false;
    d.stopAtFrames = NoStop;
    d.frozenFrames = 0;
    d.writtenFrames = 0;
    if (!d.failed) {
        d.createStream();
        if (!d.stream) {
            d.failed = true;
            d.wakeFeeder();
        }
    }
}

std::int64_t SoundStream::framesPlayed() const { return impl_->extrapolatedFrames(); }

std::int64_t SoundStream::framesKept() const
{
    const Impl& d = *impl_;
    if (!d.running) return d.frozenFrames;
    const std::int64_t stop = d.stopAtFrames;
    return stop == NoStop ? d.extrapolatedFrames() : std::min(stop, d.writtenFrames.load());
}

void SoundStream::followVolume(const std::atomic<std::uint32_t>* packedVolume)
{
    impl_->volume = packedVolume;
    impl_->wakeFeeder();
}

void SoundStream::volumeChanged() { impl_->wakeFeeder(); }

const AudioFormat& SoundStream::format() const { return impl_->format; }

}  // namespace platform
