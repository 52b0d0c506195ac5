/*
 * Implements the part of a web request that does not depend on the platform: its reference count,
 * the hand-over of downloaded bytes to a bundle reader, and waiting for completion through an
 * installed scheduler. A wait holds its own reference from CallWhenDone until CleanupDoneCall, so
 * the request outlives the polls in between.
 */
#include "Runtime/Export/WWW.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/WebStream/FenraWebStream.h"

#include <atomic>

namespace
{
    // Null until installed. The release store pairs with the acquire load in CallWhenDone, so the
    // caller sees what was set up before installation.
    std::atomic<WWW::DelayedCallScheduler> s_Scheduler{nullptr};

    struct DoneCallRecord
    {
        WWW* www;
        WWW::DoneContinuation continuation;
        void* userData;
        WWW::DoneCleanup cleanup;
    };

    bool PollDoneCall(void* behaviour, void* record)
    {
        DoneCallRecord& call = *static_cast<DoneCallRecord*>(record);
        if (!call.www->IsDone())
            return false;
        // The record still holds its reference here, so the request is alive during the
        // continuation; CleanupDoneCall frees things later.
        call.continuation(behaviour, call.userData);
        return true;
    }

    void CleanupDoneCall(void* record)
    {
        DoneCallRecord* call = static_cast<DoneCallRecord*>(record);
        // Released before the user's cleanup, which must not count on the request unless it has a
        // reference of its own.
        call->www->Release();
        if (call->cleanup != nullptr)
            call->cleanup(call->userData);
        delete call;
    }
} // namespace

WWW::WWW(bool cached, int32_t cacheVersion) : m_Cached(cached), m_CacheVersion(cacheVersion) {}

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

void WWW::Retain()
{
    MutexAutoLock lock(m_ReferenceMutex);
    ++m_ReferenceCount;
}

void WWW::Release()
{
    {
        // The lock's scope ends before the delete, because the mutex is a member and must not be
        // destroyed while held.
        MutexAutoLock lock(m_ReferenceMutex);
        if (--m_ReferenceCount >= 1)
            return;
    }
    delete this;
}

int32_t WWW::GetReferenceCount()
{
    MutexAutoLock lock(m_ReferenceMutex);
    return m_ReferenceCount;
}

std::string WWW::GetResponseHeaders()
{
    return m_ResponseHeaders;
}

int32_t WWW::GetSecurityPolicy()
{
    return kSecurityPolicyAllowed;
}

FenraWebStream* WWW::GetWebStream()
{
    return m_WebStream;
}

void WWW::SetThreadPriority(int32_t priority)
{
    m_ThreadPriority = priority;
    if (m_WebStream != nullptr)
        m_WebStream->SetFeederPriority(static_cast<ThreadPriority>(priority));
}

void WWW::FeedWebStream(bool final)
{
    const uint8_t* data = GetPartialData();
    const size_t size = GetPartialSize();
    if (!m_HeaderExamined)
    {
        StreamedBundleHeader header;
        switch (FenraWebStream::ParseHeader(header, data, data + size))
        {
            case StreamedBundleParseResult::Parsed:
                m_WebStream = new FenraWebStream(m_Cached ? GetUrl() : nullptr, m_Cached ? m_CacheVersion : 0);
                m_WebStream->SetFeederPriority(static_cast<ThreadPriority>(m_ThreadPriority));
                // Balanced by the Release in the destructor.
                m_WebStream->Retain();
                m_HeaderExamined = true;
                break;
            case StreamedBundleParseResult::Invalid:
                m_HeaderExamined = true;
                break;
            case StreamedBundleParseResult::Incomplete:
                // Try again with the next chunk.
                break;
        }
    }
    if (m_WebStream != nullptr)
    {
        // The partial data is the whole download so far: after 100 bytes fed, a size of 250 passes
        // on the last 150. A final call without new bytes still tells the reader to end.
        m_WebStream->AddData(data + m_BytesFed, size - m_BytesFed, final);
        m_BytesFed = size;
    }
}

void WWW::SetDelayedCallScheduler(DelayedCallScheduler scheduler)
{
    s_Scheduler.store(scheduler, std::memory_order_release);
}

void WWW::CallWhenDone(WWW* www, DoneContinuation continuation, void* behaviour, void* userData, DoneCleanup cleanup)
{
    www->Retain();
    DoneCallRecord* record = new DoneCallRecord{www, continuation, userData, cleanup};
    const DelayedCallScheduler scheduler = s_Scheduler.load(std::memory_order_acquire);
    if (scheduler == nullptr)
    {
        FENRA_ERROR("Cannot wait for a WWW request: no delayed-call manager is installed");
        // The continuation does not run on this path, but the reference and the user data are
        // still given up.
        CleanupDoneCall(record);
        return;
    }
    scheduler(behaviour, PollDoneCall, record, CleanupDoneCall);
}
