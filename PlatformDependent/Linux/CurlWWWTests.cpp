#include "PlatformDependent/Linux/CurlWWW.h"

#include "PlatformDependent/Linux/CurlWWWInternal.h"
#include "PlatformDependent/Linux/HttpStatusLine.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/WebStream/FenraWebStream.h"
#include "tests/LogRecorder.h"
#include "tests/StreamedBundleWriter.h"
#include "tests/TemporaryFolder.h"
#include "tests/TestWebServer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    namespace Writer = StreamedBundleWriter;

    struct Releaser
    {
        void operator()(WWW* request) const { request->Release(); }
    };
    using RequestPtr = std::unique_ptr<WWW, Releaser>;

    RequestPtr Request(const std::string& url, const std::string* body = nullptr, const WWWHeaders& headers = {},
                       bool cached = false, int32_t version = 0)
    {
        WWW* request = WWW::Create(url.c_str(), body != nullptr ? body->data() : nullptr,
                                   body != nullptr ? int64_t(body->size()) : -1, headers, cached, version);
        request->Retain();
        return RequestPtr(request);
    }

    CurlWWW& Curl(const RequestPtr& request)
    {
        return static_cast<CurlWWW&>(*request);
    }

    // Pumps the transfers until the condition holds; every wait is bounded.
    bool PumpUntil(const std::function<bool()>& condition, double seconds = 10.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (GetRunningWebRequestCount() > 0)
                PumpWebRequests(0.01);
            else
                Thread::Sleep(0.005);
        }
        return true;
    }

    bool PumpUntilDone(const RequestPtr& request)
    {
        return PumpUntil([&]() { return request->IsDone(); });
    }

    std::string Text(WWW& request)
    {
        return std::string(reinterpret_cast<const char*>(request.GetData()), request.GetSize());
    }

    // What the server's echo says it received.
    struct Echo
    {
        std::string method;
        std::string target;
        std::vector<std::string> headers;
        std::string body;

        bool HasHeader(const std::string& name) const
        {
            for (const std::string& line : headers)
            {
                if (strncasecmp(line.c_str(), (name + ":").c_str(), name.size() + 1) == 0)
                    return true;
            }
            return false;
        }
        std::string Header(const std::string& name) const
        {
            for (const std::string& line : headers)
            {
                if (strncasecmp(line.c_str(), (name + ": ").c_str(), name.size() + 2) == 0)
                    return line.substr(name.size() + 2);
            }
            return "<none>";
        }
    };

    Echo ParseEcho(const std::string& text)
    {
        Echo echo;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.rfind("method ", 0) == 0)
                echo.method = line.substr(7);
            else if (line.rfind("target ", 0) == 0)
                echo.target = line.substr(7);
            else if (line.rfind("header ", 0) == 0)
                echo.headers.push_back(line.substr(7));
            else if (line.rfind("body ", 0) == 0)
            {
                const size_t size = std::stoul(line.substr(5));
                echo.body.resize(size);
                lines.read(echo.body.data(), std::streamsize(size));
                break;
            }
        }
        return echo;
    }

    std::string Pattern(size_t count)
    {
        std::string out(count, '\0');
        for (size_t i = 0; i < count; ++i)
            out[i] = char((i * 7 + 3) & 0xFF);
        return out;
    }

    // For an address carried in a query argument.
    std::string QueryEscape(const std::string& text)
    {
        std::string out;
        for (unsigned char c : text)
        {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_')
                out.push_back(char(c));
            else
                out += FormatString("%%%02X", c);
        }
        return out;
    }

    int UnusedPort()
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        close(socket);
        return ntohs(address.sin_port);
    }

    // Counts the receive buffer's reallocations, and can refuse them.
    struct ReallocateRecorder
    {
        inline static int s_Calls = 0;
        inline static size_t s_Largest = 0;
        inline static bool s_Refuse = false;

        static void* Reallocate(void* block, size_t size)
        {
            ++s_Calls;
            s_Largest = std::max(s_Largest, size);
            return s_Refuse ? nullptr : std::realloc(block, size);
        }
    };

    class CurlWWWTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // The server is on this machine; a proxy from the environment must not stand in between.
            setenv("no_proxy", "127.0.0.1,localhost", 1);
        }
        void SetUp() override
        {
            ReallocateRecorder::s_Calls = 0;
            ReallocateRecorder::s_Largest = 0;
            ReallocateRecorder::s_Refuse = false;
            CurlWWWInternal::SetReallocate(ReallocateRecorder::Reallocate);
        }
        void TearDown() override { CurlWWWInternal::SetReallocate(nullptr); }
    };

    class CurlWWWServerTest : public CurlWWWTest
    {
    protected:
        TestWebServer m_Server;
    };
} // namespace

