#pragma once
// The Linux answers to the system-information queries, as pure functions of the texts the system gives, so they
// can be checked against fixed inputs. LinuxSystemInfo.cpp feeds them the environment and the files under /proc,
// /sys and /etc.

#include "Runtime/Misc/SystemInfo.h"

#include <string>
#include <string_view>
#include <vector>

namespace LinuxSystemInfo
{
    /// The language part of a locale name: "pt_BR.UTF-8" -> "pt", "sr@latin" -> "sr", "C.UTF-8" -> "C".
    std::string LanguageOfLocale(std::string_view locale);

    /// The first preferred language from the locale variables, each possibly null: the first entry of LANGUAGE's
    /// colon-separated list, else the first set one of LC_ALL, LC_MESSAGES and LANG. Empty when none is set.
    std::string PreferredLanguageFrom(const char* language, const char* lcAll, const char* lcMessages,
                                      const char* lang);

    /// "<base>/<application>", where base is xdgValue when it is an absolute path, else home joined with
    /// fallback (".local/share", ".cache"). Empty when neither gives an absolute base.
    std::string ApplicationFolder(const char* xdgValue, const char* home, std::string_view fallback,
                                  std::string_view application);

    /// Reachability from the kernel's IPv4 and IPv6 route tables (/proc/net/route, /proc/net/ipv6_route): a
    /// default route over any interface but loopback makes the internet reachable, over a local network unless
    /// every such interface is a mobile-broadband one.
    using CarrierInterfaceQuery = bool (*)(const std::string& interfaceName);
    NetworkReachability ReachabilityFromRoutes(std::string_view ipv4Routes, std::string_view ipv6Routes,
                                               CarrierInterfaceQuery isCarrier);

    /// 64 lowercase hexadecimal digits: an HMAC-SHA-256 of the application name keyed with the machine ID, so the
    /// machine ID itself is never revealed and each application sees its own identifier. Empty when the text is
    /// not a machine ID (32 hexadecimal digits, not all zero, with white space around allowed).
    std::string DeviceIdentifierFromMachineID(std::string_view machineIDText, std::string_view application);

    /// The device identifier from the first of machineIDPaths that holds a machine ID. Where none does (a
    /// container, a chroot, a minimal install), a stand-in machine ID of 128 random bits is kept at storedIDPath
    /// (its folder made when missing) and read from there afterwards, so the identifier stays the same across runs
    /// and differs between machines; a stored file that holds no machine ID is replaced. Either way the result
    /// goes through DeviceIdentifierFromMachineID, so neither ID is ever shown. When the stand-in cannot be
    /// stored, one warning says so and it serves this run alone.
    std::string DeviceIdentifierFromFiles(const std::vector<std::string>& machineIDPaths,
                                          const std::string& storedIDPath, std::string_view application);
} // namespace LinuxSystemInfo
