// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a peer program to its end and measures it as bench_player measures the player:
//   bench_peer SERVER_PID PROGRAM [ARG...]
// prints "cpu <s> server <s> rss <kB> wall <s>": the program's user + system
// time, the sound server's in the same span, the program's peak RSS and the wall time.

#include "proc_stats.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SERVER_PID PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const pid_t server = static_cast<pid_t>(std::atol(argv[1]));
    const double serverBefore = bench::processCpuSeconds(server);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double serverCpu = bench::processCpuSeconds(server) - serverBefore;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[2]);
        return 1;
    }
    std::printf("cpu %.4f server %.4f rss %ld wall %.3f\n", cpu, serverCpu, usage.ru_maxrss, wall);
    return 0;
}
