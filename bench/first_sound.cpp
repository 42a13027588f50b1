// SPDX-License-Identifier: GPL-3.0-or-later
// Times a press against the first sound on the test sink's monitor:
//   bench_first_sound TIMEOUT_MS
// records the monitor, prints "ready" once samples arrive, then reads from stdin the time of the
// press (CLOCK_MONOTONIC nanoseconds, the clock of Python's time.monotonic_ns) and prints
// "first <ms>": from the press to the moment the sink played the first sample that is not 0,
// or -1 if none came within TIMEOUT_MS. The sink's clock is placed on ours by SinkClock
// (support/sink_clock.h): each 10 ms block of the monitor is timed on arrival, and the earliest
// arrivals place every frame.

#include "support/monitor_recorder.h"
#include "support/sink_clock.h"
#include "support/sound_analysis.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TIMEOUT_MS\n", argv[0]);
        return 2;
    }
    const int timeoutMs = std::atoi(argv[1]);
    testsupport::MonitorRecorder recorder;
    testsupport::SinkClock clock(recorder);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // arrivals to place the sink's clock
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) return 1;
    const std::int64_t pressNs = std::stoll(line);
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    clock.stop();
    const std::vector<std::int16_t> heard = recorder.stop();
    const double atPress = clock.framesAt(pressNs);
    if (atPress < 0) {
        std::fprintf(stderr, "the press is outside the recording\n");
        return 1;
    }
    const auto pressFrame = static_cast<std::int64_t>(std::floor(atPress));
    const std::int64_t sound = testsupport::firstSoundFrame(heard, 2, 0, pressFrame);
    const std::int64_t soundNs = sound < 0 ? -1 : clock.timeOfFrame(sound);
    std::printf("first %.2f\n", soundNs < 0 ? -1.0 : double(soundNs - pressNs) / 1e6);
    return soundNs < 0 ? 1 : 0;
}
