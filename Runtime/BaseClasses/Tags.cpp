// The process-wide tables of tag and layer names.

#include "Runtime/BaseClasses/Tags.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/Log.h"

#include <map>

namespace
{
    // The reporting location of the duplicate messages is fixed: scripts and tools match on it.
    constexpr const char* kTagsSourcePath = "Runtime/BaseClasses/Tags";
    constexpr int32_t kDuplicateTagNameLine = 52;
    constexpr int32_t kDuplicateTagNumberLine = 55;
    constexpr int32_t kDuplicateLayerNameLine = 150;
    constexpr int32_t kDuplicateLayerIndexLine = 155;

    // The two tag maps are not strict mirrors, because each keeps its own first entry. After
    // RegisterTagName(6, "Hero"), with 6 already named "Player", "Hero" finds 6 while 6 still
    // reads "Player".
    struct TagTables
    {
        std::map<uint32_t, std::string> tagNames;
        std::map<std::string, uint32_t> tagNumbers;
        std::map<std::string, int32_t> layerNumbers;
        std::string layerNames[kNumLayers];
    };

    TagTables& GetTables()
    {
        // Created on first use and not deleted, so a name reference handed out earlier does not
        // dangle during static destruction at exit.
        static TagTables* s_Tables = new TagTables();
        return *s_Tables;
    }

    const std::string& EmptyString()
    {
        static const std::string s_Empty;
        return s_Empty;
    }

    void LogDuplicate(const std::string& message, int32_t line)
    {
        // The built-ins can be registered before a tag manager exists; a message logged then
        // carries instance ID 0.
        const Object* tagManager = GetGameManager(ManagerSlot::kTagManager);
        FENRA_LOG_AT(LogMode::Log, kTagsSourcePath, line, message,
                     tagManager != nullptr ? tagManager->GetInstanceID() : 0);
    }
} // namespace

const std::string& TagToString(uint32_t tag)
{
    const TagTables& tables = GetTables();
    auto found = tables.tagNames.find(tag);
    return found != tables.tagNames.end() ? found->second : EmptyString();
}

int32_t StringToTag(const std::string& name)
{
    const TagTables& tables = GetTables();
    auto found = tables.tagNumbers.find(name);
    return found != tables.tagNumbers.end() ? static_cast<int32_t>(found->second) : -1;
}

int32_t NameToLayer(const std::string& name)
{
    const TagTables& tables = GetTables();
    auto found = tables.layerNumbers.find(name);
    return found != tables.layerNumbers.end() ? found->second : -1;
}

const std::string& LayerToName(int32_t layer)
{
    if (layer < 0 || layer >= kNumLayers)
        return EmptyString();
    // The reference points into the table itself, so it shows a later change of that layer's name.
    return GetTables().layerNames[layer];
}

std::vector<std::string> TagNamesInRange(uint32_t first, uint32_t last)
{
    const TagTables& tables = GetTables();
    std::vector<std::string> names;
    // A reversed range such as first 5, last 3 yields nothing: the search lands on 5 or above and
    // fails the upper test at once.
    for (auto it = tables.tagNames.lower_bound(first); it != tables.tagNames.end() && it->first <= last; ++it)
        names.push_back(it->second);
    return names;
}

void RegisterTagName(uint32_t tag, const std::string& name)
{
    TagTables& tables = GetTables();
    // Neither insertion stops the other. A repeated empty name passes silently, since several tags
    // may be unnamed, but a repeated number is logged whatever the name.
    if (!tables.tagNumbers.emplace(name, tag).second && !name.empty())
        LogDuplicate("Default GameObject Tag: " + name + " already registered", kDuplicateTagNameLine);
    if (!tables.tagNames.emplace(tag, name).second)
        LogDuplicate("Default GameObject Tag for name: " + name + " already registered", kDuplicateTagNumberLine);
}

void RegisterLayerName(int32_t layer, const std::string& name)
{
    if (layer < 0 || layer >= kNumLayers)
        return;
    TagTables& tables = GetTables();
    // The name is entered before the slot is checked, so a name refused below can still find this
    // layer. The empty name stays with the first unnamed layer registered.
    if (!tables.layerNumbers.emplace(name, layer).second && !name.empty())
        LogDuplicate("Default GameObject BitMask: " + name + " already registered", kDuplicateLayerNameLine);
    // An empty string marks a free slot, so a layer registered without a name can still be given
    // one.
    if (!tables.layerNames[layer].empty())
        LogDuplicate("Default GameObject BitMask for name: " + name + " already registered", kDuplicateLayerIndexLine);
    else
        tables.layerNames[layer] = name;
}

void RegisterDefaultTagsAndLayers()
{
    // Emptying comes first: entries left from an earlier call would make the built-ins below log
    // as duplicates.
    TagTables& tables = GetTables();
    tables.tagNames.clear();
    tables.tagNumbers.clear();
    tables.layerNumbers.clear();
    for (std::string& name : tables.layerNames)
        name.clear();

    RegisterTagName(0, "Untagged");
    RegisterTagName(1, "Respawn");
    RegisterTagName(2, "Finish");
    RegisterTagName(3, "EditorOnly");
    RegisterTagName(5, "MainCamera");
    RegisterTagName(7, "GameController");
    RegisterTagName(6, "Player");

    RegisterLayerName(0, "Default");
    RegisterLayerName(1, "TransparentFX");
    RegisterLayerName(2, "Ignore Raycast");
    RegisterLayerName(4, "Water");
}
