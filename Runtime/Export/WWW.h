#pragma once
// WWW: one web request (HTTP, HTTPS or file), as scripts see it: they poll progress, done, error and the bytes
// received. The request is reference counted: the script's wrapper holds one reference, a waiting coroutine
// another, and the last Release deletes it. References may be taken and dropped from any thread; everything else
// belongs to the main thread.
//
// When a download turns out to be a streamed bundle ("FenraWeb"), the request feeds its bytes to a FenraWebStream
// while it runs, and IsDone then follows that reader.
//
// WWW::Create is implemented by the platform layer (CurlWWW on Linux).

#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class FenraWebStream;

/// Extra header fields of a request by name; applied in key order.
using WWWHeaders = std::map<std::string, std::string>;

class WWW
{
public:
    /// Access allowed: the only policy this platform gives.
    static constexpr int32_t kSecurityPolicyAllowed = 1;
    static constexpr int32_t kTypeDownload = 1;
    static constexpr int32_t kTypeCached = 2;

    /// Starts the transfer. postLength -1 means no body; a body of length 0 is a plain GET too, and the extra
    /// header fields go only with a body. The count starts at 0: the caller takes the first reference.
    static WWW* Create(const char* url, const void* postData, int64_t postLength, const WWWHeaders& headers,
                       bool cached, int32_t cacheVersion);
    /// For main-thread code that blocks until a request is done: moves the running transfers on for up to the
    /// given time (or just waits it out when none runs). Implemented by the platform layer.
    static void WaitForTransfers(double seconds);

    // The virtual operations, in their fixed order.
    virtual ~WWW();
    virtual void Retain();
    /// Deletes the request when this was the last reference.
    virtual void Release();
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    /// Estimated seconds to go; 0 once finished.
    virtual float GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    /// Null when there was no error.
    virtual const char* GetError() = 0;
    /// The address as requested, without any user name and password.
    virtual const char* GetUrl() = 0;
    virtual std::string GetResponseHeaders();
    virtual bool IsDownloadingDone() = 0;
    /// Lets the bundle reader finish decoding (joins its thread). Answers its result; false without a reader.
    virtual bool FinishWebStream() = 0;
    virtual int32_t GetSecurityPolicy();
    virtual int32_t GetType() = 0;
    virtual FenraWebStream* GetWebStream();
    /// Stored, and applied to the bundle reader's thread when there is one (the scale of Thread::SetPriority).
    virtual void SetThreadPriority(int32_t priority);

    int32_t GetThreadPriority() const { return m_ThreadPriority; }
    bool IsCached() const { return m_Cached; }
    int32_t GetCacheVersion() const { return m_CacheVersion; }
    int32_t GetReferenceCount();

    // Waiting for a request from a coroutine.
    using DoneContinuation = void (*)(void* behaviour, void* userData);
    using DoneCleanup = void (*)(void* userData);
    /// Calls continuation(behaviour, userData) on the main thread once the request is done, through a delayed
    /// call on the behaviour; then, or when the call is dropped unfinished, the request is released and
    /// cleanup(userData) runs.
    static void CallWhenDone(WWW* www, DoneContinuation continuation, void* behaviour, void* userData,
                             DoneCleanup cleanup);

    /// What CallWhenDone needs of the delayed-call manager, which installs it: run poll(behaviour, record) on
    /// the behaviour with no delay, repeat rate -1 and mode 10, again every frame while it answers false and no
    /// more once it answers true; run cleanup(record) exactly once when the call is removed (after poll answered
    /// true, or when the behaviour goes away first).
    using PollFunction = bool (*)(void* behaviour, void* record);
    using RecordCleanup = void (*)(void* record);
    using DelayedCallScheduler = void (*)(void* behaviour, PollFunction poll, void* record, RecordCleanup cleanup);
    static void SetDelayedCallScheduler(DelayedCallScheduler scheduler);

protected:
    WWW(bool cached, int32_t cacheVersion);

    /// Examines the start of the download for the bundle signature and hands the reader what it has not seen.
    /// final marks the end of the data (also after a failure, so the reader ends).
    void FeedWebStream(bool final);

    FenraWebStream* m_WebStream = nullptr;
    bool m_HeaderExamined = false;
    size_t m_BytesFed = 0;
    bool m_Cached;
    int32_t m_CacheVersion;
    int32_t m_ThreadPriority = 2;
    std::string m_ResponseHeaders;

private:
    int32_t m_ReferenceCount = 0;
    Mutex m_ReferenceMutex;
};