TEST_F(CurlWWWTest, AFileAddressReadsTheFile)
{
    TemporaryFolder folder;
    const std::string bytes = Writer::RandomBytes(300000, 1);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder / "splash image.png"));

    RequestPtr request = Request("file://" + folder.Path() + "/splash image.png");
    ASSERT_TRUE(PumpUntilDone(request));
    EXPECT_EQ(request->GetError(), nullptr);
    EXPECT_TRUE(request->IsDownloadingDone());
    EXPECT_TRUE(Text(*request) == bytes);
    EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
    EXPECT_EQ(request->GetETA(), 0.0f);
    EXPECT_EQ(request->GetType(), WWW::kTypeDownload);
    EXPECT_EQ(request->GetSecurityPolicy(), WWW::kSecurityPolicyAllowed);
    EXPECT_EQ(request->GetWebStream(), nullptr);
    EXPECT_EQ(request->GetResponseHeaders(), "");
}

TEST_F(CurlWWWTest, AMissingFileOrABadAddressEndsWithAnError)
{
    TemporaryFolder folder;
    for (const std::string& url : {"file://" + folder.Path() + "/missing.png", std::string("no address at all")})
    {
        RequestPtr request = Request(url);
        ASSERT_TRUE(PumpUntilDone(request)) << url;
        ASSERT_NE(request->GetError(), nullptr) << url;
        EXPECT_STRNE(request->GetError(), "") << url;
        EXPECT_EQ(request->GetSize(), 0u) << url;
    }
}

TEST_F(CurlWWWServerTest, AGetSendsNoExtraHeaderFields)
{
    RequestPtr request = Request(m_Server.Url("/echo?x=1"), nullptr, {{"X-Fenra-Test", "yes"}});
    ASSERT_TRUE(PumpUntilDone(request));
    ASSERT_EQ(request->GetError(), nullptr);
    const Echo echo = ParseEcho(Text(*request));
    EXPECT_EQ(echo.method, "GET");
    EXPECT_EQ(echo.target, "/echo?x=1");
    EXPECT_FALSE(echo.HasHeader("X-Fenra-Test")) << "header fields go only with a body";
    EXPECT_FLOAT_EQ(request->GetUploadProgress(), 1.0f);
}

TEST_F(CurlWWWServerTest, APostSendsItsBodyWithItsLengthAndTheHeaderFields)
{
    const std::string body = "hello";
    RequestPtr request = Request(m_Server.Url("/echo"), &body, {{"X-Fenra-Test", "yes"}, {"X-Empty", ""}});
    EXPECT_FLOAT_EQ(request->GetUploadProgress(), 0.0f) << "no response yet";
    ASSERT_TRUE(PumpUntilDone(request));
    ASSERT_EQ(request->GetError(), nullptr);
    const Echo echo = ParseEcho(Text(*request));
    EXPECT_EQ(echo.method, "POST");
    EXPECT_EQ(echo.Header("Content-Length"), "5");
    EXPECT_EQ(echo.Header("X-Fenra-Test"), "yes");
    EXPECT_TRUE(echo.HasHeader("X-Empty")) << "a field with an empty value is sent too";
    EXPECT_FALSE(echo.HasHeader("Expect"));
    EXPECT_EQ(echo.body, "hello");
    EXPECT_FLOAT_EQ(request->GetUploadProgress(), 1.0f);

    const std::string empty;
    RequestPtr emptyBody = Request(m_Server.Url("/echo"), &empty, {{"X-Fenra-Test", "yes"}});
    ASSERT_TRUE(PumpUntilDone(emptyBody));
    EXPECT_EQ(ParseEcho(Text(*emptyBody)).method, "GET") << "an empty body is a plain GET";
    EXPECT_FALSE(ParseEcho(Text(*emptyBody)).HasHeader("X-Fenra-Test"));
}

