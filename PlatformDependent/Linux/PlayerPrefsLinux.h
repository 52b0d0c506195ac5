#pragma once
// Where the Linux player keeps its preferences file: by default under the application folder name
// (SetApplicationFolderName, set by the player at start-up) in the config folder. The file is read on first use.

#include <string>

namespace PlayerPrefsLinux
{
    /// Uses this exact file. Pending changes are saved to the previous file first; the new file is read on next use.
    void SetFilePath(const std::string& path);
    const std::string& GetFilePath();
    /// For tests: while set, every write is refused (the setters answer false and change nothing), as a store
    /// with a size limit would refuse a value.
    void SetRefusesWrites(bool refuses);
} // namespace PlayerPrefsLinux
