#pragma once
// TypeTreeTransfer: the pass that describes a class's fields as a TypeTree.
//
// Each field opens a node (BeginTransfer), describes its contents and closes it (EndTransfer); a node inherits
// its parent's meta flags except AnyChildUsesAlignBytes and CompactValue, and closing a node adds its byte size
// to its father's (-1 is contagious: every array and whatever contains one has byte size -1). Arrays are an
// array node whose children are "size" (SInt32) and one element "data" described from a default value.
// Byte offsets are recorded for fields that lie inside the described object.

#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeTransfer : public TransferBase
{
public:
    /// `objectBase` and `objectSize` locate the described object; with a null base no offsets are recorded.
    TypeTreeTransfer(TypeTree& root, uint32_t options, const void* objectBase, int32_t objectSize);

    static constexpr bool IsTypeTreeTransfer() { return true; }

    void BeginTransfer(const char* name, const char* typeName, const void* address, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags);
    void EndArrayTransfer();

    void Align();
    void SetVersion(int32_t version);
    void AddMetaFlag(uint32_t metaFlags);

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }

    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template <class T> void TransferBasicData(T&) { m_Active->m_ByteSize = static_cast<int32_t>(sizeof(T)); }

    template <class Container> void TransferSTLStyleArray(Container&, uint32_t arrayMetaFlags)
    {
        int32_t count = 0;
        BeginArrayTransfer("Array", "Array", count, arrayMetaFlags);
        typename Container::value_type element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    template <class Container> void TransferSTLStyleMap(Container&)
    {
        int32_t count = 0;
        BeginArrayTransfer("Array", "Array", count, 0);
        typename AssociativeElement<Container>::Type element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    /// A reference: "m_FileID" and "m_PathID".
    void TransferReference(int32_t& instanceID);

    /// Describes a raw byte block as an array "TypelessData" of UInt8, followed by alignment.
    void TransferTypeless(uint32_t& byteCount, const char* name, uint32_t metaFlags = 0);
    /// The bytes themselves change nothing in the tree.
    void TransferTypelessData(uint32_t, void*) {}

    TypeTree* GetActiveNode() const { return m_Active; }

private:
    TypeTree& m_Root;
    TypeTree* m_Active;
    const uint8_t* m_ObjectBase;
    int32_t m_ObjectSize;
    int32_t m_NextIndex;
};
