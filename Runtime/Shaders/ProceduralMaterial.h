#pragma once
// ProceduralMaterial: a material whose textures a generator made from a package and a list of inputs. This engine
// has no generator, so it keeps the package reference, the inputs and the produced textures exactly as stored and
// draws like any material with the properties saved in it; the textures show their baked pixels.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SubstanceArchive.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class ProceduralTexture;

struct SubstanceValue
{
    std::array<float, 4> scalar = {};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

/// One input of the generator. Held in memory with the enumeration items before the flags and the altered
/// textures last; stored with the flags and the set before the items.
struct SubstanceInput
{
    /// Every loaded input carries this flag and none of the two below it.
    static constexpr uint32_t kLoadedFlag = 8;
    static constexpr uint32_t kTransientFlag = 4;

    std::string name;
    int32_t type = 0;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = 0;
    std::set<uint32_t> alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
        if constexpr (TransferFunction::IsReading())
            flags = (flags & ~(kTransientFlag | kLoadedFlag)) | kLoadedFlag;
    }
};

class ProceduralMaterial : public Material
{
    FENRA_OBJECT(ProceduralMaterial, Material)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// A stored m_Flags with this bit loads with kImpliedFlag set too.
    static constexpr uint32_t kImplyingFlag = 4;
    static constexpr uint32_t kImpliedFlag = 1;

    ProceduralMaterial(BaseAllocator* allocator, ObjectCreationMode mode);

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    /// Nothing to generate on the loading thread.
    void AfterLoadThreaded() override {}

    /// Scripts may ask a procedural material to stop regenerating; there is nothing to stop.
    void StopRebuilds() {}

    int32_t m_CacheSize = 0;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_MaximumSize = 9;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    std::vector<SubstanceInput> m_Inputs;
    uint32_t m_Flags = 0;
};
