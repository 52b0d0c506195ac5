#include "Runtime/Misc/ForcedFailure.h"

#include "Runtime/Utilities/Log.h"

#include <csignal>
#include <cstdlib>

namespace
{
    /// The log mode of a fatal error.
    constexpr uint32_t kFatalErrorMode = 0x8011;
} // namespace

void CommitSuicide(int32_t mode)
{
    switch (mode)
    {
        case 0:
            PrintConsole("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
            // Back to the default action first, so a handler installed by someone else cannot swallow the signal.
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
            // Only reached when the signal is blocked.
            std::abort();
        case 1:
            FENRA_LOG_ENTRY(kFatalErrorMode, "Intentionally caused fatal error", 0);
            return;
        case 2:
            std::abort();
        default:
            return;
    }
}
