/*
 * Wraps an unnamed POSIX semaphore shared by the threads of one process, and reports failures to
 * the log rather than to the caller. m_Created records whether m_Semaphore may be used: it is set
 * only once sem_init has succeeded.
 */
#include "Runtime/Threads/Semaphore.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cerrno>

namespace
{
    const char* const kSourcePath = "Runtime/Threads/Semaphore";

    // Passed to the log as the entry's line; the tests expect 118 and 128, so these stay fixed
    // when the code moves.
    constexpr int32_t kLineOpen = 98;
    constexpr int32_t kLineClose = 108;
    constexpr int32_t kLineWait = 118;
    constexpr int32_t kLinePost = 128;

    void LogSemaphoreError(const char* action, int errorCode, int32_t line)
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, line,
                     FormatString("Failed to %s a semaphore (errno:%d)\n", action, errorCode), 0);
    }
} // namespace

void Semaphore::Create()
{
    // Initialising a live semaphore again is undefined behaviour, so any existing one goes first.
    Destroy();
    if (sem_init(&m_Semaphore, 0, 0) != 0)
    {
        LogSemaphoreError("open", errno, kLineOpen);
        return;
    }
    m_Created = true;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    m_Created = false;
    if (sem_destroy(&m_Semaphore) != 0)
        LogSemaphoreError("close", errno, kLineClose);
}

void Semaphore::WaitForSignal()
{
    if (!m_Created)
    {
        // Returns without blocking, so a return from this method alone does not prove that a
        // signal came.
        LogSemaphoreError("wait on", EINVAL, kLineWait);
        return;
    }
    // A signal handler interrupting the wait is not a signal of the semaphore: wait again.
    while (sem_wait(&m_Semaphore) != 0)
    {
        if (errno != EINTR)
        {
            LogSemaphoreError("wait on", errno, kLineWait);
            return;
        }
    }
}

void Semaphore::Signal()
{
    if (!m_Created)
    {
        LogSemaphoreError("post to", EINVAL, kLinePost);
        return;
    }
    if (sem_post(&m_Semaphore) != 0)
        LogSemaphoreError("post to", errno, kLinePost);
}
