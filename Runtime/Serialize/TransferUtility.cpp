/*
 * Drives an object's own transfer entries through the separate passes: describing its type,
 * writing, reading and remapping. Copying is a write followed by a read through one temporary byte
 * vector. Collecting strong references hands IDCollectorFunctor a callback that turns an instance
 * ID back into an object and runs that object's remap pass.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/RemapFunctors.h"
#include "Runtime/Utilities/Log.h"

namespace TransferUtilityDetail
{
    void ReportWriteError()
    {
        FENRA_LOG_AT(LogMode::Error, "Runtime/Serialize/TransferUtility", 188, "Error while writing serialized data.",
                     0);
    }

    void ReportReadError()
    {
        FENRA_LOG_AT(LogMode::Error, "Runtime/Serialize/TransferUtility", 216, "Error while reading serialized data.",
                     0);
    }
} // namespace TransferUtilityDetail

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    tree.Clear();
    // Without a record the size is 0, so no address passes the range check in BeginTransfer and
    // the nodes keep byte offset -1.
    const RTTI* record = Object::ClassIDToRTTI(object.GetDynamicClassID());
    const int32_t size = record != nullptr ? static_cast<int32_t>(record->size) : 0;
    TypeTreeTransfer transfer(tree, options, &object, size);
    object.TransferTypeTree(transfer);
    // A finished pass also leaves no active node, so the empty name is what shows that no root was
    // opened: BeginTransfer is what names it.
    if (transfer.GetActiveNode() == nullptr && tree.m_Name.empty())
    {
        // A class without fields describes nothing; its tree is still the root of its class, holding no bytes.
        transfer.BeginTransfer("Base", Object::ClassIDToString(object.GetDynamicClassID()).c_str(), &object, 0);
        transfer.EndTransfer();
    }
}

bool WriteObjectToMemory(Object& object, std::vector<uint8_t>& data, uint32_t flags)
{
    return WriteToMemory(data, flags, [&](BinaryWriteTransfer& transfer) { object.TransferWrite(transfer); });
}

bool ReadObjectFromMemory(Object& object, const std::vector<uint8_t>& data, uint32_t flags)
{
    return ReadFromMemory(data, flags, [&](BinaryReadTransfer& transfer) { object.TransferRead(transfer); });
}

void CopySerialized(Object& source, Object& target)
{
    std::vector<uint8_t> data;
    WriteObjectToMemory(source, data, 0);
    ReadObjectFromMemory(target, data, 0);
    target.ClearAfterCopy();
    target.AfterLoad(AfterLoadMode::CreatedOrCopied);
}

void RemapObjectReferences(Object& object, const std::vector<std::pair<int32_t, int32_t>>& table, uint32_t options)
{
    RemapFunctorVectorMap functor(table, options);
    // The transfer is given the functor's address, so the functor must stay alive until
    // TransferRemap returns.
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    object.TransferRemap(transfer);
}

namespace
{
    bool VisitObjectByInstanceID(int32_t instanceID, ReferenceRemapTransfer& transfer)
    {
        Object* object = PPtrDetail::ResolveInstanceID(instanceID);
        if (object == nullptr)
            return false;
        object->TransferRemap(transfer);
        return true;
    }
} // namespace

void CollectStrongReferences(Object& object, std::set<int32_t>& ids)
{
    IDCollectorFunctor functor(ids, &VisitObjectByInstanceID);
    // Passing the object's own ID as a strong reference starts the walk at the object itself. The
    // set is not cleared first.
    functor.GenerateInstanceID(object.GetInstanceID(), TransferMetaFlag::StrongReference);
}
