#pragma once
// CurlWWW: web requests over libcurl.
//
// All transfers share one multi handle, driven by PumpWebRequests on the main thread: that is where every
// request's data, finish and failure steps run, so the bytes a script reads never move under it between pumps.
//
// A user name and password in the address are taken out of it by libcurl's URL parser (only the authority can
// hold them), kept for this request alone and answered to the server's authentication challenge; they never go
// to another host after a redirect, and no address that holds them is logged. TLS peer and host verification are
// always on. Redirects are followed over HTTP and HTTPS only.

#include "Runtime/Export/WWW.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct curl_slist;

class CurlWWW final : public WWW
{
public:
    /// The most the receive buffer grows to ahead of the data on the strength of the announced length.
    static constexpr size_t kPreallocationLimit = size_t(64) << 20;
    static constexpr long kMaximumRedirects = 10;

    CurlWWW(const char* url, const void* postData, int64_t postLength, const WWWHeaders& headers, bool cached,
            int32_t cacheVersion);
    ~CurlWWW() override;

    const uint8_t* GetData() override { return m_Data; }
    const uint8_t* GetPartialData() override { return m_Data; }
    size_t GetSize() override { return m_Size; }
    size_t GetPartialSize() override { return m_Size; }
    float GetETA() override { return m_Finished ? 0.0f : m_ETA; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    bool IsDone() override;
    float GetProgress() override;
    float GetUploadProgress() override { return m_UploadFinished ? 1.0f : 0.0f; }
    const char* GetError() override { return m_HasError ? m_Error.c_str() : nullptr; }
    const char* GetUrl() override { return m_Url.c_str(); }
    bool IsDownloadingDone() override { return m_Finished; }
    bool FinishWebStream() override;
    int32_t GetType() override { return kTypeDownload; }

    /// The announced length; else the size the bundle reader's header declares; else 0.
    uint64_t GetExpectedLength();
    size_t GetCapacity() const { return m_Capacity; }
    /// Whether the connection was given up (cancel, out of memory) rather than ended by the transfer.
    bool IsConnectionCancelled() const { return m_ConnectionCancelled; }

    /// The address with the user information of its authority removed ("http://u:p@host/a@b" gives
    /// "http://host/a@b"); an "@" in the path, query or fragment stays.
    static std::string AddressWithoutCredentials(const std::string& url);
    /// The receive buffer's next capacity for a chunk that does not fit: straight to the expected length (up to
    /// kPreallocationLimit ahead) when that holds the chunk, else by half the capacity plus the chunk.
    /// 0 when the sizes cannot be represented.
    static size_t NextCapacity(size_t capacity, size_t size, size_t chunk, uint64_t expected);
    /// Seconds to go at the average rate so far; elapsed counts as at least 0.1 s.
    static float EstimateDownloadETA(size_t size, uint64_t expected, double elapsedSeconds);

private:
    friend struct CurlTransfers;

    void StartConnection(const char* url, const void* postData, int64_t postLength, const WWWHeaders& headers);
    void Fail(const std::string& error);
    void DidReceiveResponse();
    size_t DidReceiveData(const char* bytes, size_t count);
    void DidReceiveHeaderLine(const char* line, size_t length);
    void DidEndTransfer(int result);

    // The connection's state.
    bool m_Finished = false;
    bool m_UploadFinished = false;
    bool m_Aborted = false;
    bool m_ResponseSeen = false;
    bool m_ConnectionCancelled = false;
    uint8_t* m_Data = nullptr;
    bool m_HasError = false;
    std::string m_Error;
    float m_ETA;
    uint64_t m_EstimatedSize = 0;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
    double m_StartTime = 0.0;
    std::string m_StatusText;
    /// The response's header fields are collected from its status line on (a file address has neither).
    bool m_StatusLineSeen = false;

    std::string m_Url;
    void* m_Easy = nullptr;
    bool m_InMulti = false;
    curl_slist* m_HeaderList = nullptr;
    char m_CurlError[256] = {};
};

/// Runs every request's transfer as far as it can go without blocking, and their callbacks. Main thread, once
/// per frame; when transfers are running it first waits up to maxWaitSeconds for network activity.
void PumpWebRequests(double maxWaitSeconds = 0.0);
/// How many requests still have a transfer running.
size_t GetRunningWebRequestCount();
