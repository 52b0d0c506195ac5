#pragma once
// The raw queries beneath SystemInfo, answered once per platform (PlatformDependent/<Platform>/). No caching here:
// SystemInfo keeps what it keeps.

#include "Runtime/Misc/SystemInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace PlatformSystemInfo
{
    /// The user's first preferred language code as the platform writes it; empty when there is none.
    std::string PreferredLanguage();
    std::string DocumentsFolder(std::string_view application);
    std::string CachesFolder(std::string_view application);
    NetworkReachability InternetReachability();
    /// The hardware model string the device generation is looked up by.
    std::string MachineString();
    /// Empty when the platform cannot say.
    std::string DeviceUniqueIdentifier(std::string_view application);
    std::string SystemVersion();
    std::string SystemName();
    std::string DeviceModel();
    std::string DeviceName();
    std::string ProcessorType();
    int32_t SystemMemorySize();
    /// address has already been checked to be a URL with a scheme.
    void OpenURL(const std::string& address);
} // namespace PlatformSystemInfo
