/*
 * Answers lookups in a bundle's index and reads the objects they lead to. A name becomes a range
 * of equal keys, each entry's asset is resolved through its PPtr and tested with a predicate, and
 * a match has its slice of the preload table read as well. The overloads that take a class ID wrap
 * it in such a predicate and share the code of the others.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/WebStream/FenraWebStream.h"

#include <algorithm>

FENRA_IMPLEMENT_CLASS(AssetBundle)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

namespace
{
    ResourceMatch OfClass(int32_t classID)
    {
        return [classID](Object& object) { return Object::IsKindOf(&object, classID); };
    }
} // namespace

AssetBundle::AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
    SetHideFlags(kDefaultHideFlags);
}

AssetBundle::~AssetBundle()
{
    SetStreamedBundle(nullptr);
}

void AssetBundle::SetStreamedBundle(FenraWebStream* stream)
{
    // The new stream is retained before the old one is released, so setting the stream already
    // held cannot drop its last reference.
    if (stream != nullptr)
        stream->Retain();
    if (m_StreamedBundle != nullptr)
        m_StreamedBundle->Release();
    m_StreamedBundle = stream;
}

AssetBundle::Range AssetBundle::GetPathRange(const std::string& name) const
{
    return m_Container.equal_range(ToLower(name));
}

bool AssetBundle::Contains(const std::string& name) const
{
    const Range range = GetPathRange(name);
    return range.first != range.second;
}

std::pair<size_t, size_t> AssetBundle::GetPreloadBounds(const AssetInfo& info) const
{
    // Indices come from the file: only the part of the range that lies inside the table counts.
    if (info.preloadSize <= 0)
        return {0, 0};
    // The sum is taken in 64 bits because index plus size can overflow int32_t. With a table of 2
    // entries, index -1 and size 2 give [0, 1), index 1 and size 5 give [1, 2), and index 5 and
    // size 1 give the empty (0, 0).
    const int64_t first = std::max<int64_t>(info.preloadIndex, 0);
    const int64_t end =
        std::min<int64_t>(int64_t(info.preloadIndex) + info.preloadSize, int64_t(m_PreloadTable.size()));
    return first < end ? std::pair<size_t, size_t>(size_t(first), size_t(end)) : std::pair<size_t, size_t>(0, 0);
}

void AssetBundle::LoadPreloadRange(const AssetInfo& info)
{
    const auto [first, end] = GetPreloadBounds(info);
    // The pointers are dropped: Get is called for its effect of reading the object.
    for (size_t index = first; index < end; ++index)
        m_PreloadTable[index].Get();
}

Object* AssetBundle::LoadAssetByName(const std::string& name, int32_t classID)
{
    return LoadAssetByName(name, OfClass(classID));
}

Object* AssetBundle::LoadAssetByName(const std::string& name, const ResourceMatch& matches)
{
    const Range range = GetPathRange(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Object* object = it->second.asset.Get();
        if (object == nullptr)
            continue;
        Object* result = matches(*object) ? object : FindMatchingComponent(*object, matches);
        // An entry of another kind does not end the search, as a later one with the same key may
        // match.
        if (result == nullptr)
            continue;
        LoadPreloadRange(it->second);
        return result;
    }
    return nullptr;
}

void AssetBundle::LoadAllAssetsOfType(int32_t classID, std::vector<Object*>& output)
{
    LoadAllAssetsOfType(OfClass(classID), output);
}

void AssetBundle::LoadAllAssetsOfType(const ResourceMatch& matches, std::vector<Object*>& output)
{
    for (const auto& [key, info] : m_Container)
    {
        Object* object = info.asset.Get();
        if (object == nullptr)
            continue;
        if (matches(*object))
        {
            LoadPreloadRange(info);
            output.push_back(object);
        }
        if (Object* component = FindMatchingComponent(*object, matches))
        {
            LoadPreloadRange(info);
            output.push_back(component);
        }
    }
}

AssetBundle* CastToAssetBundle(Object* object)
{
    return ObjectCast<AssetBundle>(object);
}
