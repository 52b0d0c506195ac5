#include "Runtime/Threads/ThreadSpecificValue.h"

#include "Runtime/Utilities/Log.h"

namespace
{
    const char* const kSourcePath = "Runtime/Threads/ThreadSpecificValue";
    constexpr int32_t kLineCreate = 15;
    constexpr int32_t kLineDelete = 33;
} // namespace

ThreadSpecificValue::ThreadSpecificValue()
{
    const int rc = pthread_key_create(&m_Key, nullptr);
    if (rc != 0)
    {
        LogEntryToConsole("rc != 0", rc, kSourcePath, kLineCreate, LogMode::Error);
        return;
    }
    m_Valid = true;
}

ThreadSpecificValue::~ThreadSpecificValue()
{
    // A key that was never created may equal one another value owns: deleting it would take that one away.
    if (!m_Valid)
        return;
    const int rc = pthread_key_delete(m_Key);
    if (rc != 0)
        LogEntryToConsole("rc != 0", rc, kSourcePath, kLineDelete, LogMode::Error);
}

void ThreadSpecificValue::SetValue(void* value)
{
    if (m_Valid)
        pthread_setspecific(m_Key, value);
}

void* ThreadSpecificValue::GetValue() const
{
    return m_Valid ? pthread_getspecific(m_Key) : nullptr;
}
