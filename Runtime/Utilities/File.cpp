/*
 * Wraps a stdio stream as a File that reads and writes at given offsets, and adds helpers that
 * handle a whole file in one call. File tracks its position and last kind of access, so sequential
 * calls skip needless seeks and a switch between reading and writing gets the positioning call
 * stdio requires. After a failed seek, read or write the position counts as unknown until a seek
 * succeeds. The reading helpers open their own stream and log nothing.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileInternal.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <atomic>
#include <sys/file.h>

namespace
{
    const char* const kSourcePath = "Runtime/Utilities/File";
    constexpr int32_t kLineOpenFailed = 281;
    constexpr int32_t kLineCloseFailed = 298;
    constexpr int32_t kLineReadNotOpen = 376;
    constexpr int32_t kLineWriteNotOpen = 407;
    constexpr int32_t kLineWriteAtNotOpen = 449;

    // With a pause before each attempt but the first, a file that can't be opened costs four
    // pauses of 0.2 seconds, 0.8 in all.
    constexpr int kOpenAttempts = 5;
    constexpr double kOpenRetryDelay = 0.2;
    // Stored after a failure, so that the next SeekTo to a real offset moves the stream instead of
    // trusting a stale position.
    constexpr int64_t kUnknownPosition = -1;

    void SleepBetweenAttempts(double seconds)
    {
        Thread::Sleep(seconds);
    }
    // Atomic, so the function can be replaced while another thread is retrying in Open.
    std::atomic<FileInternal::RetrySleep> s_RetrySleep{SleepBetweenAttempts};

    // Write empties an existing file, while ReadWrite keeps the content and needs the file to
    // exist. A value outside the enum gives null, which makes Open fail without trying.
    const char* ModeText(FileMode mode)
    {
        switch (mode)
        {
            case FileMode::Read:
                return "rb";
            case FileMode::Write:
                return "wb";
            case FileMode::ReadWrite:
                return "r+b";
            case FileMode::Append:
                return "ab";
        }
        return nullptr;
    }

    void LogFileError(const std::string& message, int32_t line)
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, line, message, 0);
    }

    FILE* OpenStreamForReading(const std::string& path)
    {
        return std::fopen(MakeAbsolutePath(path).c_str(), "rb");
    }

    // -1 when the end cannot be found.
    int64_t StreamLength(FILE* stream)
    {
        if (fseeko(stream, 0, SEEK_END) != 0)
            return -1;
        const off_t length = ftello(stream);
        // Rewinds to the start, because ReadStringFromFile goes on to read from the same stream.
        if (length < 0 || fseeko(stream, 0, SEEK_SET) != 0)
            return -1;
        return length;
    }
} // namespace

void FileInternal::SetRetrySleep(RetrySleep sleep)
{
    // Null brings back the default sleep, so the stored pointer can be called without a check.
    s_RetrySleep.store(sleep != nullptr ? sleep : SleepBetweenAttempts);
}

File::~File()
{
    Close();
}

bool File::Open(const std::string& path, FileMode mode, uint32_t flags)
{
    Close();
    m_Path = path;

    const char* modeText = ModeText(mode);
    const std::string absolutePath = MakeAbsolutePath(path);
    const int attempts = (flags & FileOpenFlags::Retry) != 0 ? kOpenAttempts : 1;
    for (int attempt = 0; modeText != nullptr && attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            s_RetrySleep.load()(kOpenRetryDelay);
        m_File = std::fopen(absolutePath.c_str(), modeText);
        if (m_File != nullptr)
            break;
    }

    if (m_File == nullptr)
    {
        if ((flags & FileOpenFlags::Silent) == 0)
            LogFileError("Failed to open file at path: " + path, kLineOpenFailed);
        return false;
    }

    m_LastAccess = LastAccess::None;
    m_Position = 0;
    if (mode == FileMode::Append)
    {
        fseeko(m_File, 0, SEEK_END);
        // Appending starts at the end: for a file of 100 bytes the position is 100. If ftello
        // fails, its -1 equals kUnknownPosition.
        m_Position = ftello(m_File);
    }
    return true;
}

bool File::Close()
{
    if (m_File != nullptr)
    {
        // A failed close is only logged. The stream is gone either way, so the pointer is dropped,
        // and the path is cleared only after the message has used it.
        if (std::fclose(m_File) != 0)
            LogFileError("Closing file " + m_Path, kLineCloseFailed);
        m_File = nullptr;
    }
    m_Path.clear();
    m_LastAccess = LastAccess::None;
    return true;
}

// Needs an open file. An offset equal to the tracked position costs no call, which keeps stdio's
// buffer useful for sequential access.
bool File::SeekTo(int64_t offset)
{
    if (offset == m_Position)
        return true;
    if (fseeko(m_File, static_cast<off_t>(offset), SEEK_SET) != 0)
    {
        m_Position = kUnknownPosition;
        return false;
    }
    m_Position = offset;
    // The seek just made is itself the positioning call needed between reading and writing, so
    // PrepareFor can skip its own.
    m_LastAccess = LastAccess::None;
    return true;
}

void File::PrepareFor(LastAccess access)
{
    // Switching between reading and writing on one stream is undefined without a positioning call in between;
    // seeking by nothing keeps the position and flushes what was buffered.
    if (m_LastAccess != LastAccess::None && m_LastAccess != access)
        fseeko(m_File, 0, SEEK_CUR);
    m_LastAccess = access;
}

// Returns the number of bytes read, which is smaller at the end of the file: reading 20 bytes at
// offset 90 of a 100-byte file gives 10 and leaves the position at 100. An error gives 0, even if
// some bytes had already arrived.
size_t File::Read(int64_t offset, void* buffer, size_t count)
{
    if (m_File == nullptr)
    {
        LogFileError("Reading failed because the file was not opened", kLineReadNotOpen);
        return 0;
    }
    if (!SeekTo(offset))
        return 0;

    PrepareFor(LastAccess::Read);
    const size_t read = std::fread(buffer, 1, count, m_File);
    if (read < count && std::ferror(m_File))
    {
        std::clearerr(m_File);
        m_Position = kUnknownPosition;
        return 0;
    }
    // The end of the file is not an error; forgetting it lets a later read see data appended meanwhile.
    if (read < count)
        std::clearerr(m_File);
    m_Position += static_cast<int64_t>(read);
    return read;
}

bool File::Write(const void* buffer, size_t count)
{
    if (m_File == nullptr)
    {
        LogFileError("Writing failed because the file was not opened", kLineWriteNotOpen);
        return false;
    }
    return WriteHere(buffer, count);
}

bool File::WriteAt(int64_t offset, const void* buffer, size_t count)
{
    if (m_File == nullptr)
    {
        LogFileError("Writing failed because the file was not opened", kLineWriteAtNotOpen);
        return false;
    }
    // A failed seek stops here, so nothing is written at the wrong place.
    return SeekTo(offset) && WriteHere(buffer, count);
}

bool File::WriteHere(const void* buffer, size_t count)
{
    PrepareFor(LastAccess::Write);
    if (std::fwrite(buffer, 1, count, m_File) != count)
    {
        std::clearerr(m_File);
        m_Position = kUnknownPosition;
        return false;
    }
    // An unknown position stays unknown after a successful write, because there is no known start
    // to add the count to.
    if (m_Position != kUnknownPosition)
        m_Position += static_cast<int64_t>(count);
    return true;
}

bool File::Lock(int32_t operation, bool block)
{
    if (m_File == nullptr)
        return false;
    int lockOperation = 0;
    switch (operation)
    {
        case FileLockOperation::Shared:
            lockOperation = LOCK_SH;
            break;
        case FileLockOperation::Exclusive:
            lockOperation = LOCK_EX;
            break;
        case FileLockOperation::Unlock:
            lockOperation = LOCK_UN;
            break;
        default:
            return false;
    }
    // Without blocking, a lock held elsewhere makes flock fail at once, and the caller gets false
    // instead of waiting.
    if (!block)
        lockOperation |= LOCK_NB;
    return flock(fileno(m_File), lockOperation) == 0;
}

int64_t GetFileLength(const std::string& path)
{
    FILE* stream = OpenStreamForReading(path);
    if (stream == nullptr)
        return 0;
    const int64_t length = StreamLength(stream);
    std::fclose(stream);
    // A file that can't be opened or measured gives 0, the same as an empty one.
    return length < 0 ? 0 : length;
}

// If the file can't be opened or measured, out keeps its old content; if the data ends before the
// measured length, out is cleared.
bool ReadStringFromFile(std::string* out, const std::string& path)
{
    FILE* stream = OpenStreamForReading(path);
    if (stream == nullptr)
        return false;
    const int64_t length = StreamLength(stream);
    if (length < 0)
    {
        std::fclose(stream);
        return false;
    }

    // Read in pieces rather than sizing the string up front: some paths (folders, devices) report lengths far
    // beyond what they hold.
    constexpr size_t kChunk = 65536;
    std::string data;
    bool complete = true;
    while (static_cast<int64_t>(data.size()) < length)
    {
        // A length of 150000 is read as 65536, 65536 and 18928 bytes.
        const size_t want = static_cast<size_t>(std::min<int64_t>(kChunk, length - static_cast<int64_t>(data.size())));
        const size_t start = data.size();
        data.resize(start + want);
        const size_t read = std::fread(&data[start], 1, want, stream);
        // Cuts the string back to the bytes that arrived, so its size is also the progress the
        // loop tests.
        data.resize(start + read);
        if (read < want)
        {
            complete = false;
            break;
        }
    }
    std::fclose(stream);

    if (!complete)
    {
        out->clear();
        return false;
    }
    *out = std::move(data);
    return true;
}

bool ReadFromFile(const std::string& path, void* buffer, size_t count)
{
    FILE* stream = OpenStreamForReading(path);
    if (stream == nullptr)
        return false;
    const size_t read = std::fread(buffer, 1, count, stream);
    std::fclose(stream);
    // Exactly count bytes must arrive. A longer file is fine, while a shorter one gives false with
    // the buffer partly filled.
    return read == count;
}

bool WriteBytesToFile(const void* buffer, size_t count, const std::string& path)
{
    File file;
    // Write mode discards what the file held before. Without the Silent flag, a failed open is
    // logged.
    if (!file.Open(path, FileMode::Write, FileOpenFlags::None))
        return false;
    const bool written = file.Write(buffer, count);
    file.Close();
    return written;
}
