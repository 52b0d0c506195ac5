#pragma once
// The engine's one log entry point.
//
// Every error, warning, assertion and message goes through LogEntryToConsole: the entry is handed to the
// script-side log callback (when one is installed) and printed on standard output in the engine's format:
//     <message>\n \n(Filename: <file> Line: <line>)\n\n
//     <message>\n \n(Error: <n> Filename: <file> Line: <line>)\n\n
// Nothing is printed until the console is ready (the player settings manager exists); entries logged before
// that still reach the log callback. A log call made while the same thread is already logging is dropped.
//
// Call sites use the FENRA_* macros below; they add the source path without extension ("Runtime/Utilities/File")
// and the line. Engine code never throws: log what failed on which object, and return a safe value.

#include <cstdarg>
#include <cstdint>
#include <string>

/// What kind of entry this is. Stored in LogEntry callbacks and seen by scripts.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
    /// Text written by PrintConsole.
    Console = 5,
};

/// Mode bits callers pass with an entry. Only the bits LogModeToLogType tests carry meaning here.
namespace LogMode
{
    constexpr uint32_t Error = 0x1;
    constexpr uint32_t Assert = 0x2;
    constexpr uint32_t Log = 0x4;
    constexpr uint32_t Warning = 0x200;
    constexpr uint32_t ScriptingException = 0x20104;
} // namespace LogMode

LogType LogModeToLogType(uint32_t mode);

void LogEntryToConsole(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                       int32_t instanceID = 0, int32_t identifier = 0);
void LogStdStringToConsole(const std::string& message, int32_t errorNumber, const char* file, int32_t line,
                           uint32_t mode, int32_t instanceID = 0, int32_t identifier = 0);

/// The common path below LogEntryToConsole. stackTraceForConsole == nullptr means "no console stack trace"
/// (the one-line format); an empty string still adds a line break after the message.
void DispatchLogEntry(const char* message, const char* stackTraceForCallback, const char* stackTraceForConsole,
                      int32_t errorNumber, const char* file, int32_t line, uint32_t mode, int32_t instanceID,
                      int32_t identifier);

/// Receives (message, stack trace, type). Installed by the scripting layer.
using LogCallback = void (*)(const std::string& message, const std::string& stackTrace, LogType type);
/// May rewrite the two stack-trace texts, the file and the line before an entry is dispatched.
/// Changes to the message copy are not used.
using LogPreprocessCallback = void (*)(std::string message, std::string& stackTraceForCallback,
                                       std::string& stackTraceForConsole, int32_t errorNumber, std::string& file,
                                       int32_t& line, uint32_t mode, int32_t instanceID);

/// Installs (or removes, with nullptr) the log callback. Unless anyThread is true, it runs on the main thread only;
/// entries from other threads then reach the console alone.
void SetLogCallback(LogCallback callback, bool anyThread);
void SetLogPreprocessCallback(LogPreprocessCallback callback);

/// Plain console text, exactly as formatted: no file, line or line break added.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// The one writer of console text.
void ConsolePrintV(LogType type, const char* format, va_list args);

/// Tells the console whether it may start writing. The manager table answers "the player settings exist";
/// until a query is installed, and while it answers false, nothing is printed.
using ConsoleReadyQuery = bool (*)();
void SetConsoleReadyQuery(ConsoleReadyQuery query);

/// "Runtime/Utilities/File.cpp" -> "Runtime/Utilities/File". Paths outside the tree keep their folders.
std::string SourcePathWithoutExtension(const char* path);

// The reporting source path of the current file, computed once per call site.
#define FENRA_SOURCE_PATH                                                                                              \
    (                                                                                                                  \
        []() -> const char*                                                                                            \
        {                                                                                                              \
            static const std::string s_SourcePath = ::SourcePathWithoutExtension(__FILE__);                            \
            return s_SourcePath.c_str();                                                                               \
        }())

namespace LogDetail
{
    inline const char* CString(const char* text)
    {
        return text != nullptr ? text : "";
    }
    inline const char* CString(const std::string& text)
    {
        return text.c_str();
    }
} // namespace LogDetail

/// Logs with an explicit source path and line, for entries whose location is part of their contract.
#define FENRA_LOG_AT(mode, file, line, message, instanceID)                                                            \
    ::LogEntryToConsole(::LogDetail::CString(message), 0, (file), (line), (mode), (instanceID))

#define FENRA_LOG_ENTRY(mode, message, instanceID)                                                                     \
    FENRA_LOG_AT((mode), FENRA_SOURCE_PATH, __LINE__, (message), (instanceID))

#define FENRA_ERROR(message) FENRA_LOG_ENTRY(::LogMode::Error, (message), 0)
#define FENRA_WARNING(message) FENRA_LOG_ENTRY(::LogMode::Warning, (message), 0)
#define FENRA_LOG(message) FENRA_LOG_ENTRY(::LogMode::Log, (message), 0)
#define FENRA_ASSERT_MESSAGE(message) FENRA_LOG_ENTRY(::LogMode::Assert, (message), 0)
/// Errors about one object carry its instance ID, so the script side can point at it.
#define FENRA_ERROR_OBJECT(message, instanceID) FENRA_LOG_ENTRY(::LogMode::Error, (message), (instanceID))
#define FENRA_WARNING_OBJECT(message, instanceID) FENRA_LOG_ENTRY(::LogMode::Warning, (message), (instanceID))

/// Checks one of our own invariants; a broken one is logged as an assertion and processing continues.
#define FENRA_ASSERT(condition)                                                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
            FENRA_ASSERT_MESSAGE("Assertion failed: " #condition);                                                     \
    } while (0)
