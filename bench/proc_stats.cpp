// SPDX-License-Identifier: GPL-3.0-or-later
#include "proc_stats.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

double selfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

namespace {
// User + system CPU seconds from a /proc .../stat file; -1 when it cannot be read.
double statCpuSeconds(const std::filesystem::path& stat)
{
    std::ifstream file(stat);
    std::string text;
    if (!std::getline(file, text)) return -1;
    // The command name may hold spaces: the fields go on after its closing parenthesis.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields 3..13 precede utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) fields >> field;
    fields >> utime >> stime;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}
}  // namespace

double processCpuSeconds(pid_t pid) { return statCpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

std::vector<ThreadCpu> selfThreadsCpu()
{
    std::vector<ThreadCpu> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const double seconds = statCpuSeconds(entry.path() / "stat");
        if (seconds < 0) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        threads.push_back({std::stol(entry.path().filename().string()), name, seconds});
    }
    return threads;
}

long selfPeakRssKb()
{
    std::ifstream file("/proc/self/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace bench
