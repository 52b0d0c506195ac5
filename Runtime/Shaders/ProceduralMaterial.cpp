/*
 * Registers ProceduralMaterial and defines the one Transfer that both reading and writing run
 * through, so the order of its calls is the stored field order, with the base class's fields
 * first.
 */
#include "Runtime/Shaders/ProceduralMaterial.h"

#include "Runtime/Shaders/ProceduralTexture.h"

FENRA_IMPLEMENT_CLASS(ProceduralMaterial)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)

ProceduralMaterial::ProceduralMaterial(BaseAllocator* allocator, ObjectCreationMode mode) : Material(allocator, mode) {}

template <class TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_MaximumSize, "m_MaximumSize");
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_Flags, "m_Flags");
    transfer.Transfer(m_CacheSize, "m_CacheSize");
    if constexpr (TransferFunction::IsReading())
    {
        // Runs after m_Flags is read: 4 loads as 5, 1 stays 1.
        if ((m_Flags & kImplyingFlag) != 0)
            m_Flags |= kImpliedFlag;
    }
}
