#pragma once
// CPU time and memory of this process and of others, from getrusage and /proc.

#include <sys/types.h>

namespace bench {

// User + system seconds of this whole process (all threads) so far.
double selfCpuSeconds();
// User + system seconds of another process so far, from /proc/<pid>/stat; -1 when it is gone.
double processCpuSeconds(pid_t pid);
// The peak resident set of this process so far, in kB (VmHWM).
long selfPeakRssKb();

}  // namespace bench
