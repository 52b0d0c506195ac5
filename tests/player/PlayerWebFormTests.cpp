// The real player executable, headless on its fixed clock, posting a web form: the probe script of
// WebFormTestAssets/ posts two text fields and a PNG to the local test server's echo and reads a Latin-1 text; the
// test checks what the server received byte for byte, the text decoded by its charset and a parsed header.

#include "Runtime/Utilities/File.h"
#include "tests/TemporaryFolder.h"
#include "tests/TestWebServer.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{
    /// The text after "<prefix>" on the first output line that starts with it; empty when there is none.
    std::string LineAfter(const std::string& output, const std::string& prefix)
    {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
        {
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line.substr(prefix.size());
        }
        return "";
    }

    std::string FromHex(const std::string& hex)
    {
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
        return bytes;
    }

    /// The echo's "header Content-Type: " value, and the body after "body N\n".
    struct Echo
    {
        std::string method;
        std::string contentType;
        std::string body;
    };

    Echo ParseEcho(const std::string& text)
    {
        Echo echo;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.compare(0, 7, "method ") == 0)
                echo.method = line.substr(7);
            else if (line.compare(0, 21, "header Content-Type: ") == 0)
                echo.contentType = line.substr(21);
            else if (line.compare(0, 5, "body ") == 0)
            {
                const size_t length = std::strtoul(line.c_str() + 5, nullptr, 10);
                const size_t start = static_cast<size_t>(lines.tellg());
                echo.body = text.substr(start, length);
                break;
            }
        }
        return echo;
    }
} // namespace

TEST(PlayerWebFormTest, AScriptPostsAFormAndReadsTextByItsCharset)
{
    TemporaryFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", home.Path().c_str(), 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    const std::string served = home.Path() + "/served";
    ASSERT_TRUE(std::filesystem::create_directories(served));
    const char latin1[] = {'c', 'a', 'f', '\xE9'};
    ASSERT_TRUE(WriteBytesToFile(latin1, sizeof(latin1), served + "/latin1"));
    TestWebServer server({"--root", served});
    ASSERT_NE(server.Port(), 0);
    setenv("FENRA_TEST_WEB_SERVER", server.Url("").c_str(), 1);

    const std::string data = home.Path() + "/Data";
    ASSERT_TRUE(PlayerTest::BuildDataFolder(data, std::string(FENRA_SOURCE_DIR) + "/tests/player/WebFormTestAssets"));
    // The script quits once both answers are in; headless frames take no time, so the frame budget only bounds a
    // server that never answers, and stays large enough for a loaded machine.
    const PlayerTest::PlayerRun run =
        PlayerTest::RunPlayer({"--data", data, "--headless", "--fixed-clock", "--frames", "500000"}, home.Path());
    unsetenv("FENRA_TEST_WEB_SERVER");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(LineAfter(run.output, "web error: "), "") << run.output;

    ASSERT_NE(run.output.find("web echo: "), std::string::npos) << "no answer before the last frame: " << run.output;
    const Echo echo = ParseEcho(FromHex(LineAfter(run.output, "web echo: ")));
    EXPECT_EQ(echo.method, "POST") << run.output;
    const std::string opening = "multipart/form-data; boundary=\"";
    ASSERT_EQ(echo.contentType.size(), opening.size() + 41) << echo.contentType;
    ASSERT_EQ(echo.contentType.compare(0, opening.size(), opening), 0) << echo.contentType;
    ASSERT_EQ(echo.contentType.back(), '"') << echo.contentType;
    const std::string boundary = echo.contentType.substr(opening.size(), 40);
    for (char c : boundary)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << boundary;

    const std::string delimiter = "\r\n--" + boundary + "\r\n";
    const std::string text = "Content-Type: text/plain; charset=\"utf-8\"\r\n";
    const std::string expected =
        delimiter + text + "Content-Disposition: form-data; name=\"greeting\"\r\n\r\nhello world" + delimiter + text +
        "Content-Disposition: form-data; name=\"=?utf-8?Q?pr=C3=A9nom?=\"\r\n\r\n\xC3\xA9t\xC3\xA9" + delimiter +
        "Content-Type: image/png\r\n" +
        "Content-Disposition: form-data; name=\"picture\"; filename=\"picture.png\"\r\n\r\n" +
        std::string("\x89PNG\r\n\x1A\n\0\x01", 10) + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(echo.body, expected);

    EXPECT_EQ(FromHex(LineAfter(run.output, "web text: ")), "caf\xC3\xA9") << "Latin-1 decoded: " << run.output;
    EXPECT_EQ(LineAfter(run.output, "web header: "), "text/plain; charset=iso-8859-1") << run.output;
}
