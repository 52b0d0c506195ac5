/*
 * Runs one request as a small state machine that moves only when IsDone is polled. At most one of
 * two sources is normally live: m_CacheOperation, a load from the cache, or m_Download, an inner
 * request. IsDone looks at whichever has finished and ends the request, or releases that source
 * and starts the other. The blocking calls, FinishWebStream and GetAssetBundle, drive the same
 * polls in a loop. m_Error, m_Done and m_FromCache carry the outcome over once a source has been
 * released.
 */
#include "Runtime/Export/WWWCached.h"

#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/AsyncCachedFenraWebStream.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/WebStream/FenraWebStream.h"

namespace
{
    // Shared by the four data accessors; the tests compare the logged message with this exact
    // text.
    const char* const kDataRefused = "WWWCached data can only be accessed using the assetBundle property!";
    constexpr double kWaitStepSeconds = 0.05;
} // namespace

WWWCached::WWWCached(const char* url, int32_t version)
    : WWW(true, version), m_Url(url != nullptr ? url : ""), m_Version(version)
{
    // The enabled state is read once, here. Switching the cache off later does not turn a running
    // cache load into a download.
    CachingManager& cache = GetCachingManager();
    if (cache.GetEnabled())
        m_CacheOperation = CreateCachedBundleLoad(m_Url, m_Version);
    else
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    // Drops the references only. Unloading a bundle that nobody took is the work of Cancel, so it
    // has to be called before the last release.
    ReleaseCacheOperation();
    ReleaseDownload();
}

