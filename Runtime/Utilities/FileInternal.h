#pragma once
// Internals of File that tests reach; no engine code calls these.

namespace FileInternal
{
    using RetrySleep = void (*)(double seconds);
    /// Replaces the wait between two open attempts (Thread::Sleep); nullptr restores it.
    void SetRetrySleep(RetrySleep sleep);
} // namespace FileInternal
