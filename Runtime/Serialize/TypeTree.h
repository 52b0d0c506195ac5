#pragma once
// TypeTree: the description of one class's serialized fields.
//
// One node per field, in the order the class transfers them: type name, field name, the number of bytes the
// write pass produces for it (-1 when that varies, as for every array and whatever contains one), the node's
// number in opening order, array marker, version, meta flags, and where the field lies inside the object the
// tree was generated from. The root is named "Base" and typed with the class name. Trees are built at run time
// by TypeTreeTransfer; object files carry none.

#include <cstdint>
#include <list>
#include <string>

class TypeTree
{
public:
    TypeTree();
    ~TypeTree() = default;
    /// Copies every descendant; the copies' fathers point into the new tree.
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);
    TypeTree(TypeTree&& other) noexcept;
    TypeTree& operator=(TypeTree&& other) noexcept;

    /// Back to a new node: no children, no names, byte size -1, index -1, version 1, no flags, no offset.
    void Clear();

    /// Appends a new child whose father is this node.
    TypeTree& AddChild();

    std::list<TypeTree> m_Children;
    TypeTree* m_Father;
    std::string m_Type;
    std::string m_Name;
    int32_t m_ByteSize;
    int32_t m_Index;
    int32_t m_IsArray;
    int32_t m_Version;
    uint32_t m_MetaFlag;
    /// Offset of the field from the start of the described object; -1 when it lies outside the object.
    int32_t m_ByteOffset;
    /// The field's address inside the described object at generation time; null when it lies outside.
    void* m_DirectPtr;

private:
    void AdoptChildren();
};

/// The node at a path of field names separated by '.', searched below the root (the root's own name is not
/// part of the path). Null when a component is missing. Field names that contain '.' cannot be reached.
const TypeTree* FindTypeTreeNode(const TypeTree& tree, const char* path);
