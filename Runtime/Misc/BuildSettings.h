#pragma once
// The build's scene list and version. Scene 0 is read from "mainData", scene i from "level<i-1>".

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <string>
#include <vector>

class BuildSettings : public GlobalGameManager
{
    FENRA_OBJECT(BuildSettings, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

    /// Builds the scene file list from "levels" and the numeric version from "m_Version".
    void AfterLoad(AfterLoadMode mode) override;

    /// The file of scene i, or empty out of range.
    std::string GetLevelPath(int32_t index) const;
    /// The first scene whose file name (no folder, no extension) equals the name ignoring case, or -1.
    int32_t GetLevelIndexByName(const std::string& name) const;
    /// The file name of scene i without folder and extension, or empty out of range.
    std::string GetLevelName(int32_t index) const;
    int32_t GetLevelCount() const { return static_cast<int32_t>(m_Levels.size()); }
    uint32_t GetNumericVersion() const { return m_NumericVersion; }
    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    void SetEnableDynamicBatching(bool enable) { m_EnableDynamicBatching = enable; }
    bool IsDebugBuild() const { return m_IsDebugBuild; }
    const std::string& GetVersion() const { return m_Version; }

    /// The authored scene paths, in build order.
    std::vector<std::string>& GetLevels() { return m_Levels; }
    void SetVersion(const std::string& version) { m_Version = version; }
    void SetIsDebugBuild(bool isDebugBuild) { m_IsDebugBuild = isDebugBuild; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Levels, "levels", 0);
        transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching", 0);
        transfer.Transfer(m_IsDebugBuild, "isDebugBuild", 0);
        transfer.Align();
        transfer.Transfer(m_Version, "m_Version", 0);
    }

private:
    std::vector<std::string> m_Levels;
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    std::string m_Version = "1.6.0";

    std::vector<std::string> m_SceneFiles;
    uint32_t m_NumericVersion = 0;
};

/// The manager in slot 11.
BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

/// "3.4.0f5" -> 0x3408005: one hexadecimal digit per decimal digit of major (one or two), minor, patch, the
/// release type (a 0x4000, b 0x6000, d 0x2000, f and r 0x8000) and up to three digits of the build number.
uint32_t GetNumericVersion(const std::string& version);
