/*
 * Runs web requests as libcurl transfers and collects their bytes, headers and errors. The
 * constructor sets up an easy handle and adds it to the multi handle that CurlTransfers shares;
 * from then on PumpWebRequests moves it forward, and libcurl calls back into the request for
 * header lines and data. When libcurl reports a transfer done, the pump takes it out of the multi
 * handle and lets the request settle its final state. The shared mutex guards the handle and the
 * count of running transfers. Received bytes go into one growing buffer and are also offered to
 * the bundle reader, if there is one.
 */
#include "PlatformDependent/Linux/CurlWWW.h"

#include "PlatformDependent/Linux/CurlLibrary.h"
#include "PlatformDependent/Linux/CurlWWWInternal.h"
#include "PlatformDependent/Linux/HttpStatusLine.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/WebStream/FenraWebStream.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <string_view>
#include <strings.h>
#include <utility>
#include <vector>

namespace
{
    const char* const kOutOfMemory = "WWW: out of memory";
    // libcurl's own text for a transfer that could not be set up.
    const char* const kNoTransfers = "Failed initialization";

    // Null selects std::realloc. A replacement must return blocks that std::free accepts, since
    // the destructor releases m_Data with it.
    std::atomic<CurlWWWInternal::Reallocate> s_Reallocate{nullptr};

    void* Reallocate(void* block, size_t size)
    {
        CurlWWWInternal::Reallocate reallocate = s_Reallocate.load(std::memory_order_acquire);
        return reallocate != nullptr ? reallocate(block, size) : std::realloc(block, size);
    }

    // The monotonic clock does not jump when the system time is set, so elapsed times for the ETA
    // cannot turn negative.
    double MonotonicSeconds()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

    // Overwrites a credential before its memory goes back to the heap.
    void Wipe(std::string& text)
    {
        // The writes go through a volatile pointer because the compiler could otherwise drop
        // stores to text that is cleared right after.
        volatile char* bytes = text.data();
        for (size_t i = 0; i < text.size(); ++i)
            bytes[i] = 0;
        text.clear();
    }

    CURLM* MultiHandle();
} // namespace

void CurlWWWInternal::SetReallocate(Reallocate reallocate)
{
    s_Reallocate.store(reallocate, std::memory_order_release);
}

// The one multi handle all transfers share, and the lock that keeps it to one thread at a time: the pump holds it
// while transfers run, a request going away holds it to take its transfer out.
struct CurlTransfers
{
    Mutex mutex;
    CURLM* multi = nullptr;
    // Counts the requests whose m_InMulti is true; both change together under the mutex.
    size_t running = 0;

    static CurlTransfers& Get()
    {
        // Lives to the end of the process, so a request released late still finds it.
        static CurlTransfers* s_Transfers = new CurlTransfers;
        return *s_Transfers;
    }

    // libcurl compares the answer with size * count and ends the transfer with a write error when
    // they differ, which is how DidReceiveData stops one.
    static size_t OnData(char* bytes, size_t size, size_t count, void* request)
    {
        return static_cast<CurlWWW*>(request)->DidReceiveData(bytes, size * count);
    }

    static size_t OnHeader(char* line, size_t size, size_t count, void* request)
    {
        static_cast<CurlWWW*>(request)->DidReceiveHeaderLine(line, size * count);
        return size * count;
    }

    // Expects the caller to hold the mutex, as the pump does. The easy handle leaves the multi
    // handle but is not cleaned up here: DidEndTransfer still reads the response code from it, and
    // the request's destructor frees it.
    static void EndTransfer(CurlWWW& request, CURLcode result)
    {
        CurlTransfers& transfers = Get();
        OpenedCurl().multiRemoveHandle(transfers.multi, request.m_Easy);
        request.m_InMulti = false;
        --transfers.running;
        request.DidEndTransfer(result);
    }
};

namespace
{
    // Made once for the process. If the library cannot be opened, the once flag is spent all the
    // same, so this and later requests get null and fail at their start.
    CURLM* MultiHandle()
    {
        static std::once_flag s_Initialised;
        CurlTransfers& transfers = CurlTransfers::Get();
        std::call_once(s_Initialised,
                       [&transfers]()
                       {
                           if (GetCurlLibrary() == nullptr)
                               return;
                           OpenedCurl().globalInit(CURL_GLOBAL_DEFAULT);
                           transfers.multi = OpenedCurl().multiInit();
                       });
        return transfers.multi;
    }

