// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playback through the desktop's sound server (PulseAudio, or PipeWire's
// PulseAudio service). One SoundStream per open device.
//
// Threads: the device's AudioSource is called on the stream's own feeder
// thread, which may block (disk, drive, synthesis) and fills a lock-free ring;
// the server's callback drains the ring and never blocks. The caller (the
// window's thread) issues requests and reads atomics, and never waits for the
// server, except in the constructor (see there).

#include "platform/sound/device_event.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

enum class SampleType { S16, Float32 };

struct AudioFormat {
    int rate = 44100;
    int channels = 2;
    SampleType sample = SampleType::S16;
    std::size_t bytesPerFrame() const
    {
        return static_cast<std::size_t>(channels) * (sample == SampleType::S16 ? 2 : 4);
    }
};

// Renders audio on the stream's feeder thread.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Writes up to `frames` frames in the stream's format into `out` and returns
    // how many it wrote; fewer than asked means the media has ended.
    virtual std::size_t render(void* out, std::size_t frames) = 0;
};

// How far ahead of what is heard the source is asked for audio. Short suits a
// source read from a file or a disc, which may vanish while it plays: the end
// of what was read is heard within a second. Long suits a synthesizer, which
// works most cheaply in long runs (seconds).
enum class ReadAhead { Short, Long };

class SoundStream {
public:
    // Connects a stream to the default sink, not yet playing. With no server
    // it raises DriverLoad at once. `notify` gets Ended once the last frame
    // has been heard, and Failed(InvalidDeviceId) when the server goes away.
    // Waits for the server: up to 3 s for the connection, then up to 3 s for
    // the stream to be ready, raising DriverLoad when either runs out. The
    // media control opens its devices, and so their streams, off the window's
    // thread (callOffThread), so the window keeps painting meanwhile.
    SoundStream(const AudioFormat& format, AudioSource& source, DeviceNotifier notify,
                ReadAhead ahead = ReadAhead::Short);
    // Whether a stream of this format can exist at all (rate and channel count in range).
    static bool supports(const AudioFormat& format);
    ~SoundStream();  // stops the feeder and frees the stream at once
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Starts feeding from the source's current place and plays.
    void start();
    // Stops taking sound; resume() goes on from the same sample. The place kept
    // is where the sink stops, once it has played out what it had taken (on
    // PipeWire a period or two), as the server says within 60 ms; a server that
    // does not answer by then leaves it where the clock, run on from the
    // server's last report, says. framesPlayed() runs on until the sound gets
    // there.
    void pause();
    void resume();
    // Stops and drops everything buffered; the feeder is idle when this returns,
    // so the caller may reposition the source, then start() again. Waits for the
    // feeder to finish the render it is in (a read from the medium or a block of
    // synthesis), never for the server.
    void reset();

    // Frames heard since the last start(), the stream's latency taken off;
    // 0 after reset(). Lock-free: reads what the server's thread last published.
    std::int64_t framesPlayed() const;
    // After pause(), the place kept: what framesPlayed() will stand at once the sink
    // has played out; otherwise the same as framesPlayed(). Lock-free.
    std::int64_t framesKept() const;

    // Per-channel gain, 0..65535 each, left in the low 16 bits, linear as
    // value / 65535 (65535 passes samples through untouched). The server applies
    // it as it mixes, and a change reaches it within one request period (a fifth
    // of a second) while playing, at once when told of it (volumeChanged()), and
    // before sound starts or resumes.
    // Null means full gain.
    void followVolume(const std::atomic<std::uint32_t>* packedVolume);
    // Passes a change of the followed value on now rather than at the next
    // request. Lock-free: any thread may call it.
    void volumeChanged();

    const AudioFormat& format() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
