/*
 * Turns the loaded scene list and version text into the forms used at run time. AfterLoad derives
 * the scene file names and the packed version number; until it runs, paths come back empty and the
 * number is 0. Name lookups work on the authored paths and file lookups on the derived names, with
 * the same index for both. Changing the levels or the version later does not update the derived
 * values until AfterLoad runs again.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
    bool IsDecimalDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // A digit of a version number; anything else still gives a value 0..9, so a malformed text never reaches
    // beyond its own four bits.
    uint32_t VersionDigit(char c)
    {
        // The remainder is negative for characters below '0': '.' gives -2 and becomes 8, while
        // 'x' gives 72 % 10 = 2.
        const int value = (static_cast<unsigned char>(c) - '0') % 10;
        return static_cast<uint32_t>(value < 0 ? value + 10 : value);
    }

    uint32_t ReleaseTypeBits(char type)
    {
        switch (type)
        {
            case 'a':
            case 'A':
                return 0x4000;
            case 'b':
            case 'B':
                return 0x6000;
            case 'd':
            case 'D':
                return 0x2000;
            case 'f':
            case 'F':
            case 'r':
            case 'R':
                return 0x8000;
            // An unknown letter leaves the release type bits at zero, unlike a missing one, which
            // the caller treats as 'r'.
            default:
                return 0;
        }
    }

    // "Assets/Scenes/Menu.scene" -> "Menu".
    std::string SceneName(const std::string& path)
    {
        return DeletePathNameExtension(GetLastPathNameComponent(path));
    }
} // namespace

FENRA_IMPLEMENT_CLASS(BuildSettings)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

BuildSettings& GetBuildSettings()
{
    // The manager must already exist, as the pointer is not checked; GetBuildSettingsPtr lets a
    // caller test it first.
    return *GetBuildSettingsPtr();
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetGameManager(ManagerSlot::kBuildSettings));
}

uint32_t GetNumericVersion(const std::string& version)
{
    if (version.empty())
        return 0;

    const size_t size = version.size();
    size_t position = 0;
    uint32_t majorTens = 0;
    uint32_t majorUnits = 0;
    // A digit in second place means a two-digit major version. The first character is not checked,
    // because VersionDigit copes with anything.
    if (size >= 2 && IsDecimalDigit(version[1]))
    {
        majorTens = VersionDigit(version[0]);
        majorUnits = VersionDigit(version[1]);
        position = 2;
    }
    else
    {
        majorUnits = VersionDigit(version[0]);
        position = 1;
    }

    uint32_t minor = 0;
    uint32_t patch = 0;
    // Minor and patch take one character each, and a part that is absent stays 0, so "3.4" reads
    // as 3.4.0.
    if (position < size && version[position] == '.')
    {
        ++position;
        if (position < size)
            minor = VersionDigit(version[position++]);
        if (position < size && version[position] == '.')
        {
            ++position;
            if (position < size)
                patch = VersionDigit(version[position++]);
        }
    }

    // Text that ends here counts as a release, so "1.6.0" packs to 0x1608000.
    const char type = position < size ? version[position++] : 'r';
    uint32_t build = 0;
    // Stopping after three digits keeps the build number within its twelve bits: "f12345" yields
    // 123.
    for (int digits = 0; digits < 3 && position < size && IsDecimalDigit(version[position]); ++digits)
        build = build * 10 + VersionDigit(version[position++]);

    // For "12.3.1b123" the parts are 0x10000000, 0x2000000, 0x300000, 0x10000, 0x6000 and 0x123,
    // together 0x12316123.
    return (majorTens << 28) | (majorUnits << 24) | (minor << 20) | (patch << 16) | ReleaseTypeBits(type) |
           ((build / 100) << 8) | ((build / 10 % 10) << 4) | (build % 10);
}

void BuildSettings::AfterLoad(AfterLoadMode mode)
{
    m_SceneFiles = m_Levels;
    if (m_Levels.empty())
    {
        m_SceneFiles.push_back("mainData");
        // The empty entry keeps both lists the same size, so the level count is 1 and matches the
        // one scene file.
        m_Levels.push_back(std::string());
    }
    else
    {
        m_SceneFiles[0] = "mainData";
        for (size_t i = 1; i < m_SceneFiles.size(); ++i)
            m_SceneFiles[i] = FormatString("level%d", static_cast<int>(i - 1));
    }
    // The global qualifier is needed because the member function of the same name hides the free
    // one.
    m_NumericVersion = ::GetNumericVersion(m_Version);
}

std::string BuildSettings::GetLevelPath(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_SceneFiles.size())
        return std::string();
    return m_SceneFiles[static_cast<size_t>(index)];
}

int32_t BuildSettings::GetLevelIndexByName(const std::string& name) const
{
    for (size_t i = 0; i < m_Levels.size(); ++i)
    {
        // Just the stored path is stripped, not the name passed in, so "Game.scene" does not find
        // a scene saved under that file name.
        if (EqualsIgnoringCase(SceneName(m_Levels[i]), name))
            return static_cast<int32_t>(i);
    }
    return -1;
}

std::string BuildSettings::GetLevelName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Levels.size())
        return std::string();
    return SceneName(m_Levels[static_cast<size_t>(index)]);
}
