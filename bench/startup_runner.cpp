// SPDX-License-Identifier: GPL-3.0-or-later
// Times start-up programs from the moment they are spawned: each prints when
// its window was mapped and when its event loop went idle (startup_probe.h).
//   bench_startup RUNS PROGRAM...
// runs the programs in turn (the order reversed every other round), RUNS rounds, and prints one line per run:
//   <program> <round> <ms to mapped> <ms to idle> <CPU ms by idle>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Times {
    double mappedMs = -1;
    double idleMs = -1;
    double cpuMs = -1;
};

Times timeOnce(const char* program)
{
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    const long long startNs = monotonicNs();
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return {};
    }
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long mapped = 0;
    long long idle = 0;
    long long cpuUs = 0;
    if (std::sscanf(text.c_str(), "mapped %lld idle %lld cpu %lld", &mapped, &idle, &cpuUs) != 3) return {};
    return {(mapped - startNs) / 1e6, (idle - startNs) / 1e6, cpuUs / 1e3};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    for (int round = 0; round < runs; ++round) {
        // Every other round in the opposite order, so that neither program always goes first.
        for (int i = 2; i < argc; ++i) {
            const int p = round % 2 == 0 ? i : argc + 1 - i;
            const Times t = timeOnce(argv[p]);
            std::printf("%s %d %.2f %.2f %.2f\n", argv[p], round, t.mappedMs, t.idleMs, t.cpuMs);
            std::fflush(stdout);
        }
    }
    return 0;
}
