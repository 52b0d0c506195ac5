/*
 * Routes log entries to an optional callback and to the console. An entry first passes through the
 * preprocess hook, if one is set, which can supply stack traces; dispatch then derives the type
 * from the mode bits, calls the callback and prints one formatted text. The hooks and the console
 * stream are process-wide atomics that may be set while other threads log, whereas the re-entry
 * guard is kept per thread. Console output is dropped until the readiness query says yes.
 */
#include "Runtime/Utilities/Log.h"

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/LogInternal.h"
#include "Runtime/Utilities/ScratchString.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
    std::atomic<LogCallback> s_LogCallback{nullptr};
    // When false, entries from threads other than the main one skip the callback but still reach
    // the console.
    std::atomic<bool> s_LogCallbackAnyThread{false};
    std::atomic<LogPreprocessCallback> s_PreprocessCallback{nullptr};
    std::atomic<ConsoleReadyQuery> s_ConsoleReady{nullptr};
    // Remembered on first successful use and kept for the life of the process.
    std::atomic<FILE*> s_ConsoleStream{nullptr};

    // Per-thread re-entry guard: set while the thread is inside DispatchLogEntry.
    thread_local bool t_InsideDispatch = false;

    // The four formats take their arguments in the order written here, and %li needs a long, so a
    // change here must be matched in the calls in DispatchLogEntry.
    const char* kLineFormat = "%s (Filename: %s Line: %li)\n";
    const char* kBlockFormat = "%s \n(Filename: %s Line: %li)\n\n";
    const char* kLineFormatWithError = "%s (Error: %li Filename: %s Line: %li)\n";
    const char* kBlockFormatWithError = "%s \n(Error: %li Filename: %s Line: %li)\n\n";

    void ConsolePrint(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ConsolePrint(LogType type, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        ConsolePrintV(type, format, args);
        va_end(args);
    }
} // namespace

LogType LogModeToLogType(uint32_t mode)
{
    // The tests run in order of precedence, and the first match wins: mode 0x3 has bits from both
    // the error and assert masks and yields Error, 0x200 yields Warning, and 0x4 matches no mask
    // and yields Log.
    if (mode & 0x20000)
        return LogType::Exception;
    if (mode & 0x2951)
        return LogType::Error;
    if (mode & 0x2)
        return LogType::Assert;
    if (mode & 0x1280)
        return LogType::Warning;
    return LogType::Log;
}

void LogEntryToConsole(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                       int32_t instanceID, int32_t identifier)
{
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread replaces the hook in between.
    LogPreprocessCallback preprocess = s_PreprocessCallback.load();
    if (preprocess == nullptr)
    {
        DispatchLogEntry(message, "", "", errorNumber, file, line, mode, instanceID, identifier);
        return;
    }

    // Scripts log every frame, each entry with its stack trace: the texts are prepared in pooled strings.
    ScratchString traceForCallback;
    ScratchString traceForConsole;
    ScratchString preprocessedFile;
    // The hook works on copies of the file and line, and those copies are what gets dispatched.
    // The pooled strings must outlive the dispatch call, which receives pointers into them.
    preprocessedFile.Get() = file;
    int32_t preprocessedLine = line;
    preprocess(message, traceForCallback.Get(), traceForConsole.Get(), errorNumber, preprocessedFile.Get(),
               preprocessedLine, mode, instanceID);
    DispatchLogEntry(message, traceForCallback.Get().c_str(), traceForConsole.Get().c_str(), errorNumber,
                     preprocessedFile.Get().c_str(), preprocessedLine, mode, instanceID, identifier);
}

void LogStdStringToConsole(const std::string& message, int32_t errorNumber, const char* file, int32_t line,
                           uint32_t mode, int32_t instanceID, int32_t identifier)
{
    LogEntryToConsole(message.c_str(), errorNumber, file, line, mode, instanceID, identifier);
}

