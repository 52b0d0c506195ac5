#pragma once
// What every transfer pass answers the same way unless it says otherwise. Each pass shadows the queries it
// answers differently; the calls are resolved at compile time, since a class's Transfer template is
// instantiated once per pass.

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>

class TransferBase
{
public:
    explicit TransferBase(uint32_t flags = 0) : m_Flags(flags) {}

    uint32_t GetFlags() const { return m_Flags; }
    /// References are stored as (file ID, path ID) of a file, not as instance IDs.
    bool UsesFileReferences() const { return (m_Flags & TransferFlag::FileReferences) != 0; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsTypeTreeTransfer() { return false; }

    /// Versions are recorded in type trees only.
    void SetVersion(int32_t) {}
    /// Flags the node being described; only type trees record it.
    void AddMetaFlag(uint32_t) {}
    /// Only the byte passes move.
    void Align() {}

protected:
    uint32_t m_Flags;
};
