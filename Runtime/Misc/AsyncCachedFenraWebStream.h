#pragma once
// AsyncCachedFenraWebStream: loading a bundle from the download cache. On the loading thread the entry of (URL,
// version) is found, stamped as used and its files registered with the persistent manager, and the bundle's index
// object is read; on the main thread that object is integrated (or an empty bundle made for a bundle without one)
// and given the record of its cached files.

#include "Runtime/Misc/PreloadManagerOperation.h"

#include <cstdint>
#include <string>
#include <vector>

class AsyncCachedFenraWebStream : public PreloadManagerOperation
{
public:
    AsyncCachedFenraWebStream(std::string url, int32_t version);

    void Perform() override;
    void IntegrateMainThread() override;
    bool NeedsIntegration() const override { return true; }

    /// The instance ID of the bundle loaded from the cache; 0 until then and when the load failed.
    int32_t GetResult() const { return m_Result; }
    /// Empty when nothing failed.
    const std::string& GetError() const { return m_Error; }
    /// The load failed because a file of the same name was already loaded from another bundle.
    bool IsDuplicateFile() const { return m_DuplicateFile; }
    const std::string& GetUrl() const { return m_Url; }

private:
    std::string m_Url;
    int32_t m_Version;
    std::vector<std::string> m_FileNames;
    /// The index object read on the loading thread; 0 when the first file holds none.
    int32_t m_BundleID = 0;
    bool m_Registered = false;
    int32_t m_Result = 0;
    std::string m_Error;
    bool m_DuplicateFile = false;
};

/// Queues a load of (URL, version) from the current cache on the background loader; the caller holds the first
/// reference.
AsyncCachedFenraWebStream* CreateCachedBundleLoad(const std::string& url, int32_t version);
