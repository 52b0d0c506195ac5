#pragma once
// Where the Linux player keeps its preferences file. The shell names the application once at start-up; until it
// does, the store lives under the application name "Fenra". The file is read on first use.

#include <string>

namespace PlayerPrefsLinux
{
    /// Uses GetPlayerPrefsPathForApplication(name). Pending changes are saved to the previous file first.
    void SetApplicationName(const std::string& name);
    /// Uses this exact file. Pending changes are saved to the previous file first; the new file is read on next use.
    void SetFilePath(const std::string& path);
    const std::string& GetFilePath();
}
