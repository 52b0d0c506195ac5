#pragma once
// Device and system information: the platform queries that scripts and a few engine parts ask.
//
// Everything here runs on the main thread. The language number, the device generation and the device strings are
// read once and kept for the process (a string is read again while it is empty); the folders are worked out on
// every call. The platform layer answers the raw queries (Runtime/Misc/PlatformSystemInfo.h).

#include "Runtime/Threads/ProcessorCount.h"

#include <cstdint>
#include <string>
#include <string_view>

/// Language numbers as scripts see them; codes that are not listed give Unknown.
constexpr int32_t kSystemLanguageUnknown = 40;
int32_t GetSystemLanguage();
/// The number of a two-letter language code, compared without regard to ASCII case.
int32_t SystemLanguageFromCode(std::string_view code);

/// The application's own folders for saved data and for caches; empty when the platform has none. Neither is
/// created here.
std::string GetDocumentsFolder();
std::string GetCachesFolder();
/// The name of the application's folders (default "fenra"). Set by the player before anything asks for a folder;
/// a name that is empty, "." or "..", or holds "/", is refused with an error and the old name kept.
void SetApplicationFolderName(std::string_view name);
const std::string& GetApplicationFolderName();

enum class NetworkReachability : int32_t
{
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};
NetworkReachability GetInternetReachability();

/// True lets the screen dim and lock when idle (the default); false keeps it lit. The window layer applies the
/// setting through the handler it installs; until then only the state is kept.
void SetScreenCanDarken(bool canDarken);
bool GetScreenCanDarken();
using ScreenCanDarkenHandler = void (*)(bool canDarken);
void SetScreenCanDarkenHandler(ScreenCanDarkenHandler handler);

/// The device generation number of the hardware model string; 0 for any model not in the table.
int32_t GetDeviceGeneration();
int32_t DeviceGenerationFromMachine(std::string_view machine);

/// Identifies this device to this application; never the system's own machine identifier.
std::string GetDeviceUniqueIdentifier();
std::string GetSystemVersion();
std::string GetSystemName();
std::string GetDeviceModel();
std::string GetDeviceName();
/// "<system name> <system version>".
std::string GetOperatingSystem();
std::string GetProcessorType();
/// Megabytes of main memory.
int32_t GetSystemMemorySize();

/// The process-wide copy buffer, empty at start. The system clipboard is not used.
std::string GetCopyBuffer();
void SetCopyBuffer(std::string_view text);

/// Hands an address with a scheme ("https://...", "mailto:...") to the desktop to open; it leaves the application.
/// Anything else is refused with a warning.
void OpenURL(const std::string& address);
/// What OpenURL accepts: scheme ":" rest (a scheme is a letter, then letters, digits, "+", "-" or "."), with no
/// control characters anywhere.
bool IsOpenableURL(std::string_view address);

/// The application shell's views, opaque here. The shell registers its main view with the function that finds
/// the view it renders into.
struct PlatformView;
using RenderingViewFinder = PlatformView* (*)(PlatformView* mainView);
void SetMainView(PlatformView* view, RenderingViewFinder finder);
/// The view rendered into; null while no main view is registered or the main view has none.
PlatformView* FindRenderingView();

/// Passes a view's drawable size to the screen manager, through the sink that the screen manager installs.
using ScreenSizeSink = void (*)(int32_t width, int32_t height);
void SetScreenSizeSink(ScreenSizeSink sink);
void SetScreenSizeFromView(int32_t width, int32_t height);
