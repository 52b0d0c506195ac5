#pragma once
// ThreadSpecificValue: one pointer per thread, null until the thread sets it.

#include <pthread.h>

class ThreadSpecificValue
{
public:
    ThreadSpecificValue();
    ~ThreadSpecificValue();
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    /// The calling thread's pointer.
    void SetValue(void* value);
    void* GetValue() const;

private:
    pthread_key_t m_Key{};
    // False when the system had no key left; the value then reads as null and setting it does nothing.
    bool m_Valid = false;
};
