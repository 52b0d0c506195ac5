// The benchmark program's allocator policy, fixed before the benchmarks run.
//
// By default the C library serves blocks above a threshold from fresh mappings and moves that threshold up as the
// process frees such blocks; it also gives the heap's top back to the system as the heap shrinks. The graphics
// driver's large per-frame blocks then come from new pages, each first touch a page fault, in some set-ups and
// not in others, depending on what the process allocated and freed before. The same plain-GL loop measured 1.5 ms
// a frame in one set-up and 2.1 ms in the next, which swung the frame ratios by a third. Fixed, every set-up sees
// the same steady heap.
//
// Fixed before the program's static objects are made: setting the thresholds also merges the free blocks held for
// reuse, and merged after start-up it moved where later small blocks land. One benchmark's map lookups ran a sixth
// slower for it.

#include <malloc.h>

namespace
{
    // The largest threshold the library takes on 64-bit systems.
    constexpr int kMappedBlockThreshold = 32 * 1024 * 1024;
    constexpr int kTrimThreshold = 256 * 1024 * 1024;

    // 101 is the earliest priority a program may take.
    [[gnu::constructor(101)]] void FixAllocatorPolicy()
    {
        // Either setting also stops the library moving the thresholds on its own.
        mallopt(M_MMAP_THRESHOLD, kMappedBlockThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    }
} // namespace
