#include "PlatformDependent/Linux/LinuxSystemInfo.h"

#include "PlatformDependent/Linux/PlayerPrefsFile.h"
#include "Runtime/Misc/PlatformSystemInfo.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/StringUtility.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <sys/random.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. OpenURL passes it on, so that the opener gets the
// variables of the desktop session.
extern char** environ;

namespace
{
    bool IsSet(const char* value)
    {
        return value != nullptr && value[0] != '\0';
    }

    // Reads up to the end of the file instead of asking for its size first, since files in /proc
    // report a size of 0. An empty file still counts as read; false means it could not be opened.
    bool ReadWholeFile(const char* path, std::string& text)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        std::ostringstream contents;
        contents << file.rdbuf();
        text = contents.str();
        return true;
    }

    // The result is a view into the argument, so the text behind it has to outlive the result.
    std::string_view Trim(std::string_view text)
    {
        const char* space = " \t\r\n\v\f";
        const size_t first = text.find_first_not_of(space);
        if (first == std::string_view::npos)
            return {};
        return text.substr(first, text.find_last_not_of(space) - first + 1);
    }

    std::string FirstLineOf(const char* path)
    {
        std::string text;
        if (!ReadWholeFile(path, text))
            return std::string();
        // The temporary string lives until the end of this statement, so the trimmed view is
        // copied in time. Without a line break find gives npos, and the whole text is the first
        // line.
        return std::string(Trim(text.substr(0, text.find('\n'))));
    }

    // Splits at runs of blanks and tabs, so aligned columns give no empty fields. The fields are
    // views into the line and last no longer than its text.
    std::vector<std::string_view> Fields(std::string_view line)
    {
        std::vector<std::string_view> fields;
        size_t pos = 0;
        while (pos < line.size())
        {
            const size_t start = line.find_first_not_of(" \t", pos);
            if (start == std::string_view::npos)
                break;
            size_t end = line.find_first_of(" \t", start);
            if (end == std::string_view::npos)
                end = line.size();
            fields.push_back(line.substr(start, end - start));
            pos = end;
        }
        return fields;
    }

    // Calls visit for each line's fields.
    template <typename Visit> void ForEachRow(std::string_view table, Visit&& visit)
    {
        size_t pos = 0;
        while (pos < table.size())
        {
            size_t end = table.find('\n', pos);
            if (end == std::string_view::npos)
                end = table.size();
            // An empty line is visited with no fields at all, so a visitor has to check the count
            // before it takes one by index.
            visit(Fields(table.substr(pos, end - pos)));
            pos = end + 1;
        }
    }

    // strtoul needs a terminated string, hence the copy. Text that is not hexadecimal gives 0,
    // which the route checks take for a route that is not up.
    unsigned long HexField(std::string_view field)
    {
        const std::string text(field);
        return std::strtoul(text.c_str(), nullptr, 16);
    }

    bool IsHexDigit(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    // HOME comes before the user database, so a user can redirect the folders. Empty when neither
    // names one.
    std::string HomeFolder()
    {
        const char* home = std::getenv("HOME");
        if (IsSet(home))
            return home;
        std::vector<char> buffer(16384);
        passwd entry;
        passwd* found = nullptr;
        // The call gives 0 with found still null when the user has no entry, so both are checked.
        // pw_dir points into buffer and is copied into the result before buffer goes.
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            IsSet(found->pw_dir))
            return found->pw_dir;
        return std::string();
    }

    bool IsCarrierInterface(const std::string& interfaceName)
    {
        // Names come from the kernel's tables; still, only a plain name may become part of a path.
        if (interfaceName.empty() || interfaceName == "." || interfaceName == ".." ||
            interfaceName.find('/') != std::string::npos)
            return false;
        std::string uevent;
        if (!ReadWholeFile(("/sys/class/net/" + interfaceName + "/uevent").c_str(), uevent))
            return false;
        // The line break put in front lets the key match on the first line too, and never in the
        // middle of one.
        return ("\n" + uevent).find("\nDEVTYPE=wwan") != std::string::npos;
    }

    utsname Uname()
    {
        utsname name;
        // On failure the zeroed fields read as empty strings, so callers need no check of their
        // own.
        if (uname(&name) != 0)
            std::memset(&name, 0, sizeof(name));
        return name;
    }

    // A machine ID is 33 bytes; more than this is not one, however large the file.
    constexpr size_t kMachineIDFileLimit = 256;

    // Gives the raw text of the file, not yet checked, or nothing when it cannot be opened. A read
    // error keeps what came before it; DeviceIdentifierFromMachineID judges the text later.
    std::string ReadMachineIDFile(const std::string& path)
    {
        std::string text;
        if (path.empty())
            return text;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return text;
        char buffer[kMachineIDFileLimit];
        size_t filled = 0;
        while (filled < sizeof(buffer))
        {
            // read may deliver less than asked for, so the loop goes on until the buffer is full
            // or the file ends.
            const ssize_t n = read(fd, buffer + filled, sizeof(buffer) - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            filled += static_cast<size_t>(n);
        }
        close(fd);
        text.assign(buffer, filled);
        return text;
    }

    // Turns 16 random bytes into 32 lower-case digits, the form a machine ID has. False when the
    // system gives no bytes, with machineID untouched.
    bool RandomMachineID(std::string& machineID)
    {
        unsigned char bytes[16];
        size_t filled = 0;
        while (filled < sizeof(bytes))
        {
            const ssize_t n = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            filled += static_cast<size_t>(n);
        }
        static const char kDigits[] = "0123456789abcdef";
        machineID.clear();
        for (unsigned char byte : bytes)
        {
            // The high half comes first: 0xA7 gives 'a' (10) and then '7'.
            machineID += kDigits[byte >> 4];
            machineID += kDigits[byte & 0xF];
        }
        // All zero is no machine ID; with 128 random bits it never comes, but the reader would refuse it.
        if (machineID.find_first_not_of('0') == std::string::npos)
            machineID[31] = '1';
        return true;
    }

    // Writes the stand-in beside its final name and links it there, so two players starting at once agree on one
    // identifier: the second finds the first one's file and takes it. A file there that holds no machine ID is
    // replaced. Answers the ID that is kept, empty when none could be.
    std::string StoreMachineID(const std::string& path, const std::string& machineID)
    {
        if (path.empty())
            return std::string();
        const size_t slash = path.rfind('/');
        // A file right under the root has its slash at 0, and the root needs no creating.
        if (slash != std::string::npos && slash > 0 && !CreateDirectoryRecursive(path.substr(0, slash)))
            return std::string();

        // The process number keeps players that start together from writing the same temporary
        // file. It lies in the folder of the final name because link and rename cannot cross file
        // systems.
        const std::string temporaryPath = FormatString("%s.%d.tmp", path.c_str(), static_cast<int>(getpid()));
        const int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return std::string();
        const std::string line = machineID + "\n";
        // A short write counts as a failure. The contents are flushed before the file gets its
        // final name, so that a crash does not leave that name on an unfinished file.
        const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fsync(fd) == 0;
        close(fd);

        std::string kept;
        if (written)
        {
            // Unlike rename, link fails with EEXIST when the name is taken, which is how the
            // second player notices the first one's file.
            if (link(temporaryPath.c_str(), path.c_str()) == 0)
                kept = machineID;
            else if (errno == EEXIST)
            {
                const std::string existing(Trim(ReadMachineIDFile(path)));
                // Serves as a validity check here: the identifier itself is dropped, and only
                // whether it is empty counts.
                if (!LinuxSystemInfo::DeviceIdentifierFromMachineID(existing, "").empty())
                    kept = existing;
                else if (rename(temporaryPath.c_str(), path.c_str()) == 0)
                    kept = machineID;
            }
        }
        // After link this removes the second name of the stored file. After rename the temporary
        // name is gone already, and the failure is ignored.
        unlink(temporaryPath.c_str());
        return kept;
    }
} // namespace

