#pragma once
// Test helper: the one log recorder. Records every log entry made while it is in scope, from any thread, with the
// source path, line, mode and object, as the entry point received them. It takes the log's preprocess step, so
// tests of code that installs its own preprocess step (the script runtime's stack traces) record after it, through
// the log callback, instead.

#include "Runtime/Utilities/Log.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct RecordedLogEntry
{
    std::string message;
    int32_t errorNumber = 0;
    std::string file;
    int32_t line = 0;
    uint32_t mode = 0;
    int32_t instanceID = 0;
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

    /// A copy: other threads may still be logging.
    std::vector<RecordedLogEntry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }

    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> messages;
        messages.reserve(m_Entries.size());
        for (const RecordedLogEntry& entry : m_Entries)
            messages.push_back(entry.message);
        return messages;
    }

    /// The messages of the entries of one type (every error, say).
    std::vector<std::string> Messages(LogType type) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> messages;
        for (const RecordedLogEntry& entry : m_Entries)
        {
            if (LogModeToLogType(entry.mode) == type)
                messages.push_back(entry.message);
        }
        return messages;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries.size();
    }

    /// The entries whose message is exactly this one.
    int Count(const std::string& message) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int count = 0;
        for (const RecordedLogEntry& entry : m_Entries)
            count += entry.message == message ? 1 : 0;
        return count;
    }

    size_t CountContaining(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t count = 0;
        for (const RecordedLogEntry& entry : m_Entries)
            count += entry.message.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.clear();
    }

private:
    static void Record(std::string message, std::string&, std::string&, int32_t errorNumber, std::string& file,
                       int32_t& line, uint32_t mode, int32_t instanceID)
    {
        ScopedLogRecorder* recorder = s_Active;
        if (recorder == nullptr)
            return;
        std::lock_guard<std::mutex> lock(recorder->m_Mutex);
        recorder->m_Entries.push_back({message, errorNumber, file, line, mode, instanceID});
    }

    inline static std::atomic<ScopedLogRecorder*> s_Active{nullptr};
    mutable std::mutex m_Mutex;
    std::vector<RecordedLogEntry> m_Entries;
};
