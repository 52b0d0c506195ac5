/*
 * Turns property names into 32-bit indices and back through one process-wide registry. IndexOf
 * asks the map first, then the device's built-in tables, and hands out the next ordinary number
 * only when both fail; GetName goes the other way, choosing a table or the ordinary list by the
 * index's kind. The registry starts with the first non-null name and ends with the cleanup, and
 * one mutex guards its pointer and contents.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace
{
    constexpr const char* kNoName = "<noninit>";

    struct PropertyNameRegistry
    {
        // Byte-wise order; the keys are the registry's own copies and never move while the map lives.
        std::map<std::string, int32_t, std::less<>> indices;
        // The ordinary names by index, so GetName needs no walk of the map.
        std::vector<const char*> ordinaryNames;
    };

    std::mutex s_RegistryMutex;
    PropertyNameRegistry* s_Registry = nullptr;

    const char* OrNoName(const char* name)
    {
        return name != nullptr ? name : kNoName;
    }
} // namespace

int32_t FastPropertyName::IndexOf(const char* name)
{
    if (name == nullptr)
        return ShaderPropertyIndex::kNone;

    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    if (s_Registry == nullptr)
        s_Registry = new PropertyNameRegistry();
    PropertyNameRegistry& registry = *s_Registry;

    const std::string_view key(name);
    auto found = registry.indices.find(key);
    if (found != registry.indices.end())
        return found->second;

    // A built-in name takes its tagged index and uses up no number. For other names the list's
    // size is the next number: after two ordinary names the third gets 2. The push_back below must
    // stay under the same lock, or two names could get one number.
    int32_t index = GetBuiltinShaderPropertyIndex(name);
    if (index == ShaderPropertyIndex::kNone)
        index = static_cast<int32_t>(registry.ordinaryNames.size());
    // The list stores the address of the map's key, because the caller's string may be gone after
    // this call.
    auto inserted = registry.indices.emplace(std::string(key), index).first;
    if (ShaderPropertyIndex::KindOf(index) == 0)
        registry.ordinaryNames.push_back(inserted->first.c_str());
    return index;
}

void FastPropertyName::Init(const char* name)
{
    index = IndexOf(name);
}

const char* FastPropertyName::GetName(int32_t index)
{
    // -1 has the kind bits of a built-in texture, so it must be ruled out before the switch.
    if (index == ShaderPropertyIndex::kNone)
        return kNoName;
    const int position = ShaderPropertyIndex::IndexOf(index);
    switch (ShaderPropertyIndex::KindOf(index))
    {
        case ShaderPropertyIndex::kBuiltinVector:
            return OrNoName(position < static_cast<int>(BuiltinVector::Count) ? GetBuiltinVectorName(position)
                                                                              : nullptr);
        case ShaderPropertyIndex::kBuiltinMatrix:
            return OrNoName(position < static_cast<int>(BuiltinMatrix::Count) ? GetBuiltinMatrixName(position)
                                                                              : nullptr);
        case ShaderPropertyIndex::kBuiltinTexture:
            return OrNoName(GetBuiltinTextureName(position));
        default:
            break;
    }

    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    if (s_Registry == nullptr || position >= static_cast<int>(s_Registry->ordinaryNames.size()))
        return kNoName;
    return s_Registry->ordinaryNames[position];
}

int GetRegisteredPropertyNameCount()
{
    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    return s_Registry != nullptr ? static_cast<int>(s_Registry->indices.size()) : 0;
}

void CleanupPropertyNameRegistry()
{
    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    delete s_Registry;
    s_Registry = nullptr;
}