namespace LinuxSystemInfo
{
    // Cuts off territory, encoding and modifier: "de_DE.UTF-8" gives "de". A name without any of
    // them, such as "C", comes back whole.
    std::string LanguageOfLocale(std::string_view locale)
    {
        return std::string(locale.substr(0, locale.find_first_of("_.@")));
    }

    // LANGUAGE is a list in order of preference, of which the first entry is taken: "fr:en" gives
    // "fr". The others are asked in the order the C library uses for messages, and the first that
    // is set decides, even if it is "C".
    std::string PreferredLanguageFrom(const char* language, const char* lcAll, const char* lcMessages, const char* lang)
    {
        if (IsSet(language))
        {
            const std::vector<std::string> entries = SplitString(language, ':');
            if (!entries.empty())
                return LanguageOfLocale(entries.front());
        }
        for (const char* value : {lcAll, lcMessages, lang})
        {
            if (IsSet(value))
                return LanguageOfLocale(value);
        }
        return std::string();
    }

    // Builds the per-application folder by name alone and creates nothing. With no usable XDG
    // value, home "/home/user/", fallback ".cache" and application "Game" it gives
    // "/home/user/.cache/Game". Empty when neither value is an absolute path.
    std::string ApplicationFolder(const char* xdgValue, const char* home, std::string_view fallback,
                                  std::string_view application)
    {
        // Relative values are invalid by the base-directory rules and are ignored.
        auto withoutTrailingSlashes = [](std::string path)
        {
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
            return path;
        };
        std::string base;
        if (IsSet(xdgValue) && xdgValue[0] == '/')
            base = withoutTrailingSlashes(xdgValue);
        else if (IsSet(home) && home[0] == '/')
        {
            const std::string homeFolder = withoutTrailingSlashes(home);
            // A home of "/" is dropped first, or the path would begin with two slashes.
            base = (homeFolder == "/" ? std::string() : homeFolder) + "/" + std::string(fallback);
        }
        else
            return std::string();
        // An XDG value of "/" already ends in the slash that is needed here.
        if (base != "/")
            base += '/';
        return base + std::string(application);
    }