    bool EqualsIgnoringCase(const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
    }

    // Header fields in the order they are set; setting a name again (in any case) replaces its value.
    void SetField(std::vector<std::pair<std::string, std::string>>& fields, const std::string& name,
                  const std::string& value)
    {
        for (auto& field : fields)
        {
            if (EqualsIgnoringCase(field.first, name))
            {
                field.second = value;
                return;
            }
        }
        fields.emplace_back(name, value);
    }
} // namespace

WWW* WWW::Create(const char* url, const void* postData, int64_t postLength, const WWWHeaders& headers, bool cached,
                 int32_t cacheVersion)
{
    return new CurlWWW(url, postData, postLength, headers, cached, cacheVersion);
}

// With transfers running, network activity can end the wait early. Without any, the pump would
// return at once, so a caller looping on this would spin; sleeping prevents that.
void WWW::WaitForTransfers(double seconds)
{
    if (GetRunningWebRequestCount() > 0)
        PumpWebRequests(seconds);
    else
        Thread::Sleep(seconds);
}

CurlWWW::CurlWWW(const char* url, const void* postData, int64_t postLength, const WWWHeaders& headers, bool cached,
                 int32_t cacheVersion)
    : WWW(cached, cacheVersion), m_ETA(std::numeric_limits<float>::infinity())
{
    StartConnection(url != nullptr ? url : "", postData, postLength, headers);
}

CurlWWW::~CurlWWW()
{
    // Null when setup failed before a handle was made; then there is nothing to take out.
    // Otherwise the handle must leave the multi handle before it is cleaned up, and the lock keeps
    // a pump from using it meanwhile.
    if (m_Easy != nullptr)
    {
        CurlTransfers& transfers = CurlTransfers::Get();
        MutexAutoLock lock(transfers.mutex);
        if (m_InMulti)
        {
            OpenedCurl().multiRemoveHandle(transfers.multi, m_Easy);
            --transfers.running;
        }
        OpenedCurl().easyCleanup(m_Easy);
    }
    // libcurl does not copy the header list, so it is freed only after the easy handle that refers
    // to it.
    if (m_HeaderList != nullptr)
        OpenedCurl().slistFreeAll(m_HeaderList);
    std::free(m_Data);
}

std::string CurlWWW::AddressWithoutCredentials(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t authorityStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    // Searching backwards takes the last "@" of the authority, so one inside a password goes too.
    // The zero case avoids wrapping below 0.
    const size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart || at >= authorityEnd)
        return url;
    return url.substr(0, authorityStart) + url.substr(at + 1);
}

size_t CurlWWW::NextCapacity(size_t capacity, size_t size, size_t chunk, uint64_t expected)
{
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    // The tests run in this order so that no subtraction wraps: the last one relies on chunk
    // already fitting above capacity.
    if (chunk > kMax - size || chunk > kMax - capacity || capacity / 2 > kMax - capacity - chunk)
        return 0;
    const size_t needed = size + chunk;
    const size_t geometric = chunk + capacity + capacity / 2;
    // Also the path for an unknown length of 0. With capacity 2, size 0 and a chunk of 1000, the
    // result is 1000 + 2 + 1 = 1003; with 5000 expected it is 5000 at once, which saves later
    // copies.
    if (expected < uint64_t(chunk) + capacity)
        return geometric;
    // Trust the announced length only so far: a server may announce gigabytes it never sends.
    const uint64_t ahead = std::max<uint64_t>(kPreallocationLimit, geometric);
    return std::max(needed, size_t(std::min<uint64_t>(expected, ahead)));
}

// 500 of 2000 bytes after 0.05 s count as 0.1 s, so 5000 bytes a second and 0.3 s to go. With no
// bytes yet the answer is infinity; with an unknown length (0) nothing remains and it is 0.
float CurlWWW::EstimateDownloadETA(size_t size, uint64_t expected, double elapsedSeconds)
{
    const double remaining = expected > size ? double(expected - size) : 0.0;
    const double elapsed = std::max(elapsedSeconds, 0.1);
    const double rate = double(size) / elapsed;
    if (rate <= 0.0)
        return std::numeric_limits<float>::infinity();
    return float(remaining / rate);
}

