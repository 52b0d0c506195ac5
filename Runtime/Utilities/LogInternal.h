#pragma once
// Internals of the log that tests reach; no engine code calls these.

namespace LogInternal
{
    /// Forgets the remembered console stream, so the next write asks the ready query again.
    void ForgetConsoleStream();
} // namespace LogInternal