    // Looks for default routes in the kernel's two tables and sorts their interfaces into carrier
    // and local ones. It shows that a way out is configured, not that any host answers. Without a
    // query every interface but the loopback counts as local.
    NetworkReachability ReachabilityFromRoutes(std::string_view ipv4Routes, std::string_view ipv6Routes,
                                               CarrierInterfaceQuery isCarrier)
    {
        constexpr unsigned long kRouteUp = 0x0001;
        constexpr unsigned long kRouteReject = 0x0200;
        bool overLocalNetwork = false;
        bool overCarrier = false;
        auto consider = [&](std::string_view interfaceField)
        {
            const std::string name(interfaceField);
            // A default route on the loopback does not lead out of the machine.
            if (name == "lo")
                return;
            if (isCarrier != nullptr && isCarrier(name))
                overCarrier = true;
            else
                overLocalNetwork = true;
        };

        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first row names the columns.
        ForEachRow(ipv4Routes,
                   [&](const std::vector<std::string_view>& f)
                   {
                       // A default route has both destination and mask zero. The heading row drops
                       // out here as well, since its second field is a word. The size is tested
                       // first, because short rows lack the fields behind it.
                       if (f.size() < 8 || f[1] != "00000000" || f[7] != "00000000")
                           return;
                       const unsigned long flags = HexField(f[3]);
                       // Flags "0003" count, as bit 0x0001 is set and 0x0200 is not. A reject
                       // route is an entry that refuses traffic, so it is no way out.
                       if ((flags & kRouteUp) != 0 && (flags & kRouteReject) == 0)
                           consider(f[0]);
                   });

        // Destination, prefix length, source, source prefix length, next hop, metric, use, refcount, flags, device.
        const std::string_view anyAddress = "00000000000000000000000000000000";
        ForEachRow(ipv6Routes,
                   [&](const std::vector<std::string_view>& f)
                   {
                       // IPv6 rows carry a prefix length instead of a mask; "00" together with the
                       // zero address makes the default route. Flags of "00200200" fail the test
                       // below: 0x0001 is missing and 0x0200 is set.
                       if (f.size() < 10 || f[0] != anyAddress || f[1] != "00")
                           return;
                       const unsigned long flags = HexField(f[8]);
                       if ((flags & kRouteUp) != 0 && (flags & kRouteReject) == 0)
                           consider(f[9]);
                   });

        // The local network wins when both kinds have a default route.
        if (overLocalNetwork)
            return NetworkReachability::ReachableViaLocalAreaNetwork;
        if (overCarrier)
            return NetworkReachability::ReachableViaCarrierDataNetwork;
        return NetworkReachability::NotReachable;
    }

