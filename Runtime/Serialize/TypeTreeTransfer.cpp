/*
 * Builds the tree with a cursor, m_Active: BeginTransfer moves it down to a new node and
 * EndTransfer moves it back to the father. Names, numbers and inherited flags are settled on
 * opening; byte sizes and the alignment mark are passed up on closing. Begin and end calls must
 * therefore be paired.
 */
#include "Runtime/Serialize/TypeTreeTransfer.h"

namespace
{
    // Flags that describe a node itself and are never handed down to its fields.
    constexpr uint32_t kNotInherited = TransferMetaFlag::AnyChildUsesAlignBytes | TransferMetaFlag::CompactValue;
} // namespace

// The root is not cleared here, so callers clear the tree first; otherwise new children would be
// appended to old ones.
TypeTreeTransfer::TypeTreeTransfer(TypeTree& root, uint32_t options, const void* objectBase, int32_t objectSize)
    : TransferBase(options), m_Root(root), m_Active(nullptr), m_ObjectBase(static_cast<const uint8_t*>(objectBase)),
      m_ObjectSize(objectSize), m_NextIndex(0)
{
}

void TypeTreeTransfer::BeginTransfer(const char* name, const char* typeName, const void* address, uint32_t metaFlags)
{
    TypeTree* node;
    if (m_Active == nullptr)
    {
        node = &m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    else
    {
        node = &m_Active->AddChild();
        // The mask also covers the flags passed in, so AnyChildUsesAlignBytes and CompactValue can
        // only be set on a node that is already open.
        node->m_MetaFlag = (metaFlags | m_Active->m_MetaFlag) & ~kNotInherited;
    }
    node->m_Name = name;
    node->m_Type = typeName;
    // Starts at 0 instead of the default -1 so that closing children can add to it; a leaf sets
    // its own size.
    node->m_ByteSize = 0;

    if ((node->m_MetaFlag & TransferMetaFlag::NotIndexed) != 0 && (m_Flags & TypeTreeOption::SkipNotIndexed) != 0)
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;

    m_Active = node;

    node->m_ByteOffset = -1;
    node->m_DirectPtr = nullptr;
    if (address == nullptr)
        return;
    // Without an object base there is nothing to measure from, so the address is kept and the
    // offset stays -1.
    if (m_ObjectBase == nullptr)
    {
        node->m_DirectPtr = const_cast<void*>(address);
        return;
    }
    const std::ptrdiff_t offset = static_cast<const uint8_t*>(address) - m_ObjectBase;
    if (offset >= 0 && offset < m_ObjectSize)
    {
        node->m_ByteOffset = static_cast<int32_t>(offset);
        node->m_DirectPtr = const_cast<void*>(address);
    }
}

void TypeTreeTransfer::EndTransfer()
{
    if (m_Active == nullptr)
        return;
    TypeTree* child = m_Active;
    TypeTree* father = child->m_Father;
    m_Active = father;
    if (father == nullptr)
        return;
    // Sizes of 4, 1, 1 and 2 add up to 8, but a single -1 makes the father -1 for good.
    if (father->m_ByteSize == -1 || child->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += child->m_ByteSize;
    if ((child->m_MetaFlag & TransferMetaFlag::AnyChildUsesAlignBytes) != 0)
        father->m_MetaFlag |= TransferMetaFlag::AnyChildUsesAlignBytes;
}

// Leaves the array node open, so the caller can describe "data" inside it before calling
// EndArrayTransfer.
void TypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Active->m_IsArray = 1;
    BeginTransfer("size", "SInt32", &count, 0);
    m_Active->m_ByteSize = 4;
    EndTransfer();
}

void TypeTreeTransfer::EndArrayTransfer()
{
    // Replaces the sum of "size" and one element, for example 4 + 4 for floats, before EndTransfer
    // passes it to the father.
    if (m_Active != nullptr)
        m_Active->m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeTransfer::Align()
{
    if (m_Active == nullptr || m_Active->m_Children.empty())
        return;
    m_Active->m_Children.back().m_MetaFlag |= TransferMetaFlag::AlignBytes;
    m_Active->m_MetaFlag |= TransferMetaFlag::AnyChildUsesAlignBytes;
}

void TypeTreeTransfer::SetVersion(int32_t version)
{
    if (m_Active != nullptr)
        m_Active->m_Version = version;
}

void TypeTreeTransfer::AddMetaFlag(uint32_t metaFlags)
{
    if (m_Active != nullptr)
        m_Active->m_MetaFlag |= metaFlags;
}

// The instance ID is not used: a reference always has the same two fields of 4 bytes each.
void TypeTreeTransfer::TransferReference(int32_t&)
{
    int32_t fileID = 0;
    int32_t pathID = 0;
    Transfer(fileID, "m_FileID", TransferMetaFlag::Hidden);
    Transfer(pathID, "m_PathID", TransferMetaFlag::Hidden);
}

void TypeTreeTransfer::TransferTypeless(uint32_t& byteCount, const char* name, uint32_t metaFlags)
{
    int32_t count = static_cast<int32_t>(byteCount);
    BeginArrayTransfer(name, "TypelessData", count, metaFlags);
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    m_Active->m_ByteSize = 1;
    EndTransfer();
    EndArrayTransfer();
    // Comes after the array is closed, so that the block is the last child of the active node and
    // receives the flag.
    Align();
}
