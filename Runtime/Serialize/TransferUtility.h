#pragma once
// Moving the fields of one value through memory: the byte passes over a MemoryCacher.
//
// `transferFields` is any callable that runs the pass it is given over the fields, for example
//     [&](auto& transfer) { value.Transfer(transfer); }
// so the same helpers serve plain structures and objects (whose entries are per pass).

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <set>
#include <utility>
#include <vector>

class Object;

namespace TransferUtilityDetail
{
    void ReportWriteError();
    void ReportReadError();
} // namespace TransferUtilityDetail

/// Replaces `data` with the bytes the write pass produces. Logs "Error while writing serialized data." when
/// the bytes written and the vector disagree.
template <class TransferFields>
bool WriteToMemory(std::vector<uint8_t>& data, uint32_t flags, TransferFields&& transferFields)
{
    data.clear();
    MemoryCacher cache(data, 0);
    BinaryWriteTransfer transfer(flags);
    transfer.GetCache().InitWrite(cache);
    transferFields(transfer);
    const uint64_t written = transfer.GetCache().GetPosition();
    const bool complete = transfer.GetCache().CompleteWriting();
    if (!complete || written != data.size())
    {
        TransferUtilityDetail::ReportWriteError();
        return false;
    }
    return true;
}

/// Reads the fields back from `data`. Logs "Error while reading serialized data." when the read ends beyond the
/// data; answers whether the read consumed exactly the data without corruption.
template <class TransferFields>
bool ReadFromMemory(const std::vector<uint8_t>& data, uint32_t flags, TransferFields&& transferFields)
{
    // The cache only reads; it takes a mutable vector because the same class also writes.
    MemoryCacher cache(const_cast<std::vector<uint8_t>&>(data), data.size());
    BinaryReadTransfer transfer(flags);
    transfer.GetCache().InitRead(cache, 0, data.size());
    transferFields(transfer);
    const bool failed = transfer.GetCache().HasFailed();
    const uint64_t end = transfer.GetCache().End();
    if (end > data.size())
        TransferUtilityDetail::ReportReadError();
    return !failed && end == data.size();
}

/// The type tree of a value described by `transferFields`: a root node "Base" typed `typeName` holding the
/// fields. The value's address and size locate the byte offsets.
template <class T, class TransferFields>
void GenerateTypeTreeOf(T& value, const char* typeName, TypeTree& tree, uint32_t options,
                        TransferFields&& transferFields)
{
    tree.Clear();
    TypeTreeTransfer transfer(tree, options, &value, static_cast<int32_t>(sizeof(T)));
    transfer.BeginTransfer("Base", typeName, &value, 0);
    transferFields(transfer);
    transfer.EndTransfer();
}

// [SECTION] Objects, through their transfer entries

/// Resets `tree` and describes the object's class into it, with byte offsets into the object.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options);
/// Replaces `data` with the object's fields as the write pass produces them.
bool WriteObjectToMemory(Object& object, std::vector<uint8_t>& data, uint32_t flags);
/// Reads the object's fields back from `data`.
bool ReadObjectFromMemory(Object& object, const std::vector<uint8_t>& data, uint32_t flags);
/// Gives `target` the serialized values of `source` (references keep pointing at the same objects), then clears
/// what must not be copied (ClearAfterCopy) and runs its AfterLoad as a copy.
void CopySerialized(Object& source, Object& target);
/// Points the object's references through a table of (old, new) instance IDs sorted by old ID; see
/// RemapFunctorVectorMap for the options.
void RemapObjectReferences(Object& object, const std::vector<std::pair<int32_t, int32_t>>& table, uint32_t options);
/// Adds the object's instance ID and those of everything it reaches through strong references to `ids`.
void CollectStrongReferences(Object& object, std::set<int32_t>& ids);