    // Hashes the application name with the machine ID as the key. One machine thus gives each
    // application a different but stable identifier, and the ID itself does not appear in it. Text
    // that is not 32 hexadecimal digits, or is all zeros, gives an empty string.
    std::string DeviceIdentifierFromMachineID(std::string_view machineIDText, std::string_view application)
    {
        const std::string_view machineID = Trim(machineIDText);
        if (machineID.size() != 32 || machineID.find_first_not_of('0') == std::string_view::npos)
            return std::string();
        for (char c : machineID)
        {
            if (!IsHexDigit(c))
                return std::string();
        }
        // The hash depends on letter case, so the same ID written in capitals has to be lowered to
        // give the same identifier.
        const std::string key = ToLower(machineID);

        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                 reinterpret_cast<const unsigned char*>(application.data()), application.size(), digest,
                 &digestLength) == nullptr)
            return std::string();

        static const char kDigits[] = "0123456789abcdef";
        std::string text;
        // SHA-256 gives 32 bytes, hence 64 characters.
        text.reserve(digestLength * 2);
        for (unsigned int i = 0; i < digestLength; ++i)
        {
            text += kDigits[digest[i] >> 4];
            text += kDigits[digest[i] & 0xF];
        }
        return text;
    }

    std::string DeviceIdentifierFromFiles(const std::vector<std::string>& machineIDPaths,
                                          const std::string& storedIDPath, std::string_view application)
    {
        for (const std::string& path : machineIDPaths)
        {
            std::string identifier = DeviceIdentifierFromMachineID(ReadMachineIDFile(path), application);
            if (!identifier.empty())
                return identifier;
        }

        std::string identifier = DeviceIdentifierFromMachineID(ReadMachineIDFile(storedIDPath), application);
        if (!identifier.empty())
            return identifier;

        std::string standIn;
        if (!RandomMachineID(standIn))
        {
            FENRA_WARNING("The device identifier cannot be made: the system gives no random bytes");
            return std::string();
        }
        const std::string kept = StoreMachineID(storedIDPath, standIn);
        if (kept.empty())
        {
            FENRA_WARNING(FormatString("The device identifier cannot be kept in %s: it holds for this run only",
                                       storedIDPath.c_str()));
            return DeviceIdentifierFromMachineID(standIn, application);
        }
        // Uses kept and not standIn, as another player may have stored its own ID first.
        return DeviceIdentifierFromMachineID(kept, application);
    }
} // namespace LinuxSystemInfo

