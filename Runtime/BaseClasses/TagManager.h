#pragma once
// The manager whose serialized fields are the project's tags and layer names (manager slot 2). It keeps no data
// of its own: reading replaces the process-wide tables of Tags.h, writing describes them.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <string>
#include <vector>

class TagManager : public GlobalGameManager
{
    FENRA_OBJECT(TagManager, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    TagManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

    static constexpr uint32_t kTagsMetaFlags = 0x800;
    static constexpr uint32_t kBuiltinLayerMetaFlags = 0x810;
    static constexpr uint32_t kUserLayerMetaFlags = 0x800;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        std::vector<std::string> tags = CollectTagsForWriting();
        transfer.Transfer(tags, "tags", kTagsMetaFlags);
        std::string layers[kNumLayers];
        for (int32_t i = 0; i < kNumLayers; ++i)
        {
            layers[i] = LayerToName(i);
            const std::string fieldName = LayerFieldName(i);
            transfer.Transfer(layers[i], fieldName.c_str(),
                              i < kFirstUserLayer ? kBuiltinLayerMetaFlags : kUserLayerMetaFlags);
        }
        if (transfer.IsReading())
            ApplyReadTables(tags, layers);
    }

    /// "Builtin Layer %d" below the first user layer, "User Layer %d" from it; the number is the layer index.
    static std::string LayerFieldName(int32_t layer);
    /// The names of tags 20000..30000 in order, always ending with one empty entry.
    static std::vector<std::string> CollectTagsForWriting();
    /// Starts the tables over and enters the read tags and user layers; built-in layer names stay.
    static void ApplyReadTables(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers]);
};
