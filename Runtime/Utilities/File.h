#pragma once
// File: all engine file access, over the C standard streams.
//
// Open failures are logged unless the caller asks for silence; seek, read and write failures are never logged:
// they answer false or 0 and mark the position unknown, so the next positioned access seeks again.
// A File belongs to one thread at a time. Relative paths resolve against the base directory (FileUtilities.h).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum class FileMode : int32_t
{
    /// "rb"
    Read = 0,
    /// "wb": truncates or creates.
    Write = 1,
    /// "r+b": the file must exist.
    ReadWrite = 2,
    /// "ab"
    Append = 3,
};

namespace FileOpenFlags
{
    constexpr uint32_t None = 0;
    /// No message when the file cannot be opened.
    constexpr uint32_t Silent = 1;
    /// Up to five attempts, 0.2 s apart.
    constexpr uint32_t Retry = 2;
} // namespace FileOpenFlags

/// Advisory whole-file lock operations for File::Lock.
namespace FileLockOperation
{
    constexpr int32_t Shared = 1;
    constexpr int32_t Exclusive = 2;
    constexpr int32_t Unlock = 8;
} // namespace FileLockOperation

class File
{
public:
    File() = default;
    /// Closes a stream still open, so buffered writes are not lost.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    /// Closes whatever was open first. The position starts at 0, or at the end of the file in append mode.
    bool Open(const std::string& path, FileMode mode, uint32_t flags = FileOpenFlags::None);
    /// Always true; a failing close is logged.
    bool Close();
    bool IsOpen() const { return m_File != nullptr; }
    const std::string& GetPath() const { return m_Path; }
    /// Where the object believes the stream is; -1 after a failed seek, read or write.
    int64_t GetPosition() const { return m_Position; }

    /// Reads up to count bytes at offset; answers the bytes read (fewer at the end of the file), 0 on failure.
    size_t Read(int64_t offset, void* buffer, size_t count);
    /// Writes at the current stream position; false on a short write.
    bool Write(const void* buffer, size_t count);
    /// Writes at offset; false when the seek or the write fails.
    bool WriteAt(int64_t offset, const void* buffer, size_t count);
    /// An advisory lock on the whole file (FileLockOperation); without block the call does not wait.
    bool Lock(int32_t operation, bool block);

private:
    enum class LastAccess
    {
        None,
        Read,
        Write,
    };
    bool SeekTo(int64_t offset);
    bool WriteHere(const void* buffer, size_t count);
    void PrepareFor(LastAccess access);

    int64_t m_Position = 0;
    std::string m_Path;
    FILE* m_File = nullptr;
    // Standard streams need a positioning call between a read and a write on the same stream.
    LastAccess m_LastAccess = LastAccess::None;
};

/// Size in bytes found by seeking to the end; 0 when the file cannot be opened.
int64_t GetFileLength(const std::string& path);
/// The whole file into out. False with out untouched when the file cannot be opened or measured; false with out
/// emptied when fewer bytes than its size could be read.
bool ReadStringFromFile(std::string* out, const std::string& path);
/// Exactly count bytes from the start of the file; false when it is shorter or cannot be opened.
bool ReadFromFile(const std::string& path, void* buffer, size_t count);
/// Creates or truncates the file and writes the bytes; a failure to open is logged.
bool WriteBytesToFile(const void* buffer, size_t count, const std::string& path);