TEST_F(CurlWWWServerTest, TheResponseHeadersAreTheLastResponsesFieldsOnePerLine)
{
    struct Case
    {
        const char* what;
        std::string url;
    };
    const Case cases[] = {
        {"a direct answer", m_Server.Url("/echo")},
        {"the answer after a redirect", m_Server.Url("/redirect?to=/echo")},
    };
    for (const Case& c : cases)
    {
        RequestPtr request = Request(c.url);
        ASSERT_TRUE(PumpUntilDone(request)) << c.what;
        ASSERT_EQ(request->GetError(), nullptr) << c.what;
        const std::string headers = request->GetResponseHeaders();
        ASSERT_FALSE(headers.empty()) << c.what;
        EXPECT_NE(headers.find("Content-Type: text/plain\n"), std::string::npos) << c.what << ": " << headers;
        EXPECT_NE(headers.compare(0, 5, "HTTP/"), 0) << c.what << ": no status line";
        EXPECT_EQ(headers.find("\nHTTP/"), std::string::npos) << c.what << ": no status line";
        EXPECT_EQ(headers.find("Location:"), std::string::npos) << c.what << ": no field of the redirect";
        EXPECT_EQ(headers.find('\r'), std::string::npos) << c.what;
        EXPECT_EQ(headers.find("\n\n"), std::string::npos) << c.what << ": no blank line";
        EXPECT_EQ(headers.back(), '\n') << c.what;
    }
}

TEST_F(CurlWWWServerTest, CredentialsInTheAddressAnswerTheChallengeAndLeaveTheAddress)
{
    const std::string port = std::to_string(m_Server.Port());
    struct Case
    {
        std::string url;
        std::string storedUrl;
        const char* error;
    };
    const Case cases[] = {
        {"http://fenra:s3cret@127.0.0.1:" + port + "/auth?user=fenra&pass=s3cret",
         "http://127.0.0.1:" + port + "/auth?user=fenra&pass=s3cret", nullptr},
        {"http://fen%40ra:p%3Ass@127.0.0.1:" + port + "/auth?user=fen@ra&pass=p:ss",
         "http://127.0.0.1:" + port + "/auth?user=fen@ra&pass=p:ss", nullptr},
        {"http://127.0.0.1:" + port + "/auth?user=fenra&pass=s3cret",
         "http://127.0.0.1:" + port + "/auth?user=fenra&pass=s3cret", "401 Unauthorized"},
        {"http://fenra:wrong@127.0.0.1:" + port + "/auth?user=fenra&pass=s3cret",
         "http://127.0.0.1:" + port + "/auth?user=fenra&pass=s3cret", "401 Unauthorized"},
    };
    for (const Case& c : cases)
    {
        ScopedLogRecorder log;
        RequestPtr request = Request(c.url);
        EXPECT_EQ(request->GetUrl(), c.storedUrl);
        ASSERT_TRUE(PumpUntilDone(request)) << c.storedUrl;
        if (c.error == nullptr)
        {
            EXPECT_EQ(request->GetError(), nullptr) << c.url;
        }
        else
        {
            EXPECT_STREQ(request->GetError(), c.error) << c.url;
        }
        const Echo echo = ParseEcho(Text(*request));
        EXPECT_EQ(echo.target.find("@127"), std::string::npos) << "the server never sees the credentials in the target";
        for (const RecordedLogEntry& entry : log.Entries())
            EXPECT_EQ(entry.message.find("s3cret"), std::string::npos) << entry.message;
    }
}

TEST_F(CurlWWWServerTest, AnAtSignOutsideTheAuthorityKeepsTheHost)
{
    const std::string target = "/echo/p@th?q=a@b&r=c:d@e";
    RequestPtr request = Request(m_Server.Url(target));
    EXPECT_EQ(request->GetUrl(), m_Server.Url(target));
    ASSERT_TRUE(PumpUntilDone(request));
    ASSERT_EQ(request->GetError(), nullptr);
    EXPECT_EQ(ParseEcho(Text(*request)).target, target);
}

TEST(CurlWWWAddressTest, OnlyTheAuthorityHoldsCredentials)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:pass@host/path", "http://host/path"},
        {"http://user@host:8080", "http://host:8080"},
        {"https://a:b@c@host/x", "https://host/x"},
        {"http://host/p@th", "http://host/p@th"},
        {"http://host?q=a@b", "http://host?q=a@b"},
        {"http://host#frag@x", "http://host#frag@x"},
        {"http://u:p@host/a@b", "http://host/a@b"},
        {"user:pass@host/path", "host/path"},
        {"file:///data/splash.png", "file:///data/splash.png"},
        {"", ""},
    };
    for (const auto& [url, stored] : cases)
        EXPECT_EQ(CurlWWW::AddressWithoutCredentials(url), stored) << url;
}

