#pragma once
// Implementing an object's transfer entries over its one field description.
//
// A class with serialized fields writes its Transfer member template (base-class fields first, through
// Super::Transfer) and adds, in the class:
//
//     class Light : public Behaviour
//     {
//         FENRA_OBJECT(Light, Behaviour)
//         FENRA_DECLARE_OBJECT_SERIALIZE()
//     public:
//         template <class TransferFunction> void Transfer(TransferFunction& transfer);
//         ...
//
// and in its .cpp, once: FENRA_IMPLEMENT_OBJECT_SERIALIZE(Light). That overrides the entries of Object for the
// type tree, write, read and remap passes with the same description. The type tree's root is one node "Base"
// typed with the object's registered class name; the base classes' fields lie inline in it. No class implements
// the byte-swapped read entry. A class without fields of its own declares nothing and inherits its base's entries.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassTable.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

namespace SerializeObjectDetail
{
    /// The type tree of an object: "Base", typed with the registered name of the object's own class (which may
    /// derive from the class that describes the fields without adding any).
    template <class T> void TransferTypeTree(T& object, TypeTreeTransfer& transfer)
    {
        transfer.BeginTransfer("Base", ClassTable::NameOf(object.GetDynamicClassID()).data(), &object, 0);
        object.Transfer(transfer);
        transfer.EndTransfer();
    }
} // namespace SerializeObjectDetail

#define FENRA_DECLARE_OBJECT_SERIALIZE()                                                                               \
public:                                                                                                                \
    void TransferTypeTree(::TypeTreeTransfer& transfer) override;                                                      \
    void TransferWrite(::BinaryWriteTransfer& transfer) override;                                                      \
    void TransferRead(::BinaryReadTransfer& transfer) override;                                                        \
    void TransferRemap(::ReferenceRemapTransfer& transfer) override;                                                   \
                                                                                                                       \
private:

#define FENRA_IMPLEMENT_OBJECT_SERIALIZE(ClassName)                                                                    \
    void ClassName::TransferTypeTree(::TypeTreeTransfer& transfer)                                                     \
    {                                                                                                                  \
        ::SerializeObjectDetail::TransferTypeTree(*this, transfer);                                                    \
    }                                                                                                                  \
    void ClassName::TransferWrite(::BinaryWriteTransfer& transfer)                                                     \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferRead(::BinaryReadTransfer& transfer)                                                       \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferRemap(::ReferenceRemapTransfer& transfer)                                                  \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }
