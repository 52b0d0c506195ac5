/*
 * Checks the Linux system-information answers, first as functions of fixed input and then on the
 * running machine. Tables of locale values, folder variables and route rows go through the pure
 * functions, and the device identifier is also worked out from files in temporary folders. The
 * later tests compare the system queries with what uname, gethostname and sysinfo report directly,
 * and catch OpenURL's call with a script placed first on PATH. That last test changes PATH for the
 * whole process while OpenURL runs.
 */
#include "PlatformDependent/Linux/LinuxSystemInfo.h"

#include "PlatformDependent/Linux/PlayerPrefsFile.h"
#include "Runtime/Misc/SystemInfo.h"
#include "tests/LogRecorder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
        // Null stands for a variable that is not set, which is a different input from one set to
        // an empty string; both have to fall through to the next variable.
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // In "::nl" the two empty entries are passed over and "nl" is taken, ahead of LANG. With
    // LANGUAGE empty, LC_ALL's "es_ES.UTF-8" wins over LC_MESSAGES and gives "es"; with LC_ALL
    // empty, LC_MESSAGES gives "it".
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

    // The two functions have to fit together: "hr_HR.UTF-8" must be cut down to its language part
    // before the lookup, while "POSIX" has no separator to cut at.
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
    // A relative XDG value counts as unset, so "relative/path" falls back to the home folder, and
    // a relative home gives nothing at all. Slashes at the end of a base are dropped before
    // joining: "/data//" gives "/data/app", and the root gives "/app", not "//app".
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
    // Unset variables are printed as "(unset)" so that a failure message tells them from empty
    // ones.
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationFolder(c.xdg, c.home, c.fallback, "app"), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

namespace
{
    const char kRouteHeader[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const char kLocalRouteOnly[] = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";

    // Destination and mask are both zero, which is what makes the row a default route; the gateway
    // 010200C0 is 192.0.2.1. The flags are hexadecimal text: 0001 is up, 0002 uses a gateway, 0200
    // rejects.
    std::string DefaultRoute(const char* interfaceName, const char* flags)
    {
        return std::string(interfaceName) + "\t00000000\t010200C0\t" + flags + "\t0\t0\t0\t00000000\t0\t0\t0\n";
    }

    // The IPv6 table has no header line, separates its fields with spaces and puts the interface
    // last, not first. The all-zero destination with prefix length 00 marks the default route.
    std::string DefaultRoute6(const char* interfaceName, const char* flags)
    {
        return "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
               "fd000000000000000000000000000001 00000400 00000002 00000000 " +
               std::string(flags) + "     " + interfaceName + "\n";
    }

    // Replaces the real carrier query, so the result depends on the name alone and not on the
    // interfaces of the machine running the test. Searching backwards from position 0 can match
    // only at the start of the name.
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
    // Flags 0002 lack the up bit, and 0201 is up but rejects, so neither route counts. The
    // loopback row is ruled out by its interface and by the reject bit in 00200200. One default
    // route over wlan0 outweighs wwan0 even though they stand in different tables. The truncated
    // rows end before their flags and must be skipped, not read past.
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
    // The expected digests are written out, not computed here, so swapping key and message or
    // changing the hash fails the test. Such a change would give every existing installation a new
    // identifier.
    const std::string machineID = "0123456789abcdef0123456789abcdef";
    // HMAC-SHA-256, key the machine ID, message the application name.
    EXPECT_EQ(DeviceIdentifierFromMachineID(machineID + "\n", "fenra"),
              "f58fed382e89cac66551e5777d240943478863f1c1e528393aa5c505a817b948");
    EXPECT_EQ(DeviceIdentifierFromMachineID("  0123456789ABCDEF0123456789ABCDEF \n", "puzzle"),
              "0c4d8e2c89e94ae8f40bd42ff8ded2d95cfedc13a0ebefb3a3fcb0e3ed68aed2")
        << "case and surrounding white space do not matter; the application does";

    // These include 31 and 33 digits, a "g" as the 32nd character, all zeros, and white space
    // between two IDs instead of around one. "uninitialized" is what systemd writes to the file
    // before an ID has been set.
    for (const char* bad :
         {"", "\n", "uninitialized\n", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
          "0123456789abcdef0123456789abcdeg", "00000000000000000000000000000000", "0123456789abcdef 0123456789abcdef"})
        EXPECT_EQ(DeviceIdentifierFromMachineID(bad, "fenra"), "") << '"' << bad << '"';
}

namespace
{
    // Gives an empty string for a file that cannot be opened, so callers see a missing file and an
    // empty one alike.
    std::string FileText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream contents;
        contents << file.rdbuf();
        return contents.str();
    }