const uint8_t* WWWCached::GetData()
{
    FENRA_ERROR(kDataRefused);
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData()
{
    FENRA_ERROR(kDataRefused);
    return nullptr;
}

size_t WWWCached::GetSize()
{
    FENRA_ERROR(kDataRefused);
    return 0;
}

size_t WWWCached::GetPartialSize()
{
    FENRA_ERROR(kDataRefused);
    return 0;
}

bool WWWCached::HasLoadedFromCache() const
{
    // Result 0 means that the load finished without a bundle, so it does not count as loaded.
    return m_CacheOperation != nullptr && m_CacheOperation->IsDone() && m_CacheOperation->GetResult() != 0;
}

float WWWCached::GetETA()
{
    // m_FromCache is set as soon as the stored download is complete, so the estimate is 0 while
    // the cache load that follows is still running.
    if (m_FromCache || HasLoadedFromCache())
        return 0.0f;
    return m_Download != nullptr ? m_Download->GetETA() : 0.0f;
}

float WWWCached::GetProgress()
{
    // For the same reason progress stays at 1 during that cache load instead of falling back to 0
    // when the download is released. A first cache lookup still under way reports 0.
    if (m_FromCache || HasLoadedFromCache())
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

const char* WWWCached::GetError()
{
    // The request's own text comes first because IsDone copies an error here and then lets go of
    // the object it came from.
    if (!m_Error.empty())
        return m_Error.c_str();
    return m_Download != nullptr ? m_Download->GetError() : nullptr;
}

bool WWWCached::IsDownloadingDone()
{
    if (const char* error = GetError())
    {
        FENRA_ERROR(FormatString(
            "You are trying to load data from a www stream which had the following error when downloading.\n%s",
            error));
        return false;
    }
    // Without an inner request there is nothing to receive, so this is true even while a cache
    // lookup is still running.
    return m_Download != nullptr ? m_Download->IsDownloadingDone() : true;
}

void WWWCached::SetThreadPriority(int32_t priority)
{
    WWW::SetThreadPriority(priority);
    // The base class keeps the value, so that StartDownload can hand it to an inner request
    // created later.
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(priority);
}

void WWWCached::StartDownload(bool storeIntoCache)
{
    // Any earlier inner request goes first, which lets IsDone call this for a retry without
    // releasing it itself.
    ReleaseDownload();
    PrintConsole("starting www download: %s\n", m_Url.c_str());
    m_Download = WWW::Create(m_Url.c_str(), nullptr, -1, WWWHeaders(), storeIntoCache, m_Version);
    m_Download->Retain();
    m_Download->SetThreadPriority(GetThreadPriority());
}

void WWWCached::ReleaseDownload()
{
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = nullptr;
}

void WWWCached::ReleaseCacheOperation()
{
    if (m_CacheOperation != nullptr)
        m_CacheOperation->Release();
    m_CacheOperation = nullptr;
}

// Makes at most one transition per call. Every transition returns false, even one that sets m_Done
// with an error, so a failed request reports done only on the next poll.
bool WWWCached::IsDone()
{
    if (m_Done)
        return true;

    if (m_Download == nullptr && m_CacheOperation != nullptr && m_CacheOperation->IsDone())
    {
        if (m_CacheOperation->GetResult() != 0)
        {
            AssetBundle* bundle = CastToAssetBundle(PPtr<Object>::FromInstanceID(m_CacheOperation->GetResult()).Get());
            // Set before the compatibility check so that both outcomes are final. On a mismatch
            // this poll returns false with the error stored, and the next one returns true.
            m_Done = true;
            if (bundle == nullptr || bundle->GetScriptCompatibility().empty() ||
                CheckScriptCompatibility(bundle->GetScriptCompatibility()))
                return true;
            m_Error = FormatString("The asset bundle '%s' couldn't be loaded because it references scripts that are "
                                   "not compatible with the currently loaded ones. Rebuild the AssetBundle to fix "
                                   "this error.",
                                   m_Url.c_str());
            return false;
        }
        if (m_CacheOperation->IsDuplicateFile())
        {
            // The text is copied before the operation is released below. Downloading would not
            // help here, since the clash is with a file that is already loaded.
            m_Error = m_CacheOperation->GetError();
            m_Done = true;
        }
        else
        {
            // Nothing usable in the cache. After a download into the cache the second attempt does not store.
            StartDownload(!m_FromCache && GetCachingManager().IsReady());
        }
        ReleaseCacheOperation();
        return false;
    }

    if (m_Download != nullptr && m_Download->IsDone())
    {
        const char* error = m_Download->GetError();
        const FenraWebStream* stream = m_Download->GetWebStream();
        const char* streamError = stream != nullptr ? stream->GetError() : nullptr;
        if (!m_Download->IsCached())
        {
            // m_Done stays false and the download is kept, because GetAssetBundle still has to
            // open the bundle from its stream. Later polls reach this line again.
            if (error == nullptr)
                return true;
            m_Error = error;
            m_Done = true;
        }
        else if (streamError != nullptr)
        {
            // A store into the cache that failed on its own (no room, a broken bundle) falls back to a plain
            // download, which reports what is wrong with the bundle itself.
            StartDownload(false);
            return false;
        }
        else if (error != nullptr)
        {
            m_Error = error;
            m_Done = true;
        }
        else
        {
            m_FromCache = true;
            PrintConsole("loading from cache: %s\n", m_Url.c_str());
            m_CacheOperation = CreateCachedBundleLoad(m_Url, m_Version);
        }
        // Releasing comes last, since error and streamError point to text obtained from the
        // download and its stream.
        ReleaseDownload();
        return false;
    }
    return false;
}

void WWWCached::WaitStep()
{
    WWW::WaitForTransfers(kWaitStepSeconds);
}

bool WWWCached::FinishWebStream()
{
    // The second test ends the loop in the same round when IsDone has just stored an error and
    // returned false, which saves a wait step.
    while (!IsDone() && !m_Done)
    {
        // Joining the stream of a download that still receives would wait for data nobody delivers.
        if (m_Download != nullptr && m_Download->IsDownloadingDone())
            m_Download->FinishWebStream();
        // The caller blocks here, so the background loader has to be stepped from this loop or the
        // cache load might not finish.
        if (m_CacheOperation != nullptr)
            GetPreloadManager().UpdatePreloading();
        WaitStep();
    }
    return GetError() == nullptr;
}

AssetBundle* WWWCached::GetAssetBundle()
{
    FinishWebStream();
    if (m_Download != nullptr && !m_Download->IsCached())
        return GetWWWAssetBundle(*m_Download);
    if (m_CacheOperation != nullptr)
    {
        // From here on the caller owns the bundle, and Cancel leaves it loaded.
        m_BundleTaken = true;
        return CastToAssetBundle(PPtr<Object>::FromInstanceID(m_CacheOperation->GetResult()).Get());
    }
    return nullptr;
}

void WWWCached::Cancel()
{
    if (m_Download != nullptr)
        m_Download->Cancel();
    if (m_CacheOperation != nullptr && !m_BundleTaken)
    {
        // A load under way is first run to its end, because only then is there a result ID to find
        // the bundle by.
        while (!m_CacheOperation->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            WaitStep();
        }
        if (AssetBundle* bundle = CastToAssetBundle(InstanceIDToObject(m_CacheOperation->GetResult())))
            UnloadAssetBundle(*bundle, true);
    }
    m_Done = true;
}

AssetBundle* GetWWWAssetBundle(WWW& request)
{
    // For a cached request this is also false, with a logged message, once an error is stored, so
    // a failed request gives null.
    if (!request.IsDownloadingDone())
        return nullptr;
    request.FinishWebStream();
    // The type value is what makes the downcast below valid.
    if (request.GetType() == WWW::kTypeCached)
        return static_cast<WWWCached&>(request).GetAssetBundle();
    return LoadAssetBundle(request.GetWebStream(), request.GetUrl());
}