TEST_F(CurlWWWTest, CredentialsNeverFollowARedirectToAnotherHost)
{
    TestWebServer first;
    TestWebServer second;
    const std::string secondAuth = second.Url("/auth?user=fenra&pass=s3cret");
    const std::string firstAuth = first.Url("/auth?user=fenra&pass=s3cret");
    auto credentialed = [](const std::string& url) { return url.substr(0, 7) + "fenra:s3cret@" + url.substr(7); };
    struct Case
    {
        const char* what;
        std::string url;
        const char* error;
    };
    const Case cases[] = {
        {"a redirect on the same host is answered again",
         credentialed(first.Url("/redirect?to=" + QueryEscape(firstAuth))), nullptr},
        {"a redirect to another host gets no credentials",
         credentialed(first.Url("/redirect?to=" + QueryEscape(secondAuth))), "401 Unauthorized"},
        {"after a challenge answered, the next host gets none",
         credentialed(first.Url("/auth?user=fenra&pass=s3cret&then=" + QueryEscape(secondAuth))), "401 Unauthorized"},
    };
    for (const Case& c : cases)
    {
        RequestPtr request = Request(c.url);
        ASSERT_TRUE(PumpUntilDone(request)) << c.what;
        if (c.error == nullptr)
        {
            EXPECT_EQ(request->GetError(), nullptr) << c.what << ": " << request->GetError() << "\n" << Text(*request);
        }
        else
        {
            EXPECT_STREQ(request->GetError(), c.error) << c.what;
            EXPECT_FALSE(ParseEcho(Text(*request)).HasHeader("Authorization")) << c.what;
        }
    }
}

TEST_F(CurlWWWServerTest, FailuresReachTheErrorTextAndEndTheRequest)
{
    struct Case
    {
        const char* what;
        std::string url;
        std::string errorPart;
    };
    const Case cases[] = {
        {"a refused connection", "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/echo", "onnect"},
        {"a missing page", m_Server.Url("/status/404"), "404 Not Found"},
        {"a server error", m_Server.Url("/status/500"), "500 Internal Server Error"},
        {"a body cut short", m_Server.Url("/truncated?announce=1000&send=100"), "900 bytes remaining"},
        {"a redirect to a file", m_Server.Url("/redirect?to=file:///etc/hostname"), "rotocol"},
    };
    for (const Case& c : cases)
    {
        RequestPtr request = Request(c.url);
        ASSERT_TRUE(PumpUntilDone(request)) << c.what << " must end the request";
        EXPECT_TRUE(request->IsDownloadingDone()) << c.what;
        ASSERT_NE(request->GetError(), nullptr) << c.what;
        EXPECT_NE(std::string(request->GetError()).find(c.errorPart), std::string::npos)
            << c.what << ": " << request->GetError();
    }

    RequestPtr missing = Request(m_Server.Url("/status/404"));
    ASSERT_TRUE(PumpUntilDone(missing));
    EXPECT_EQ(Text(*missing), "status 404") << "the body of an error page stays readable";
}

TEST_F(CurlWWWServerTest, ProgressFollowsTheAnnouncedLength)
{
    for (bool announced : {true, false})
    {
        const size_t size = 3 << 20;
        RequestPtr request =
            Request(m_Server.Url("/bytes?n=" + std::to_string(size) + (announced ? "" : "&length=none")));
        bool progressWithoutLength = false;
        ASSERT_TRUE(PumpUntil(
            [&]()
            {
                progressWithoutLength = progressWithoutLength || (!announced && request->GetProgress() != 0.0f);
                return request->IsDone();
            }));
        EXPECT_EQ(request->GetError(), nullptr);
        EXPECT_EQ(request->GetSize(), size);
        EXPECT_TRUE(Text(*request) == Pattern(size));
        EXPECT_FALSE(progressWithoutLength) << "progress stays 0 without an announced length";
        EXPECT_FLOAT_EQ(request->GetProgress(), announced ? 1.0f : 0.0f);
        if (announced)
        {
            EXPECT_EQ(Curl(request).GetCapacity(), size) << "straight to the announced length";
            EXPECT_EQ(ReallocateRecorder::s_Calls, 1) << "a download of known length grows once";
        }
        ReallocateRecorder::s_Calls = 0;
    }
}