    // The first character that is not a lowercase hexadecimal digit must be at index 32, the
    // newline itself; an uppercase digit would be found earlier and fail.
    bool IsMachineIDLine(const std::string& text)
    {
        return text.size() == 33 && text.back() == '\n' && text.find_first_not_of("0123456789abcdef") == 32;
    }
} // namespace

TEST(LinuxSystemInfo, DeviceIdentifierComesFromTheFirstFileThatHoldsAMachineID)
{
    using Text = std::optional<std::string>; // nullopt: no such file
    const std::string valid = "0123456789abcdef0123456789abcdef\n";
    const std::string other = "fedcba9876543210fedcba9876543210\n";
    struct Case
    {
        const char* what;
        Text first;
        Text second;
        Text stored;
        Text expectedMachineID; // nullopt: a new stand-in, stored
    };
    // The megabyte file consists of valid hexadecimal digits, so only its length rules it out; a
    // reader that looked at just the first 32 characters would accept it. The malformed stored
    // text passes its length, 5, because the zero byte inside would otherwise end the string.
    const Case cases[] = {
        {"the first file", valid, other, {}, valid},
        {"no first file", {}, other, {}, other},
        {"an empty first file", "", other, {}, other},
        {"a malformed first file", "not a machine id\n", other, {}, other},
        {"a first file of a megabyte", std::string(1 << 20, 'a'), other, {}, other},
        {"no files: a stand-in is stored", {}, {}, {}, {}},
        {"empty files: a stand-in is stored", "", "", {}, {}},
        {"the stored stand-in", {}, "", valid, valid},
        {"an empty stored file is replaced", {}, {}, "", {}},
        {"a malformed stored file is replaced", {}, {}, std::string("\x01\xff\0zz", 5), {}},
        {"a stored all-zero ID is replaced", {}, {}, "00000000000000000000000000000000\n", {}},
    };
    const auto write = [](const TemporaryFolder& folder, const char* name, const Text& text)
    {
        if (text)
            folder.Write(name, std::vector<uint8_t>(text->begin(), text->end()));
    };
    for (const Case& c : cases)
    {
        TemporaryFolder folder;
        std::filesystem::create_directories(folder / "config/fenra");
        write(folder, "machine-id", c.first);
        write(folder, "dbus-machine-id", c.second);
        write(folder, "config/fenra/deviceid", c.stored);
        const std::string stored = folder / "config/fenra/deviceid";

        const std::string identifier =
            DeviceIdentifierFromFiles({folder / "machine-id", folder / "dbus-machine-id"}, stored, "fenra");
        EXPECT_EQ(identifier.size(), 64u) << c.what;
        // Where an existing ID is expected, a file at the stored path may be there afterwards only
        // if the case put it there.
        if (c.expectedMachineID)
        {
            EXPECT_EQ(identifier, DeviceIdentifierFromMachineID(*c.expectedMachineID, "fenra")) << c.what;
            EXPECT_EQ(std::filesystem::exists(stored), c.stored.has_value()) << c.what << ": nothing more is stored";
            continue;
        }
        const std::string standIn = FileText(stored);
        ASSERT_TRUE(IsMachineIDLine(standIn)) << c.what << ": \"" << standIn << '"';
        EXPECT_EQ(identifier, DeviceIdentifierFromMachineID(standIn, "fenra")) << c.what;
        EXPECT_EQ(identifier.find(standIn.substr(0, 32)), std::string::npos) << c.what;
        EXPECT_EQ(std::filesystem::status(stored).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << c.what;
        // Counts the folder's entries; the stored ID must be the only one.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "config/fenra"),
                                std::filesystem::directory_iterator()),
                  1)
            << c.what << ": no temporary file is left";
    }
}

TEST(LinuxSystemInfo, AStandInDeviceIdentifierIsKeptPerDataFolder)
{
    TemporaryFolder folder;
    const std::vector<std::string> noMachineID = {folder / "none"};
    // Neither "one" nor "two" exists yet, so the first call for each also has to make the folder.
    const std::string one = folder / "one/deviceid";
    const std::string two = folder / "two/deviceid";

    const std::string first = DeviceIdentifierFromFiles(noMachineID, one, "fenra");
    EXPECT_EQ(DeviceIdentifierFromFiles(noMachineID, one, "fenra"), first) << "the same folder, the same identifier";
    const std::string second = DeviceIdentifierFromFiles(noMachineID, two, "fenra");
    EXPECT_NE(second, first) << "a fresh folder, another identifier";
    EXPECT_EQ(DeviceIdentifierFromFiles(noMachineID, two, "fenra"), second);
    // The stored ID is the same as for the first identifier, so the difference can come only from
    // the application name.
    EXPECT_NE(DeviceIdentifierFromFiles(noMachineID, one, "puzzle"), first) << "each application sees its own";
}

