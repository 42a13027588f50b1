// SPDX-License-Identifier: GPL-3.0-or-later
// The sound server's own floor for Play: how soon a stream that is made, filled and corked
// ahead sounds once it is uncorked, with nothing of a player in between.
//   bench_uncork_floor
// makes a playback stream on the default sink with the player's buffer settings, writes
// 100 ms of a loud square wave into it while it is corked, waits until the server has it,
// prints "ready", waits for a line on stdin, uncorks and prints "uncorked <ns>" (CLOCK_MONOTONIC,
// taken just before the uncork is sent), then lets it play for a second. bench_first_sound
// takes that time as its press.

#include "platform/sound/pulse_connection.h"
#include "support/sink_clock.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t Rate = 44100;
constexpr auto Timeout = std::chrono::seconds(5);

void signalConnection(pa_stream*, void* connection)
{
    static_cast<platform::PulseConnection*>(connection)->signal();
}

}  // namespace

int main()
{
    platform::PulseConnection connection("uncork-floor");
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, Rate, 2};
    pa_stream* stream = nullptr;
    {
        auto guard = connection.lock();
        stream = pa_stream_new(connection.context(), "playback", &sampleFormat, nullptr);
        pa_stream_set_state_callback(stream, signalConnection, &connection);
        // The player's settings (src/platform/sound/sound_output.cpp): 420 ms buffered, 40 ms
        // before sound starts, requests of 200 ms.
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(pa_usec_to_bytes(420 * PA_USEC_PER_MSEC, &sampleFormat));
        attr.prebuf = std::uint32_t(pa_usec_to_bytes(40 * PA_USEC_PER_MSEC, &sampleFormat));
        attr.minreq = std::uint32_t(pa_usec_to_bytes(200 * PA_USEC_PER_MSEC, &sampleFormat));
        attr.fragsize = std::uint32_t(-1);
        pa_stream_connect_playback(stream, nullptr, &attr,
                                   pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_AUTO_TIMING_UPDATE), nullptr,
                                   nullptr);
        if (!connection.waitUntil([&] { return pa_stream_get_state(stream) == PA_STREAM_READY; }, Timeout)) {
            std::fprintf(stderr, "the stream did not become ready\n");
            return 1;
        }
        std::vector<std::int16_t> square(Rate / 10 * 2);
        for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 2 / 50) % 2 ? 16000 : -16000;
        pa_stream_write(stream, square.data(), square.size() * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
        // The server answers a timing request after it has taken the write.
        connection.await(pa_stream_update_timing_info(stream, nullptr, nullptr));
    }

    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) return 1;
    auto guard = connection.lock();
    const std::int64_t uncorkNs = testsupport::steadyNowNs();
    pa_operation_unref(pa_stream_cork(stream, 0, nullptr, nullptr));
    std::printf("uncorked %lld\n", static_cast<long long>(uncorkNs));
    std::fflush(stdout);
    connection.waitUntil([] { return false; }, std::chrono::seconds(1));  // it plays meanwhile

    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    return 0;
}
