// SPDX-License-Identifier: GPL-3.0-or-later
// The sound server's own floor for Play: how soon a stream that is made, filled and corked
// ahead sounds once it is uncorked, with nothing of a player in between.
//   bench_uncork_floor
// makes a playback stream on the default sink with the player's buffer settings, writes
// 100 ms of a loud square wave into it while it is corked, waits until the server has it,
// prints "ready", waits for a line on stdin, uncorks and prints "uncorked <ns>" (CLOCK_MONOTONIC,
// taken just before the uncork is sent), then lets it play for a second. bench_first_sound
// takes that time as its press.

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t Rate = 44100;

struct MainloopDeleter {
    void operator()(pa_threaded_mainloop* m) const
    {
        pa_threaded_mainloop_stop(m);
        pa_threaded_mainloop_free(m);
    }
};

std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Waits, with the loop's lock held, until `done` holds or 5 s have passed.
template <typename Done> bool waitFor(pa_threaded_mainloop* loop, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pa_threaded_mainloop_unlock(loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pa_threaded_mainloop_lock(loop);
    }
    return true;
}

}  // namespace

int main()
{
    std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> loop(pa_threaded_mainloop_new());
    pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop.get()), "uncork-floor");
    pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
    pa_threaded_mainloop_start(loop.get());
    pa_threaded_mainloop_lock(loop.get());
    if (!waitFor(loop.get(), [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; })) {
        std::fprintf(stderr, "no sound server\n");
        return 1;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16NE, Rate, 2};
    pa_stream* stream = pa_stream_new(context, "playback", &spec, nullptr);
    // The player's settings (src/platform/sound/sound_output.cpp): 420 ms buffered, 40 ms before
    // sound starts, requests of 200 ms.
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(pa_usec_to_bytes(420 * PA_USEC_PER_MSEC, &spec));
    attr.prebuf = std::uint32_t(pa_usec_to_bytes(40 * PA_USEC_PER_MSEC, &spec));
    attr.minreq = std::uint32_t(pa_usec_to_bytes(200 * PA_USEC_PER_MSEC, &spec));
    attr.fragsize = std::uint32_t(-1);
    pa_stream_connect_playback(stream, nullptr, &attr,
                               pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_AUTO_TIMING_UPDATE), nullptr,
                               nullptr);
    if (!waitFor(loop.get(), [&] { return pa_stream_get_state(stream) == PA_STREAM_READY; })) {
        std::fprintf(stderr, "the stream did not become ready\n");
        return 1;
    }
    std::vector<std::int16_t> square(Rate / 10 * 2);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 2 / 50) % 2 ? 16000 : -16000;
    pa_stream_write(stream, square.data(), square.size() * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
    bool answered = false;
    auto onTiming = [](pa_stream*, int, void* flag) { *static_cast<bool*>(flag) = true; };
    pa_operation_unref(pa_stream_update_timing_info(stream, onTiming, &answered));
    waitFor(loop.get(), [&] { return answered; });  // the server answers after taking the write
    pa_threaded_mainloop_unlock(loop.get());

    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) return 1;
    pa_threaded_mainloop_lock(loop.get());
    const std::int64_t uncorkNs = monotonicNs();
    pa_operation_unref(pa_stream_cork(stream, 0, nullptr, nullptr));
    pa_threaded_mainloop_unlock(loop.get());
    std::printf("uncorked %lld\n", static_cast<long long>(uncorkNs));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    pa_threaded_mainloop_lock(loop.get());
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_threaded_mainloop_unlock(loop.get());
    return 0;
}