TEST_F(CurlWWWServerTest, AnAnnouncedLengthIsNotTrustedBeyondThePreallocationLimit)
{
    RequestPtr request = Request(m_Server.Url("/truncated?announce=4294967296&send=70000"));
    ASSERT_TRUE(PumpUntilDone(request));
    ASSERT_NE(request->GetError(), nullptr) << "the body was cut short";
    EXPECT_EQ(request->GetSize(), 70000u);
    EXPECT_LE(ReallocateRecorder::s_Largest, CurlWWW::kPreallocationLimit);
    EXPECT_EQ(Curl(request).GetExpectedLength(), uint64_t(4294967296)) << "64-bit lengths are kept whole";
}

TEST_F(CurlWWWServerTest, RunningOutOfMemoryFinishesTheRequestWithItsError)
{
    ScopedLogRecorder log;
    ReallocateRecorder::s_Refuse = true;
    RequestPtr request = Request(m_Server.Url("/bytes?n=100000"));
    ASSERT_TRUE(PumpUntilDone(request)) << "a waiting coroutine must resume";
    EXPECT_STREQ(request->GetError(), "WWW: out of memory");
    EXPECT_TRUE(request->IsDownloadingDone());
    EXPECT_TRUE(Curl(request).IsConnectionCancelled());
    bool logged = false;
    for (const RecordedLogEntry& entry : log.Entries())
        logged = logged || (entry.message == "WWW: out of memory" && entry.mode == LogMode::Error);
    EXPECT_TRUE(logged);
    EXPECT_TRUE(PumpUntil([]() { return GetRunningWebRequestCount() == 0; }));
}

TEST_F(CurlWWWServerTest, CancelStopsTheTransferAtTheNextChunk)
{
    RequestPtr request = Request(m_Server.Url("/slow?chunks=20&size=1000&delay=0.1"));
    ASSERT_TRUE(PumpUntil([&]() { return request->GetSize() > 0; }));
    request->Cancel();
    ASSERT_TRUE(PumpUntil([&]() { return Curl(request).IsConnectionCancelled(); }));
    const size_t size = request->GetSize();
    EXPECT_LT(size, 20000u);
    EXPECT_FALSE(request->IsDone()) << "a cancelled request is not finished";
    EXPECT_EQ(request->GetError(), nullptr);
    EXPECT_EQ(GetRunningWebRequestCount(), 0u);
    PumpWebRequests(0.05);
    EXPECT_EQ(request->GetSize(), size);
}

TEST_F(CurlWWWServerTest, TheLastReleaseWhileTransferringTakesTheTransferAway)
{
    WWW* request = WWW::Create(m_Server.Url("/slow?chunks=20&size=1000&delay=0.05").c_str(), nullptr, -1, {}, false, 0);
    request->Retain();
    request->Retain();
    EXPECT_EQ(request->GetReferenceCount(), 2);
    ASSERT_TRUE(PumpUntil([&]() { return request->GetSize() > 0; }));
    request->Release();
    EXPECT_EQ(request->GetReferenceCount(), 1);
    request->Release();
    EXPECT_EQ(GetRunningWebRequestCount(), 0u);
    for (int i = 0; i < 10; ++i)
        PumpWebRequests(0.01);
}

