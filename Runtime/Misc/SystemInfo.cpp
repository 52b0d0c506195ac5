/*
 * Answers device and system queries by asking the platform layer and keeping some of the answers
 * in file-level variables. The language and generation numbers are translated through tables and
 * kept after the first call, even when the result is "unknown"; device strings are kept once they
 * are non-empty. Folders, reachability, processor and memory facts go to the platform on every
 * call. Settings for other layers pass through function pointers they install, and each is tested
 * for null because that layer may not be there yet. There is no locking, so calls must stay on one
 * thread.
 */
#include "Runtime/Misc/SystemInfo.h"

#include "Runtime/Misc/PlatformSystemInfo.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
    struct LanguageCode
    {
        const char* code;
        int32_t number;
    };
    // Several codes may share a number: "he" and "iw" both give 17, "id" and "in" give 20, "hr"
    // and "sr" give 31. The highest number is 39, so 40 is free to mean unknown.
    const LanguageCode kLanguages[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
        {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
        {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
        {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32},
        {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };

    struct MachineGeneration
    {
        const char* machine;
        int32_t generation;
    };
    // Models may share a generation, as the three iPad2 entries do. Numbers start at 1, which
    // leaves 0 for models not listed.
    const MachineGeneration kGenerations[] = {
        {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPod1,1", 4},   {"iPod2,1", 5},
        {"iPod3,1", 6},   {"iPad1,1", 7},   {"iPhone3,1", 8}, {"iPhone3,2", 8}, {"iPod4,1", 9},
        {"iPad2,1", 10},  {"iPad2,2", 10},  {"iPad2,3", 10},
    };

    // Lies outside both result ranges, 0 to 40 for languages and 0 to 10 for generations, so it
    // cannot be mistaken for an answer.
    constexpr int32_t kNotComputed = -1;
    int32_t s_SystemLanguage = kNotComputed;
    int32_t s_DeviceGeneration = kNotComputed;

    std::string s_ApplicationFolderName = "fenra";
    bool s_ScreenCanDarken = true;
    ScreenCanDarkenHandler s_ScreenCanDarkenHandler = nullptr;
    std::string s_CopyBuffer;
    PlatformView* s_MainView = nullptr;
    RenderingViewFinder s_RenderingViewFinder = nullptr;
    ScreenSizeSink s_ScreenSizeSink = nullptr;

    // A device string kept once it is known; an empty answer is asked again next time.
    std::string CachedString(std::string& cache, std::string (*read)())
    {
        if (cache.empty())
            cache = read();
        return cache;
    }

    std::string s_DeviceUniqueIdentifier;
    std::string s_SystemVersion;
    std::string s_SystemName;
    std::string s_DeviceModel;
    std::string s_DeviceName;

    // Wraps the query so it fits CachedString, whose reader takes no arguments. The folder name in
    // force at the first successful read decides the kept identifier; a later rename does not
    // change it.
    std::string ReadDeviceUniqueIdentifier()
    {
        return PlatformSystemInfo::DeviceUniqueIdentifier(s_ApplicationFolderName);
    }
} // namespace

int32_t SystemLanguageFromCode(std::string_view code)
{
    // Longer tags are not cut down: "en-US" is unknown here, so a caller has to pass "en".
    if (code.size() != 2)
        return kSystemLanguageUnknown;
    // The comparison needs a terminated string, which a view does not promise.
    const std::string text(code);
    for (const LanguageCode& language : kLanguages)
    {
        if (StrICmp(language.code, text.c_str()) == 0)
            return language.number;
    }
    return kSystemLanguageUnknown;
}

int32_t GetSystemLanguage()
{
    // An unlisted language stores 40, not -1, so it is not asked for again.
    if (s_SystemLanguage == kNotComputed)
        s_SystemLanguage = SystemLanguageFromCode(PlatformSystemInfo::PreferredLanguage());
    return s_SystemLanguage;
}

std::string GetDocumentsFolder()
{
    return PlatformSystemInfo::DocumentsFolder(s_ApplicationFolderName);
}

std::string GetCachesFolder()
{
    return PlatformSystemInfo::CachesFolder(s_ApplicationFolderName);
}

void SetApplicationFolderName(std::string_view name)
{
    // The name becomes a single path component, so anything that would leave or split the folder
    // is refused. A zero byte is refused too, since a C path would end there.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
    {
        // Printed by length because the view need not be terminated.
        FENRA_ERROR(FormatString("'%.*s' cannot name the application's folders", int(name.size()), name.data()));
        return;
    }
    s_ApplicationFolderName = name;
}

const std::string& GetApplicationFolderName()
{
    return s_ApplicationFolderName;
}

NetworkReachability GetInternetReachability()
{
    return PlatformSystemInfo::InternetReachability();
}

void SetScreenCanDarken(bool canDarken)
{
    // Stored before the handler runs, so a handler that asks for the state sees the new value.
    s_ScreenCanDarken = canDarken;
    if (s_ScreenCanDarkenHandler != nullptr)
        s_ScreenCanDarkenHandler(canDarken);
}

bool GetScreenCanDarken()
{
    return s_ScreenCanDarken;
}

void SetScreenCanDarkenHandler(ScreenCanDarkenHandler handler)
{
    s_ScreenCanDarkenHandler = handler;
    // Tells a late handler the present state, so a setting made before it was installed is not
    // lost.
    if (handler != nullptr)
        handler(s_ScreenCanDarken);
}

int32_t DeviceGenerationFromMachine(std::string_view machine)
{
    // The match is exact and case-sensitive: "iPad1,1" gives 7, "ipad1,1" gives 0.
    for (const MachineGeneration& entry : kGenerations)
    {
        if (machine == entry.machine)
            return entry.generation;
    }
    return 0;
}

int32_t GetDeviceGeneration()
{
    if (s_DeviceGeneration == kNotComputed)
        s_DeviceGeneration = DeviceGenerationFromMachine(PlatformSystemInfo::MachineString());
    return s_DeviceGeneration;
}

std::string GetDeviceUniqueIdentifier()
{
    return CachedString(s_DeviceUniqueIdentifier, ReadDeviceUniqueIdentifier);
}

std::string GetSystemVersion()
{
    return CachedString(s_SystemVersion, PlatformSystemInfo::SystemVersion);
}

std::string GetSystemName()
{
    return CachedString(s_SystemName, PlatformSystemInfo::SystemName);
}

std::string GetDeviceModel()
{
    return CachedString(s_DeviceModel, PlatformSystemInfo::DeviceModel);
}

std::string GetDeviceName()
{
    return CachedString(s_DeviceName, PlatformSystemInfo::DeviceName);
}

std::string GetOperatingSystem()
{
    return FormatString("%s %s", GetSystemName().c_str(), GetSystemVersion().c_str());
}

std::string GetProcessorType()
{
    return PlatformSystemInfo::ProcessorType();
}

int32_t GetSystemMemorySize()
{
    return PlatformSystemInfo::SystemMemorySize();
}

std::string GetCopyBuffer()
{
    return s_CopyBuffer;
}

void SetCopyBuffer(std::string_view text)
{
    // Copies by length, so zero bytes inside the text survive.
    s_CopyBuffer = text;
}

bool IsOpenableURL(std::string_view address)
{
    // The first colon ends the scheme. Nothing is required after it, so "http:" passes, while ":x"
    // has an empty scheme and fails.
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i)
    {
        const char c = address[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        // The first character must be a letter, so "9http:" and "-a:" fail at once; from the
        // second on, digits and "+", "-", "." are allowed as well. The ranges are written out so
        // the locale has no say.
        if (!letter && (i == 0 || !(digit || c == '+' || c == '-' || c == '.')))
            return false;
    }
    for (char c : address)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

void OpenURL(const std::string& address)
{
    // The address itself stays out of the log: it may carry credentials.
    if (!IsOpenableURL(address))
    {
        FENRA_WARNING("OpenURL: only an address with a scheme (such as \"https:\") can be opened");
        return;
    }
    PlatformSystemInfo::OpenURL(address);
}

void SetMainView(PlatformView* view, RenderingViewFinder finder)
{
    s_MainView = view;
    s_RenderingViewFinder = finder;
}

PlatformView* FindRenderingView()
{
    // Both halves of the registration are needed: the finder is called only with a main view that
    // is not null.
    if (s_MainView == nullptr || s_RenderingViewFinder == nullptr)
        return nullptr;
    return s_RenderingViewFinder(s_MainView);
}

void SetScreenSizeSink(ScreenSizeSink sink)
{
    s_ScreenSizeSink = sink;
}

void SetScreenSizeFromView(int32_t width, int32_t height)
{
    // With no sink the size is dropped, not remembered, so a sink installed later hears only of
    // the next size.
    if (s_ScreenSizeSink != nullptr)
        s_ScreenSizeSink(width, height);
}
