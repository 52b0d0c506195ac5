#pragma once
// Test helper: records every log entry made while it is in scope, from any thread, with the source path and line.

#include "Runtime/Utilities/Log.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct RecordedLogEntry
{
    std::string message;
    int32_t errorNumber;
    std::string file;
    int32_t line;
    uint32_t mode;
};

class ScopedLogRecorder
{
public:
    ScopedLogRecorder()
    {
        s_Active = this;
        SetLogPreprocessCallback(Record);
    }
    ~ScopedLogRecorder()
    {
        SetLogPreprocessCallback(nullptr);
        s_Active = nullptr;
    }
    ScopedLogRecorder(const ScopedLogRecorder&) = delete;
    ScopedLogRecorder& operator=(const ScopedLogRecorder&) = delete;

    std::vector<RecordedLogEntry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.clear();
    }

private:
    static void Record(std::string message, std::string&, std::string&, int32_t errorNumber, std::string& file,
                       int32_t& line, uint32_t mode, int32_t)
    {
        ScopedLogRecorder* recorder = s_Active;
        if (recorder == nullptr)
            return;
        std::lock_guard<std::mutex> lock(recorder->m_Mutex);
        recorder->m_Entries.push_back({message, errorNumber, file, line, mode});
    }

    inline static ScopedLogRecorder* s_Active = nullptr;
    mutable std::mutex m_Mutex;
    std::vector<RecordedLogEntry> m_Entries;
};
