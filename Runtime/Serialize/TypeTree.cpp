/*
 * Keeps a tree whose nodes own their children by value in a list and point back at their father
 * with a raw pointer. Copying or moving a node would leave its children pointing at the old one,
 * so those operations end in AdoptChildren. Lookup by path goes down one level per name.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

TypeTree::TypeTree()
    : m_Father(nullptr), m_ByteSize(-1), m_Index(-1), m_IsArray(0), m_Version(1), m_MetaFlag(0), m_ByteOffset(-1),
      m_DirectPtr(nullptr)
{
}

// Copying the list runs this constructor for each child, so every level relinks its own children.
// The new node has no father until its holder sets one.
TypeTree::TypeTree(const TypeTree& other)
    : m_Children(other.m_Children), m_Father(nullptr), m_Type(other.m_Type), m_Name(other.m_Name),
      m_ByteSize(other.m_ByteSize), m_Index(other.m_Index), m_IsArray(other.m_IsArray), m_Version(other.m_Version),
      m_MetaFlag(other.m_MetaFlag), m_ByteOffset(other.m_ByteOffset), m_DirectPtr(other.m_DirectPtr)
{
    AdoptChildren();
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    // The full copy comes first because `other` may be a descendant of this node, which replacing
    // m_Children would destroy.
    TypeTree copy(other);
    *this = std::move(copy);
    return *this;
}

TypeTree::TypeTree(TypeTree&& other) noexcept
    : m_Children(std::move(other.m_Children)), m_Father(nullptr), m_Type(std::move(other.m_Type)),
      m_Name(std::move(other.m_Name)), m_ByteSize(other.m_ByteSize), m_Index(other.m_Index), m_IsArray(other.m_IsArray),
      m_Version(other.m_Version), m_MetaFlag(other.m_MetaFlag), m_ByteOffset(other.m_ByteOffset),
      m_DirectPtr(other.m_DirectPtr)
{
    AdoptChildren();
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    if (this == &other)
        return *this;
    // The father link describes where this node sits, not what it holds: it stays.
    m_Children = std::move(other.m_Children);
    m_Type = std::move(other.m_Type);
    m_Name = std::move(other.m_Name);
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    AdoptChildren();
    return *this;
}

void TypeTree::AdoptChildren()
{
    // List nodes keep their addresses when the list moves, so only the direct children need the new father;
    // deeper fathers point at nodes that did not move.
    for (TypeTree& child : m_Children)
        child.m_Father = this;
}

void TypeTree::Clear()
{
    TypeTree* father = m_Father;
    *this = TypeTree();
    m_Father = father;
}

// The returned reference stays valid when siblings are added, since list nodes do not move.
TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back();
    TypeTree& child = m_Children.back();
    child.m_Father = this;
    return child;
}

const TypeTree* FindTypeTreeNode(const TypeTree& tree, const char* path)
{
    if (path == nullptr)
        return nullptr;
    const std::list<TypeTree>* children = &tree.m_Children;
    const char* component = path;
    for (;;)
    {
        // For "m_Point.x" the first dot is at 7, so 7 characters are compared; the next round
        // takes "x" up to the end of the string.
        const char* dot = std::strchr(component, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - component) : std::strlen(component);
        const TypeTree* found = nullptr;
        for (const TypeTree& child : *children)
        {
            // The length test keeps "m_Poin" from matching "m_Point" and bounds the memcmp.
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), component, length) == 0)
            {
                // Among siblings with the same name the first one wins, even if the rest of the
                // path exists only under a later one.
                found = &child;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        if (dot == nullptr)
            return found;
        children = &found->m_Children;
        component = dot + 1;
    }
}