TEST_F(CurlWWWServerTest, ABundleDownloadFeedsItsReaderEveryByteOnce)
{
    TemporaryFolder folder;
    const std::vector<Writer::File> files = {{"PKG-one", Writer::RandomBytes(250000, 2)},
                                             {"PKG-two", Writer::RepetitiveBytes(400000, 3)}};
    const std::string bundle = Writer::Bundle(files);
    ASSERT_TRUE(WriteBytesToFile(bundle.data(), bundle.size(), folder / "level.fenra3d"));
    TestWebServer server({"--root", folder.Path()});

    RequestPtr request = Request(server.Url("/file?name=level.fenra3d"));
    request->SetThreadPriority(int32_t(ThreadPriority::BelowNormal));
    ASSERT_TRUE(PumpUntil([&]() { return request->GetWebStream() != nullptr; }));
    EXPECT_EQ(request->GetWebStream()->GetFeederPriority(), ThreadPriority::BelowNormal);
    ASSERT_TRUE(PumpUntilDone(request));
    ASSERT_EQ(request->GetError(), nullptr);
    EXPECT_TRUE(request->FinishWebStream());

    FenraWebStream* stream = request->GetWebStream();
    EXPECT_EQ(stream->GetError(), nullptr);
    EXPECT_EQ(stream->GetCompressedBytesConsumed(), int64_t(bundle.size() - stream->GetHeader().headerSize));
    ASSERT_EQ(stream->GetDirectory().size(), 2u);
    EXPECT_EQ(stream->GetDirectory()[1].end - stream->GetDirectory()[1].start, 400000u);
    EXPECT_TRUE(Text(*request) == bundle) << "the request keeps the bytes too";

    RequestPtr plain = Request(server.Url("/bytes?n=1000"));
    ASSERT_TRUE(PumpUntilDone(plain));
    EXPECT_EQ(plain->GetWebStream(), nullptr) << "no reader for other downloads";
    EXPECT_FALSE(plain->FinishWebStream());
}

TEST_F(CurlWWWTest, AFailedBundleDownloadEndsItsReaderToo)
{
    TemporaryFolder folder;
    const std::string bundle = Writer::Bundle({{"PKG-one", Writer::RandomBytes(400000, 4)}});
    const std::string half = bundle.substr(0, 200000);
    ASSERT_TRUE(WriteBytesToFile(half.data(), half.size(), folder / "half.fenra3d"));
    TestWebServer server({"--root", folder.Path()});
    struct Case
    {
        const char* what;
        std::string target;
        bool requestFails;
    };
    const Case cases[] = {
        {"the connection breaks off", "/file?name=half.fenra3d&announce=" + std::to_string(bundle.size()), true},
        {"the server sends only half a bundle", "/file?name=half.fenra3d", false},
    };
    for (const Case& c : cases)
    {
        RequestPtr request = Request(server.Url(c.target));
        ASSERT_TRUE(PumpUntilDone(request)) << c.what << ": the reader must end, not wait for more data";
        EXPECT_EQ(request->GetError() != nullptr, c.requestFails) << c.what;
        ASSERT_NE(request->GetWebStream(), nullptr) << c.what;
        EXPECT_FALSE(request->FinishWebStream()) << c.what;
        EXPECT_STREQ(request->GetWebStream()->GetError(), FenraWebStreamErrors::kBadFileLength) << c.what;
    }
}

TEST_F(CurlWWWTest, TLSCertificatesAreVerified)
{
    TemporaryFolder folder;
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                                (folder / "key.pem") + "' -out '" + (folder / "cert.pem") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl must make the throw-away certificate";
    TestWebServer server({"--cert", folder / "cert.pem", "--key", folder / "key.pem"});

    RequestPtr request = Request(server.Url("/echo", "https"));
    ASSERT_TRUE(PumpUntilDone(request));
    ASSERT_NE(request->GetError(), nullptr) << "a self-signed certificate is not trusted";
    EXPECT_NE(std::string(request->GetError()).find("certificate"), std::string::npos) << request->GetError();
    EXPECT_EQ(request->GetSize(), 0u);
}