void DispatchLogEntry(const char* message, const char* stackTraceForCallback, const char* stackTraceForConsole,
                      int32_t errorNumber, const char* file, int32_t line, uint32_t mode, int32_t instanceID,
                      int32_t identifier)
{
    // A log call from inside logging (the log callback logging, say) would recurse without end: drop it.
    if (t_InsideDispatch)
        return;

    // Repeated here because this function can be called directly, without passing through
    // LogEntryToConsole.
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    const LogType type = LogModeToLogType(mode);
    // Covers both the callback and the console write. A return added between here and the reset
    // would silence this thread's later entries.
    t_InsideDispatch = true;

    LogCallback callback = s_LogCallback.load();
    // The callback gets the message and the trace separately; only the console text joins them.
    if (callback != nullptr && (s_LogCallbackAnyThread.load() || CurrentThread::IsMainThread()))
        callback(message, stackTraceForCallback != nullptr ? stackTraceForCallback : "", type);

    ScratchString console;
    std::string& consoleText = console.Get();
    consoleText = message;
    // A null trace adds nothing. An empty one still adds the newline, which selects the block
    // format below.
    if (stackTraceForConsole != nullptr)
    {
        consoleText += '\n';
        consoleText += stackTraceForConsole;
    }

    const bool multiLine = consoleText.find('\n') != std::string::npos;
    // Widened to long to match %li in the formats.
    const long lineNumber = line;
    if (errorNumber != 0)
        ConsolePrint(type, multiLine ? kBlockFormatWithError : kLineFormatWithError, consoleText.c_str(),
                     static_cast<long>(errorNumber), file, lineNumber);
    else
        ConsolePrint(type, multiLine ? kBlockFormat : kLineFormat, consoleText.c_str(), file, lineNumber);

    t_InsideDispatch = false;
}

void SetLogCallback(LogCallback callback, bool anyThread)
{
    // Stored before the callback because dispatch loads them in the opposite order: a thread that
    // sees the new callback also sees its flag.
    s_LogCallbackAnyThread.store(anyThread);
    s_LogCallback.store(callback);
}

void SetLogPreprocessCallback(LogPreprocessCallback callback)
{
    s_PreprocessCallback.store(callback);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Goes straight to the console, past the preprocess hook, the callback and the re-entry guard.
    ConsolePrintV(LogType::Console, format, args);
    va_end(args);
}

void ConsolePrintV(LogType type, const char* format, va_list args)
{
    FILE* stream = s_ConsoleStream.load();
    if (stream == nullptr)
    {
        ConsoleReadyQuery ready = s_ConsoleReady.load();
        // With no query set, or one that answers no, the text is discarded rather than queued.
        // After the first yes the stream is remembered and the query is no longer asked.
        if (ready == nullptr || !ready())
            return;
        stream = stdout;
        s_ConsoleStream.store(stream);
    }
    // One formatted write and a flush per entry; the stream's own lock keeps entries whole.
    std::vfprintf(stream, format, args);
    std::fflush(stream);
}

void SetConsoleReadyQuery(ConsoleReadyQuery query)
{
    s_ConsoleReady.store(query);
}

// Turns "../../Runtime/Utilities/Log.cpp" into "Runtime/Utilities/Log": each "../" skips three
// characters and each "./" two. A null path gives an empty string.
std::string SourcePathWithoutExtension(const char* path)
{
    if (path == nullptr)
        return std::string();
    // The build maps the tree's folder out of __FILE__, but a compiler cache with a base folder hands the compiler
    // each source by a relative path ("../../Runtime/..."), which no prefix map matches: drop the leading steps.
    while (path[0] == '.' && (path[1] == '/' || (path[1] == '.' && path[2] == '/')))
        path += path[1] == '/' ? 2 : 3;
    std::string result = path;
    const size_t slash = result.find_last_of('/');
    const size_t dot = result.find_last_of('.');
    // Only a dot after the last slash starts an extension, so "a.b/file" is kept whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        result.erase(dot);
    return result;
}

void LogInternal::ForgetConsoleStream()
{
    // Makes the next console write ask the readiness query again.
    s_ConsoleStream.store(nullptr);
}
