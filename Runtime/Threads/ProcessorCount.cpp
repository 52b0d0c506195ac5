#include "Runtime/Threads/ProcessorCount.h"

#include <algorithm>
#include <climits>
#include <sched.h>
#include <unistd.h>

int32_t GetProcessorCount()
{
    // The processors of the affinity mask rather than those online: a process confined to some cores can only
    // keep that many workers busy.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int32_t>(std::min<long>(online, INT32_MAX)) : 1;
}
