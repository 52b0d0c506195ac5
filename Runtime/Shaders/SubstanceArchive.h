#pragma once
// SubstanceArchive: the package a procedural material was generated from. This engine has no generator; the
// package is kept byte for byte so that files holding it load and save unchanged.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <vector>

class SubstanceArchive : public NamedObject
{
    FENRA_OBJECT(SubstanceArchive, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    SubstanceArchive(BaseAllocator* allocator, ObjectCreationMode mode);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_PackageData, "m_PackageData");
        transfer.Align();
    }

    const std::vector<uint8_t>& GetPackageData() const { return m_PackageData; }
    void SetPackageData(std::vector<uint8_t> data) { m_PackageData = std::move(data); }

private:
    std::vector<uint8_t> m_PackageData;
};
