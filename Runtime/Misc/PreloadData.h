#pragma once
// PreloadData: object 1 of every shared-assets file, listing the assets a level needs read before the rest.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <vector>

class PreloadData : public NamedObject
{
    FENRA_OBJECT(PreloadData, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    PreloadData(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets", 0);
    }

    std::vector<PPtr<Object>> m_Assets;
};
