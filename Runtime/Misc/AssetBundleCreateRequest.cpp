/*
 * Turns a byte buffer into an opened bundle: the constructor checks the header, feeds a stream and
 * queues the request, Perform waits for the stream's feeder, and IntegrateMainThread opens the
 * bundle and keeps its instance ID. A null m_Stream marks a request whose header was refused.
 */
#include "Runtime/Misc/AssetBundleCreateRequest.h"

#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/WebStream/FenraWebStream.h"

AssetBundleCreateRequest::AssetBundleCreateRequest(const uint8_t* bytes, size_t length)
{
    StreamedBundleHeader header;
    // A null buffer is passed as an empty range, whatever the length says.
    const StreamedBundleParseResult parsed =
        FenraWebStream::ParseHeader(header, bytes, bytes != nullptr ? bytes + length : bytes);
    if (parsed != StreamedBundleParseResult::Parsed)
    {
        FENRA_ERROR(parsed == StreamedBundleParseResult::Incomplete ? "Asset bundle is incomplete"
                                                                    : "Error parsing asset bundle");
        // This request is not queued, so it has to mark itself done here.
        SetProgress(1.0f);
        SetDone();
        return;
    }
    PreloadManager& loader = GetPreloadManager();
    m_Stream = new FenraWebStream(nullptr, 0);
    m_Stream->SetFeederPriority(static_cast<ThreadPriority>(loader.GetThreadPriority()));
    m_Stream->Retain();
    m_Stream->AddData(bytes, length, true);
    // Queued last, so that m_Stream is set and fed before Perform can run.
    loader.AddToQueue(this);
}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_Stream != nullptr)
        m_Stream->Release();
}

float AssetBundleCreateRequest::GetProgress()
{
    if (m_Stream == nullptr)
        return 1.0f;
    // Counting the complete levels is the main thread's job.
    if (CurrentThread::IsMainThread())
        m_Stream->UpdateLevels();
    return m_Stream->GetProgress();
}

void AssetBundleCreateRequest::Perform()
{
    // The feeder belongs to the main thread, which joins it; here it is only waited for.
    while (m_Stream != nullptr && !m_Stream->IsFeederFinished())
        Thread::Sleep(0.001);
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    if (m_Stream != nullptr)
    {
        m_Stream->UpdateLevels();
        AssetBundle* bundle = LoadAssetBundle(m_Stream, "<unknown>");
        m_Result = bundle != nullptr ? bundle->GetInstanceID() : 0;
    }
    // Done is set even when no bundle opened; a result of 0 tells that case apart.
    SetProgress(1.0f);
    SetDone();
}