void CurlWWW::StartConnection(const char* url, const void* postData, int64_t postLength, const WWWHeaders& headers)
{
    // The buffer, start time and address are set before the first step that can fail, so a failed
    // request still answers GetUrl.
    m_Capacity = 2;
    m_Data = static_cast<uint8_t*>(std::calloc(1, m_Capacity));
    m_StartTime = MonotonicSeconds();
    m_Url = AddressWithoutCredentials(url);

    if (MultiHandle() == nullptr)
    {
        Fail(kNoTransfers);
        return;
    }
    // libcurl splits the address; only its authority may carry a user name and password. libcurl keeps its own
    // copies for the transfer, so ours are wiped as soon as they are handed over.
    std::string user;
    std::string password;
    // Declared after the two strings, so it is destroyed before them and wipes them on every
    // return below.
    struct WipeOnExit
    {
        std::string& user;
        std::string& password;
        ~WipeOnExit()
        {
            Wipe(user);
            Wipe(password);
        }
    } wipeOnExit{user, password};

    CURLU* parsed = OpenedCurl().url();
    const CURLUcode parseResult =
        parsed != nullptr ? OpenedCurl().urlSet(parsed, CURLUPART_URL, url, CURLU_ALLOW_SPACE | CURLU_URLENCODE)
                          : CURLUE_OUT_OF_MEMORY;
    char* connectUrl = nullptr;
    if (parseResult == CURLUE_OK)
    {
        char* part = nullptr;
        if (OpenedCurl().urlGet(parsed, CURLUPART_USER, &part, CURLU_URLDECODE) == CURLUE_OK)
            user = part;
        OpenedCurl().free(part);
        part = nullptr;
        if (OpenedCurl().urlGet(parsed, CURLUPART_PASSWORD, &part, CURLU_URLDECODE) == CURLUE_OK)
            password = part;
        if (part != nullptr)
        {
            std::memset(part, 0, std::strlen(part));
            OpenedCurl().free(part);
        }
        // The user and password are removed only after being read above; the address read back
        // next then no longer holds them.
        OpenedCurl().urlSet(parsed, CURLUPART_USER, nullptr, 0);
        OpenedCurl().urlSet(parsed, CURLUPART_PASSWORD, nullptr, 0);
        OpenedCurl().urlGet(parsed, CURLUPART_URL, &connectUrl, 0);
    }
    OpenedCurl().urlCleanup(parsed);
    if (parseResult != CURLUE_OK || connectUrl == nullptr)
    {
        OpenedCurl().free(connectUrl);
        // An address that parsed but could not be written back is reported as out of memory.
        Fail(OpenedCurl().urlStrerror(parseResult != CURLUE_OK ? parseResult : CURLUE_OUT_OF_MEMORY));
        return;
    }

    CURL* easy = OpenedCurl().easyInit();
    if (easy == nullptr)
    {
        OpenedCurl().free(connectUrl);
        Fail(OpenedCurl().easyStrerror(CURLE_OUT_OF_MEMORY));
        return;
    }
    // From here the destructor owns the handle, also when a later step fails.
    m_Easy = easy;
    OpenedCurl().easySetopt(easy, CURLOPT_URL, connectUrl);
    OpenedCurl().free(connectUrl);
    // Lets the pump get from a finished handle back to its request.
    OpenedCurl().easySetopt(easy, CURLOPT_PRIVATE, this);
    // Keeps libcurl from using signals for its timeouts, which is unsuited to a process with
    // several threads.
    OpenedCurl().easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    // libcurl writes here during the transfer, so the buffer is a member that lives as long as the
    // handle.
    OpenedCurl().easySetopt(easy, CURLOPT_ERRORBUFFER, m_CurlError);
    OpenedCurl().easySetopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfers::OnData);
    OpenedCurl().easySetopt(easy, CURLOPT_WRITEDATA, this);
    OpenedCurl().easySetopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfers::OnHeader);
    OpenedCurl().easySetopt(easy, CURLOPT_HEADERDATA, this);
    // A file address works only when asked for directly; the redirect list below leaves it out, so
    // a server cannot redirect a request to a local file.
    OpenedCurl().easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    OpenedCurl().easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    OpenedCurl().easySetopt(easy, CURLOPT_MAXREDIRS, kMaximumRedirects);
    OpenedCurl().easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    OpenedCurl().easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    OpenedCurl().easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!user.empty() || !password.empty())
    {
        // Answered to a challenge of the host asked, never sent on to another host after a redirect.
        OpenedCurl().easySetopt(easy, CURLOPT_USERNAME, user.c_str());
        OpenedCurl().easySetopt(easy, CURLOPT_PASSWORD, password.c_str());
        OpenedCurl().easySetopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        OpenedCurl().easySetopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }

    // The caller's headers are applied only together with a body; a request without one is sent
    // with libcurl's own fields.
    if (postData != nullptr && postLength > 0)
    {
        // The size must be set before the copy: libcurl copies that many bytes, and without it
        // would stop at the first zero byte.
        OpenedCurl().easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postLength));
        OpenedCurl().easySetopt(easy, CURLOPT_COPYPOSTFIELDS, postData);

        std::vector<std::pair<std::string, std::string>> fields;
        // Put in first so that a "content-length" among the caller's headers replaces it instead
        // of adding a second field.
        SetField(fields, "Content-Length", FormatString("%lld", static_cast<long long>(postLength)));
        for (const auto& [name, value] : headers)
            SetField(fields, name, value);
        bool hasExpect = false;
        for (const auto& [name, value] : fields)
        {
            hasExpect = hasExpect || EqualsIgnoringCase(name, "Expect");
            // "Name;" is libcurl's way of sending a field with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            m_HeaderList = OpenedCurl().slistAppend(m_HeaderList, line.c_str());
        }
        // No "Expect: 100-continue" round trip ahead of large bodies.
        if (!hasExpect)
            m_HeaderList = OpenedCurl().slistAppend(m_HeaderList, "Expect:");
        OpenedCurl().easySetopt(easy, CURLOPT_HTTPHEADER, m_HeaderList);
    }

    // Joining the multi handle comes last, because the next pump may start the transfer and needs
    // every option in place.
    CurlTransfers& transfers = CurlTransfers::Get();
    MutexAutoLock lock(transfers.mutex);
    const CURLMcode added = OpenedCurl().multiAddHandle(transfers.multi, easy);
    if (added != CURLM_OK)
    {
        Fail(OpenedCurl().multiStrerror(added));
        return;
    }
    m_InMulti = true;
    ++transfers.running;
}