TEST(LinuxSystemInfo, ADeviceIdentifierThatCannotBeKeptServesOneRunWithOneWarning)
{
    TemporaryFolder folder;
    // A file where the folder should be: no one, root included, can make the folder.
    folder.Write("blocked", std::string("x"));
    const std::string stored = folder / "blocked/fenra/deviceid";

    // Recording starts just before the call, so the counts below cover its messages alone.
    ScopedLogRecorder log;
    const std::string identifier = DeviceIdentifierFromFiles({folder / "none"}, stored, "fenra");
    EXPECT_EQ(identifier.size(), 64u);
    const std::vector<std::string> warnings = log.Messages(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(stored), std::string::npos) << warnings[0];
    // The total is checked as well as the warnings, so an error logged next to the warning would
    // fail too.
    EXPECT_EQ(log.Count(), 1u);

    // The messages were counted above, so whatever this call logs is not checked.
    EXPECT_EQ(DeviceIdentifierFromFiles({folder / "none"}, "", "fenra").size(), 64u)
        << "no data folder at all still gives an identifier";
}

TEST(LinuxSystemInfo, DeviceIdentifierNeverShowsTheMachineID)
{
    // After the loop this holds the first text that is a machine ID or, if there is none, the text
    // of the last path, which the check below then turns down.
    std::string text;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        text = FileText(path);
        if (!DeviceIdentifierFromMachineID(text, GetApplicationFolderName()).empty())
            break;
    }
    if (DeviceIdentifierFromMachineID(text, GetApplicationFolderName()).empty())
    {
        // This machine has no machine ID: the identifier comes from the stand-in beside the preferences.
        const std::string folder = GetPlayerPrefsFolderForApplication(GetApplicationFolderName());
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(GetDeviceUniqueIdentifier().size(), 64u);
        text = FileText(folder + "/deviceid");
        ASSERT_TRUE(IsMachineIDLine(text)) << text;
    }
    const std::string identifier = GetDeviceUniqueIdentifier();
    EXPECT_EQ(identifier, DeviceIdentifierFromMachineID(text, GetApplicationFolderName()));
    const std::string machineID = text.substr(0, 32);
    EXPECT_EQ(identifier.size(), 64u);
    EXPECT_EQ(identifier.find(machineID), std::string::npos);
}

TEST(LinuxSystemInfo, DeviceStringsComeFromTheKernel)
{
    utsname name;
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(GetSystemName(), name.sysname);
    EXPECT_EQ(GetSystemVersion(), name.release);
    EXPECT_EQ(GetProcessorType(), name.machine);
    EXPECT_EQ(GetDeviceGeneration(), 0) << "no Linux machine is in the device table";

    // The buffer is zeroed and its last byte withheld, so the name is terminated even if
    // gethostname cuts it short.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    EXPECT_EQ(GetDeviceName(), host);

    // The struct keyword is needed because the function sysinfo has the same name and hides the
    // type.
    struct sysinfo memory;
    ASSERT_EQ(sysinfo(&memory), 0);
    // totalram counts units of mem_unit bytes. With 17179869184 units of 1 byte the result is
    // 16384 megabytes; widening first keeps the product from overflowing where long has 32 bits.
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
        // The script writes the argument count and the first argument to a ".part" file and then
        // renames it, so the record appears complete and the wait below cannot read half of it.
        opener << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << record.string() << ".part\"\n"
               << "mv \"" << record.string() << ".part\" \"" << record.string() << "\"\n";
    }
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old path stays behind the new folder because the script itself needs mv.
    setenv("PATH", (folder.string() + ":" + oldPath).c_str(), 1);

    // A shell would act on the semicolon, quotes, backquotes and dollar signs, and splitting at
    // the space would raise the argument count above 1.
    const std::string address = "https://example.com/?a=1;touch \"$HOME/x\" `id` $(id)";
    OpenURL(address);
    setenv("PATH", oldPath.c_str(), 1);

    // Waits up to 500 times 20 milliseconds, 10 seconds in all, since the opener may still be
    // running when OpenURL returns. If no record appears, both strings stay empty and the checks
    // fail.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, address) << "the address reaches the opener unchanged";
}
