// SPDX-License-Identifier: MIT
// How many cores the program's default number of jobs counts.
#pragma once

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace seqlens {

// The cores this process may run on: those of its affinity mask where the
// system tells them (taskset, a container's CPU set), else all of them.
inline unsigned usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace seqlens