// Only sets a flag; DidReceiveData acts on it when the next chunk arrives. A finished request
// ignores it.
void CurlWWW::Cancel()
{
    if (!m_Finished)
        m_Aborted = true;
}

bool CurlWWW::IsDone()
{
    // With a bundle reader, the request is done when the reader is, or when it reports an error,
    // not when the download ends.
    if (m_WebStream != nullptr)
        return m_WebStream->IsFeederFinished() || m_WebStream->GetError() != nullptr;
    return m_Finished;
}

float CurlWWW::GetProgress()
{
    // An unknown length gives 0 throughout, also after the end, and avoids dividing by zero.
    if (m_EstimatedSize == 0)
        return 0.0f;
    return float(double(m_Size) / double(m_EstimatedSize));
}

bool CurlWWW::FinishWebStream()
{
    return m_WebStream != nullptr && m_WebStream->WaitForCompletion();
}

uint64_t CurlWWW::GetExpectedLength()
{
    if (m_EstimatedSize > 0)
        return m_EstimatedSize;
    if (m_WebStream != nullptr && m_WebStream->IsHeaderParsed())
        return m_WebStream->GetHeader().GetDeclaredFileSize();
    return 0;
}

void CurlWWW::Fail(const std::string& error)
{
    m_Error = error;
    m_HasError = true;
    m_Finished = true;
    // A bundle reader waits for the end of the data; without it, it would wait for ever.
    if (m_WebStream != nullptr)
        FeedWebStream(true);
}

void CurlWWW::DidReceiveHeaderLine(const char* line, size_t length)
{
    // Redirects and authentication retries each bring a status line and fields of their own; the last response's
    // are the ones kept.
    if (std::optional<std::string> status = ParseHttpStatusLine(line, length))
    {
        // After a 302 followed by a 200, only the 200's text and fields remain.
        m_StatusText = std::move(*status);
        m_StatusLineSeen = true;
        m_ResponseHeaders.clear();
        return;
    }
    std::string_view field(line, length);
    while (!field.empty() && (field.back() == '\r' || field.back() == '\n'))
        field.remove_suffix(1);
    // The blank line ends the fields.
    if (!m_StatusLineSeen || field.empty())
        return;
    m_ResponseHeaders.append(field);
    m_ResponseHeaders += '\n';
}