TEST_F(CurlWWWTest, ACoroutineWaitingOnARequestResumesOnceItIsDone)
{
    struct Scheduled
    {
        void* behaviour;
        WWW::PollFunction poll;
        void* record;
        WWW::RecordCleanup cleanup;
    };
    static std::vector<Scheduled> s_Scheduled;
    static std::vector<std::pair<void*, void*>> s_Resumed;
    static std::vector<void*> s_Cleaned;
    s_Scheduled.clear();
    s_Resumed.clear();
    s_Cleaned.clear();
    WWW::SetDelayedCallScheduler(
        [](void* behaviour, WWW::PollFunction poll, void* record, WWW::RecordCleanup cleanup) {
            s_Scheduled.push_back({behaviour, poll, record, cleanup});
        });

    TemporaryFolder folder;
    ASSERT_TRUE(WriteBytesToFile("abc", 3, folder / "a.txt"));
    RequestPtr request = Request("file://" + folder.Path() + "/a.txt");
    int behaviour = 0;
    int userData = 0;
    WWW::CallWhenDone(
        request.get(), [](void* b, void* u) { s_Resumed.emplace_back(b, u); }, &behaviour, &userData,
        [](void* u) { s_Cleaned.push_back(u); });
    ASSERT_EQ(s_Scheduled.size(), 1u);
    EXPECT_EQ(s_Scheduled[0].behaviour, &behaviour);
    EXPECT_EQ(request->GetReferenceCount(), 2) << "the waiting call holds the request";

    EXPECT_FALSE(s_Scheduled[0].poll(&behaviour, s_Scheduled[0].record)) << "not done before the transfer runs";
    EXPECT_TRUE(s_Resumed.empty());
    ASSERT_TRUE(PumpUntilDone(request));
    EXPECT_TRUE(s_Scheduled[0].poll(&behaviour, s_Scheduled[0].record));
    ASSERT_EQ(s_Resumed.size(), 1u);
    EXPECT_EQ(s_Resumed[0], std::make_pair(static_cast<void*>(&behaviour), static_cast<void*>(&userData)));
    s_Scheduled[0].cleanup(s_Scheduled[0].record);
    EXPECT_EQ(s_Cleaned, std::vector<void*>{&userData});
    EXPECT_EQ(request->GetReferenceCount(), 1);

    WWW::SetDelayedCallScheduler(nullptr);
    ScopedLogRecorder log;
    WWW::CallWhenDone(
        request.get(), [](void* b, void* u) { s_Resumed.emplace_back(b, u); }, &behaviour, &userData,
        [](void* u) { s_Cleaned.push_back(u); });
    EXPECT_EQ(request->GetReferenceCount(), 1) << "without a delayed-call manager the wait is dropped at once";
    EXPECT_EQ(s_Cleaned.size(), 2u);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST(CurlWWWBufferTest, TheReceiveBufferGrowsToTheAnnouncedLengthOrGeometrically)
{
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    constexpr size_t kLimit = CurlWWW::kPreallocationLimit;
    struct Case
    {
        const char* what;
        size_t capacity, size, chunk;
        uint64_t expected;
        size_t next;
    };
    const Case cases[] = {
        {"no announced length", 2, 0, 100, 0, 103},
        {"geometric", 1000, 1000, 10, 0, 1510},
        {"an announced length that holds the chunk", 2, 0, 100, 5000, 5000},
        {"an announced length too small for the chunk", 2, 0, 100, 50, 103},
        {"an announced 4 GiB is trusted only up to the limit", 2, 0, 16384, uint64_t(4) << 30, kLimit},
        {"past the limit growth is geometric again", kLimit, kLimit, 16384, uint64_t(4) << 30,
         kLimit + 16384 + kLimit / 2},
        {"an announced length past 32 bits", 2, 0, 100, (uint64_t(1) << 32) + 10, kLimit},
        {"sizes that cannot be represented", kMax - 10, kMax - 10, 100, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurlWWW::NextCapacity(c.capacity, c.size, c.chunk, c.expected), c.next) << c.what;
}

TEST(CurlWWWBufferTest, TheEstimateIsTheRemainderAtTheAverageRate)
{
    EXPECT_FLOAT_EQ(CurlWWW::EstimateDownloadETA(1000, 3000, 2.0), 4.0f);
    EXPECT_FLOAT_EQ(CurlWWW::EstimateDownloadETA(1000, 3000, 0.01), 0.2f) << "elapsed counts as at least 0.1 s";
    EXPECT_FLOAT_EQ(CurlWWW::EstimateDownloadETA(3000, 1000, 1.0), 0.0f) << "nothing remains past the announced length";
    EXPECT_FLOAT_EQ(CurlWWW::EstimateDownloadETA(1000, 0, 1.0), 0.0f);
}

TEST(HttpStatusLineTest, TheStatusIsTheCodeAndReason)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"HTTP/1.1 404 Not Found\r\n", "404 Not Found"},
        {"HTTP/1.0 200 OK\r\n", "200 OK"},
        {"HTTP/2 500\r\n", "500"},
        {"HTTP/1.1 401 Unauthorized", "401 Unauthorized"},
        {"Content-Length: 5\r\n", std::nullopt},
        {"HTTP/1.1\r\n", std::nullopt},
        {"HTTP/1.1 40\r\n", std::nullopt},
        {"HTTP/1.1 4040 x\r\n", std::nullopt},
        {"HTTP/1.1 abc def\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, status] : cases)
        EXPECT_EQ(ParseHttpStatusLine(line.data(), line.size()), status) << line;
}
