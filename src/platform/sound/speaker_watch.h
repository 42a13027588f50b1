// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The speakers as the mixer sees them: the server's default sink, kept current by the
// server's own news of its sinks and of which one is the default. Whoever asks is answered
// from what the server last said, and a change of the volume is sent without waiting for the
// server's answer, so a server that does not answer holds no caller up.

#include "platform/sound/pulse_connection.h"

#include <pulse/subscribe.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct SpeakerFacts {
    std::string description;
    pa_channel_map channels{};
    pa_volume_t volume = PA_VOLUME_MUTED;  // the loudest channel's
};

class SpeakerWatch {
public:
    // Connects, subscribes to the server's news and waits for the first description of the
    // default sink, all within `timeout`; raises DriverLoad when the server does not answer.
    // Call it off the window's thread: it waits for the server.
    explicit SpeakerWatch(std::chrono::milliseconds timeout);
    ~SpeakerWatch();
    SpeakerWatch(const SpeakerWatch&) = delete;
    SpeakerWatch& operator=(const SpeakerWatch&) = delete;

    // The default sink as last heard of; none while the connection is lost or there is no sink.
    std::optional<SpeakerFacts> speakers() const;

    // Sends the default sink's new volume, the same on every channel; false when there is no
    // default sink to send it to. Returns at once; what the server makes of it comes back as news.
    bool setVolume(pa_volume_t volume);

private:
    static void onEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* self);
    static void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self);
    static void onVolumeSet(pa_context*, int success, void* self);
    void askForTheDefaultSink();  // with the lock held

    // Written on the connection's thread; read with its lock held.
    std::optional<SpeakerFacts> speakers_;
    bool answered_ = false;
    // Volume changes sent and not yet acknowledged. The server answers in order, so a
    // description that arrives meanwhile was made before the change and is not taken.
    int changesInFlight_ = 0;
    // Last, so that its thread, which runs the callbacks, stops before anything it touches goes.
    PulseConnection server_;
};

}  // namespace platform
