#include "PlatformDependent/Linux/LinuxSystemInfo.h"

#include "Runtime/Misc/SystemInfo.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

using namespace LinuxSystemInfo;

TEST(LinuxSystemInfo, PreferredLanguageComesFromTheLocale)
{
    struct Case
    {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "en_US.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "de", "de"},
        {nullptr, nullptr, nullptr, "sr_RS@latin", "sr"},
        {nullptr, nullptr, nullptr, "C.UTF-8", "C"},
        {"pt_BR:fr", "es_ES.UTF-8", nullptr, "en_US", "pt"},
        {"::nl", nullptr, nullptr, "en_US", "nl"},
        {"", "es_ES.UTF-8", "it_IT", "en_US", "es"},
        {nullptr, "", "it_IT", "en_US", "it"},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreferredLanguageFrom(c.language, c.lcAll, c.lcMessages, c.lang), c.expected);

    EXPECT_EQ(SystemLanguageFromCode(PreferredLanguageFrom(nullptr, nullptr, nullptr, "hr_HR.UTF-8")), 31);
    EXPECT_EQ(SystemLanguageFromCode(PreferredLanguageFrom(nullptr, nullptr, nullptr, "POSIX")), 40);
}

TEST(LinuxSystemInfo, FoldersFollowTheBaseDirectoryRules)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        const char* fallback;
        const char* expected;
    };
    const Case cases[] = {
        {"/data", "/home/u", ".local/share", "/data/app"},
        {"/data//", "/home/u", ".local/share", "/data/app"},
        {nullptr, "/home/u", ".local/share", "/home/u/.local/share/app"},
        {"", "/home/u", ".cache", "/home/u/.cache/app"},
        {"relative/path", "/home/u", ".cache", "/home/u/.cache/app"},
        {nullptr, "/home/u/", ".cache", "/home/u/.cache/app"},
        {nullptr, "/", ".cache", "/.cache/app"},
        {"/", "/home/u", ".cache", "/app"},
        {nullptr, nullptr, ".cache", ""},
        {nullptr, "not/absolute", ".cache", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationFolder(c.xdg, c.home, c.fallback, "app"), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

namespace
{
    const char kRouteHeader[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const char kLocalRouteOnly[] = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";

    std::string DefaultRoute(const char* interfaceName, const char* flags)
    {
        return std::string(interfaceName) + "\t00000000\t010200C0\t" + flags + "\t0\t0\t0\t00000000\t0\t0\t0\n";
    }

    std::string DefaultRoute6(const char* interfaceName, const char* flags)
    {
        return "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
               "fd000000000000000000000000000001 00000400 00000002 00000000 " +
               std::string(flags) + "     " + interfaceName + "\n";
    }

    bool IsWwan(const std::string& name)
    {
        return name.rfind("wwan", 0) == 0;
    }
} // namespace

TEST(LinuxSystemInfo, ReachabilityFollowsTheDefaultRoute)
{
    const std::string header = kRouteHeader;
    struct Case
    {
        const char* what;
        std::string ipv4;
        std::string ipv6;
        NetworkReachability expected;
    };
    const Case cases[] = {
        {"no tables", "", "", NetworkReachability::NotReachable},
        {"only the local subnet", header + kLocalRouteOnly, "", NetworkReachability::NotReachable},
        {"IPv4 default route", header + kLocalRouteOnly + DefaultRoute("eth0", "0003"), "",
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"default route that is down", header + DefaultRoute("eth0", "0002"), "", NetworkReachability::NotReachable},
        {"rejecting default route", header + DefaultRoute("eth0", "0201"), "", NetworkReachability::NotReachable},
        {"IPv6 default route", header, DefaultRoute6("eth0", "00000003"),
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"IPv6 loopback reject route", header, DefaultRoute6("lo", "00200200"), NetworkReachability::NotReachable},
        {"mobile broadband only", header + DefaultRoute("wwan0", "0003"), "",
         NetworkReachability::ReachableViaCarrierDataNetwork},
        {"mobile broadband and a local network", header + DefaultRoute("wwan0", "0003"),
         DefaultRoute6("wlan0", "00000003"), NetworkReachability::ReachableViaLocalAreaNetwork},
        {"truncated rows", header + "eth0\t00000000\t010200C0\n", "0000 00\n", NetworkReachability::NotReachable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReachabilityFromRoutes(c.ipv4, c.ipv6, IsWwan), c.expected) << c.what;
}

TEST(LinuxSystemInfo, DeviceIdentifierIsAKeyedHashOfTheMachineID)
{
    const std::string machineID = "0123456789abcdef0123456789abcdef";
    // HMAC-SHA-256, key the machine ID, message the application name.
    EXPECT_EQ(DeviceIdentifierFromMachineID(machineID + "\n", "fenra"),
              "f58fed382e89cac66551e5777d240943478863f1c1e528393aa5c505a817b948");
    EXPECT_EQ(DeviceIdentifierFromMachineID("  0123456789ABCDEF0123456789ABCDEF \n", "puzzle"),
              "0c4d8e2c89e94ae8f40bd42ff8ded2d95cfedc13a0ebefb3a3fcb0e3ed68aed2")
        << "case and surrounding white space do not matter; the application does";

    for (const char* bad :
         {"", "\n", "uninitialized\n", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
          "0123456789abcdef0123456789abcdeg", "00000000000000000000000000000000", "0123456789abcdef 0123456789abcdef"})
        EXPECT_EQ(DeviceIdentifierFromMachineID(bad, "fenra"), "") << '"' << bad << '"';
}

TEST(LinuxSystemInfo, DeviceIdentifierNeverShowsTheMachineID)
{
    std::string text;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        std::ifstream file(path);
        std::ostringstream contents;
        contents << file.rdbuf();
        text = contents.str();
        if (!DeviceIdentifierFromMachineID(text, GetApplicationFolderName()).empty())
            break;
    }
    const std::string identifier = GetDeviceUniqueIdentifier();
    EXPECT_EQ(identifier, DeviceIdentifierFromMachineID(text, GetApplicationFolderName()));
    if (!identifier.empty())
    {
        const std::string machineID = text.substr(0, 32);
        EXPECT_EQ(identifier.size(), 64u);
        EXPECT_EQ(identifier.find(machineID), std::string::npos);
    }
}

TEST(LinuxSystemInfo, DeviceStringsComeFromTheKernel)
{
    utsname name;
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(GetSystemName(), name.sysname);
    EXPECT_EQ(GetSystemVersion(), name.release);
    EXPECT_EQ(GetProcessorType(), name.machine);
    EXPECT_EQ(GetDeviceGeneration(), 0) << "no Linux machine is in the device table";

    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    EXPECT_EQ(GetDeviceName(), host);

    struct sysinfo memory;
    ASSERT_EQ(sysinfo(&memory), 0);
    const long long megabytes = static_cast<long long>(memory.totalram) * memory.mem_unit / (1024 * 1024);
    EXPECT_NEAR(GetSystemMemorySize(), megabytes, 1);
}

TEST(LinuxSystemInfo, OpenURLPassesTheAddressAsOneArgumentWithoutAShell)
{
    // A stand-in opener early on the search path records what it was given.
    const TemporaryFolder temporary;
    const std::filesystem::path folder = temporary.Path();
    const std::filesystem::path record = folder / "arguments";
    {
        std::ofstream opener(folder / "xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << record.string() << ".part\"\n"
               << "mv \"" << record.string() << ".part\" \"" << record.string() << "\"\n";
    }
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.string() + ":" + oldPath).c_str(), 1);

    const std::string address = "https://example.com/?a=1;touch \"$HOME/x\" `id` $(id)";
    OpenURL(address);
    setenv("PATH", oldPath.c_str(), 1);

    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, address) << "the address reaches the opener unchanged";
}