// Runs once per request: at the first data, or at the end of a transfer that brought none. A
// length of 0 or less leaves m_EstimatedSize at 0, meaning unknown.
void CurlWWW::DidReceiveResponse()
{
    m_ResponseSeen = true;
    curl_off_t length = -1;
    if (OpenedCurl().easyGetinfo(m_Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
        m_EstimatedSize = uint64_t(length);
    m_UploadFinished = true;
}

size_t CurlWWW::DidReceiveData(const char* bytes, size_t count)
{
    if (count == 0)
        return 0;
    if (!m_ResponseSeen)
        DidReceiveResponse();

    // m_Size never exceeds m_Capacity, so the subtraction cannot wrap; comparing this way also
    // avoids overflow in m_Size + count.
    if (count > m_Capacity - m_Size)
    {
        const size_t capacity = NextCapacity(m_Capacity, m_Size, count, GetExpectedLength());
        void* grown = capacity != 0 ? Reallocate(m_Data, capacity) : nullptr;
        // A failed reallocation leaves the old block valid, so m_Data keeps what has arrived and
        // the destructor still frees it.
        if (grown == nullptr)
        {
            FENRA_ERROR(kOutOfMemory);
            m_ConnectionCancelled = true;
            Fail(kOutOfMemory);
            return CURL_WRITEFUNC_ERROR;
        }
        m_Data = static_cast<uint8_t*>(grown);
        m_Capacity = capacity;
    }
    std::memcpy(m_Data + m_Size, bytes, count);
    m_Size += count;
    m_ETA = EstimateDownloadETA(m_Size, m_EstimatedSize, MonotonicSeconds() - m_StartTime);

    FeedWebStream(false);

    // Checked after storing, so the chunk that meets a cancel is still kept.
    if (m_Aborted)
    {
        m_ConnectionCancelled = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return count;
}

void CurlWWW::DidEndTransfer(int result)
{
    // The transfer was stopped from DidReceiveData, so the result is libcurl's write error; going
    // on would put it over the out-of-memory message already recorded.
    if (m_ConnectionCancelled)
        return;
    if (!m_ResponseSeen)
        DidReceiveResponse();
    if (result != CURLE_OK)
    {
        // The error buffer usually says more than the code's general text, but libcurl may leave
        // it empty.
        Fail(m_CurlError[0] != '\0' ? m_CurlError : OpenedCurl().easyStrerror(CURLcode(result)));
        return;
    }
    long status = 0;
    OpenedCurl().easyGetinfo(m_Easy, CURLINFO_RESPONSE_CODE, &status);
    // libcurl counts a 404 as a successful transfer, so the status is checked here. A file address
    // has status 0 and passes.
    if (status >= 400)
    {
        // The body stays readable; the error says what the server answered.
        m_Error = !m_StatusText.empty() ? m_StatusText : FormatString("%ld", status);
        m_HasError = true;
    }
    m_Finished = true;
    FeedWebStream(true);
}

void PumpWebRequests(double maxWaitSeconds)
{
    CurlTransfers& transfers = CurlTransfers::Get();
    MutexAutoLock lock(transfers.mutex);
    // Running transfers mean the library was opened and the multi handle made; without any, neither is touched.
    if (transfers.running == 0)
        return;
    CURLM* multi = transfers.multi;
    // libcurl takes whole milliseconds: 0.05 s becomes 50, and anything under 0.001 s becomes 0,
    // no wait.
    if (maxWaitSeconds > 0.0)
        OpenedCurl().multiPoll(multi, nullptr, 0, int(maxWaitSeconds * 1000.0), nullptr);
    int stillRunning = 0;
    OpenedCurl().multiPerform(multi, &stillRunning);

    int left = 0;
    while (CURLMsg* message = OpenedCurl().multiInfoRead(multi, &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlWWW* request = nullptr;
        OpenedCurl().easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
        // Copied out first, because the message is no longer valid once EndTransfer removes its
        // handle from the multi handle.
        const CURLcode result = message->data.result;
        if (request != nullptr)
            CurlTransfers::EndTransfer(*request, result);
    }
}

// Takes the lock the pump holds while transfers run, so a call from another thread waits for that
// pump to finish.
size_t GetRunningWebRequestCount()
{
    CurlTransfers& transfers = CurlTransfers::Get();
    MutexAutoLock lock(transfers.mutex);
    return transfers.running;
}
