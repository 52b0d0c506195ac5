#pragma once
// Engine memory that managed handles give back from their finalizers.
//
// The runtime runs finalizers on a thread of its own, while the records they release (coroutine records,
// background operations, download requests, ...) belong to the main thread, which may be using them at that very
// moment. So a release asked for on any other thread is only queued; the main thread runs the queued releases,
// in the order they came, when it drains the queue once a frame. A release asked for on the main thread runs at
// once.

#include <cstddef>

namespace ManagedReleaseQueue
{
    using ReleaseFunction = void (*)(void* record);

    /// Runs release(record) now on the main thread, else queues it for the next drain.
    void Release(ReleaseFunction release, void* record);
    /// The same for a release that frees plain engine memory and needs no script runtime, so that it can still run
    /// after the runtime has shut down (its last finalizers run then).
    void ReleasePlainMemory(ReleaseFunction release, void* record);
    /// Main thread: runs every release queued so far. Returns how many ran.
    size_t Drain();
    /// Main thread, once the script runtime is gone: runs the plain-memory releases queued so far and keeps the
    /// others. Returns how many ran.
    size_t DrainPlainMemory();
    size_t GetPendingCount();
} // namespace ManagedReleaseQueue
