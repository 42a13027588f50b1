// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CPU time and memory of this process and of others, from getrusage and /proc.

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// User + system seconds of this whole process (all threads) so far.
double selfCpuSeconds();
// User + system seconds of another process so far, from /proc/<pid>/stat; -1 when it is gone.
double processCpuSeconds(pid_t pid);
// User + system seconds of each thread of this process so far, by thread id and name.
struct ThreadCpu {
    long tid;
    std::string name;
    double seconds;
};
std::vector<ThreadCpu> selfThreadsCpu();
// The peak resident set of this process so far, in kB (VmHWM).
long selfPeakRssKb();

}  // namespace bench
