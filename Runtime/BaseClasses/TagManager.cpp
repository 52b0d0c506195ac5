/*
 * Converts between the process-wide tag and layer tables and the plain strings that Transfer reads
 * or writes.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/Utilities/StringFormat.h"

FENRA_IMPLEMENT_CLASS(TagManager)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(TagManager)

std::string TagManager::LayerFieldName(int32_t layer)
{
    return FormatString(layer < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", layer);
}

std::vector<std::string> TagManager::CollectTagsForWriting()
{
    std::vector<std::string> tags = TagNamesInRange(kFirstUserTag, kLastUserTag);
    // Testing for an empty list first keeps back() valid; a list already ending in an empty entry
    // gets no second one.
    if (tags.empty() || !tags.back().empty())
        tags.emplace_back();
    return tags;
}

void TagManager::ApplyReadTables(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers])
{
    RegisterDefaultTagsAndLayers();
    // Position alone gives the number: tags[2] becomes kFirstUserTag + 2, so order must survive
    // serialization.
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTagName(kFirstUserTag + static_cast<uint32_t>(i), tags[i]);
    for (int32_t layer = kFirstUserLayer; layer < kNumLayers; ++layer)
        RegisterLayerName(layer, layers[layer]);
}
