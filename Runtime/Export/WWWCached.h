#pragma once
// WWWCached: the web request a script makes with a URL and a version to get an asset bundle through the download
// cache. When the cache holds that URL at that version the bundle is loaded from disk; otherwise it is downloaded,
// stored into the cache on the way and then loaded from the cache. Its only product is the bundle: every data
// accessor refuses.
//
//     cache lookup --hit--> done
//         |miss
//         v
//     download stored into the cache --> cache load --> done
//     (cache disabled, not ready, or the store failed: a plain download --> done)
//
// Errors become the request's error text. Main thread, except the cache load (background loader) and the
// download (its own transfer).

#include "Runtime/Export/WWW.h"

#include <string>

class AssetBundle;
class AsyncCachedFenraWebStream;

class WWWCached final : public WWW
{
public:
    /// The creator takes the first reference.
    WWWCached(const char* url, int32_t version);
    ~WWWCached() override;

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    float GetETA() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    /// Cancels the download; a bundle loaded from the cache that no script took is unloaded with its objects.
    void Cancel() override;
    bool IsDone() override;
    float GetProgress() override;
    float GetUploadProgress() override { return 0.0f; }
    const char* GetError() override;
    const char* GetUrl() override { return m_Url.c_str(); }
    bool IsDownloadingDone() override;
    /// Waits until the request is done, stepping the download and the background loader.
    bool FinishWebStream() override;
    int32_t GetType() override { return kTypeCached; }
    void SetThreadPriority(int32_t priority) override;

    /// The bundle, from the download or from the cache; null when there is none.
    AssetBundle* GetAssetBundle();

    /// For tests: whether the bundle came through the cache after a download into it.
    bool IsFromCache() const { return m_FromCache; }
    WWW* GetDownload() const { return m_Download; }

private:
    void StartDownload(bool storeIntoCache);
    void ReleaseDownload();
    void ReleaseCacheOperation();
    bool HasLoadedFromCache() const;
    /// Keeps the download's transfer running while a blocking wait waits for it.
    static void WaitStep();

    std::string m_Error;
    std::string m_Url;
    bool m_Done = false;
    bool m_FromCache = false;
    WWW* m_Download = nullptr;
    AsyncCachedFenraWebStream* m_CacheOperation = nullptr;
    int32_t m_Version;
    bool m_BundleTaken = false;
};

/// The bundle of a finished web request; null while it downloads or when it holds none.
AssetBundle* GetWWWAssetBundle(WWW& request);