namespace PlatformSystemInfo
{
    std::string PreferredLanguage()
    {
        return LinuxSystemInfo::PreferredLanguageFrom(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                                      std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    }

    std::string DocumentsFolder(std::string_view application)
    {
        // The temporary from HomeFolder lives until the call returns, and ApplicationFolder copies
        // what it needs from it.
        return LinuxSystemInfo::ApplicationFolder(std::getenv("XDG_DATA_HOME"), HomeFolder().c_str(), ".local/share",
                                                  application);
    }

    std::string CachesFolder(std::string_view application)
    {
        return LinuxSystemInfo::ApplicationFolder(std::getenv("XDG_CACHE_HOME"), HomeFolder().c_str(), ".cache",
                                                  application);
    }

    NetworkReachability InternetReachability()
    {
        std::string ipv4;
        std::string ipv6;
        const bool haveIPv4 = ReadWholeFile("/proc/net/route", ipv4);
        const bool haveIPv6 = ReadWholeFile("/proc/net/ipv6_route", ipv6);
        // One table is enough: a kernel without IPv6 has no ipv6_route file, and its empty text
        // simply gives no rows.
        if (!haveIPv4 && !haveIPv6)
            return NetworkReachability::NotReachable;
        return LinuxSystemInfo::ReachabilityFromRoutes(ipv4, ipv6, IsCarrierInterface);
    }

    std::string MachineString()
    {
        return Uname().machine;
    }

    std::string DeviceUniqueIdentifier(std::string_view application)
    {
        const std::string folder = GetPlayerPrefsFolderForApplication(std::string(application));
        return LinuxSystemInfo::DeviceIdentifierFromFiles({"/etc/machine-id", "/var/lib/dbus/machine-id"},
                                                          folder.empty() ? folder : folder + "/deviceid", application);
    }

    std::string SystemVersion()
    {
        return Uname().release;
    }

    std::string SystemName()
    {
        return Uname().sysname;
    }

    std::string DeviceModel()
    {
        const std::string product = FirstLineOf("/sys/class/dmi/id/product_name");
        // Machines without DMI tables, such as many ARM boards, lack the product name and report
        // the architecture instead.
        return product.empty() ? std::string(Uname().machine) : product;
    }

    std::string DeviceName()
    {
        char name[HOST_NAME_MAX + 1] = {};
        // A name that is cut off may come without a terminator, so the last byte is held back and
        // stays zero.
        if (gethostname(name, sizeof(name) - 1) != 0)
            return std::string();
        return name;
    }

    std::string ProcessorType()
    {
        return Uname().machine;
    }

    int32_t SystemMemorySize()
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return 0;
        // Both factors are widened before the product, which would overflow a 32-bit long: 4194304
        // pages of 4096 bytes are 17179869184 bytes, or 16384 megabytes.
        const unsigned long long megabytes =
            static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / (1024 * 1024);
        return static_cast<int32_t>(std::min<unsigned long long>(megabytes, INT32_MAX));
    }

    void OpenURL(const std::string& address)
    {
        // No shell: the address is one argument of the desktop's opener, and its scheme rules out an option.
        char program[] = "xdg-open";
        // argv takes writable characters, hence the copies of the program name and the address.
        std::vector<char> argument(address.begin(), address.end());
        argument.push_back('\0');
        char* argv[] = {program, argument.data(), nullptr};
        pid_t child = 0;
        // The error comes back as the result, not in errno. It covers the start alone: what the
        // opener does with the address afterwards is not reported.
        const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
        if (error != 0)
        {
            FENRA_WARNING("OpenURL: the desktop's opener (xdg-open) could not be started");
            return;
        }
        // The opener hands the address on and exits; reap it without holding up the frame. Without a thread to
        // spare it stays a zombie until the process ends, which costs nothing else.
        try
        {
            std::thread(
                [child]
                {
                    // child is captured by value, because OpenURL has usually returned by the time
                    // the wait ends. A wait broken off by a signal is taken up again, or the
                    // process would not be reaped.
                    int status = 0;
                    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
                    {
                    }
                })
                .detach();
        }
        catch (const std::system_error&)
        {
        }
    }
} // namespace PlatformSystemInfo
