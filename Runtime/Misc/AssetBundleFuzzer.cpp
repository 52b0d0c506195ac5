// The index object of an asset bundle, as a downloaded or damaged file holds it: any counts, keys, preload ranges
// and references. Reading must neither crash nor allocate beyond what the bytes can hold, and the lookups and
// preload reads must stay inside the tables.
//
// Input: the stored fields of one AssetBundle object.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = []
    {
        ObjectTest::StartClassRegistry();
        return true;
    }();
    (void)s_Started;

    Object* object = Object::CreateByClassID(AssetBundle::kClassID);
    AssetBundle& bundle = *static_cast<AssetBundle*>(object);
    const std::vector<uint8_t> bytes(data, data + size);
    ReadObjectFromMemory(bundle, bytes, 0);

    size_t entries = 0;
    for (const auto& [key, info] : bundle.GetContainer())
    {
        bundle.LoadPreloadRange(info);
        if (!bundle.Contains(key) && key == ToLower(key))
            __builtin_trap();
        ++entries;
    }
    if (entries != bundle.GetContainer().size())
        __builtin_trap();
    bundle.LoadPreloadRange(bundle.GetMainAssetInfo());
    std::vector<Object*> assets;
    bundle.LoadAllAssetsOfType(Object::kClassID, assets);
    bundle.LoadAssetByName(bundle.GetName(), Object::kClassID);

    DestroyObjectImmediate(object);
    return 0;
}
