// The serialized descriptions of the math value types, walked by two small stand-ins for the transfer passes:
// one records the type description (field names, type names, meta flags, versions), one writes the leaves to a
// list of words and reads them back.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
    // Picks the recorded type name at compile time. Types other than float and uint32_t must
    // supply a static GetTypeString; if constexpr keeps that call from being compiled for the two
    // built-in types.
    template <class T> const char* LeafTypeName()
    {
        if constexpr (std::is_same_v<T, float>)
            return "float";
        else if constexpr (std::is_same_v<T, uint32_t>)
            return "UInt32";
        else
            return T::GetTypeString();
    }

    /// One node of a recorded description, named by its dotted path below the root.
    struct RecordedNode
    {
        std::string path;
        std::string typeName;
        uint32_t metaFlags;
        int version;

        // EXPECT_EQ on two node lists relies on this. All four members take part, so a wrong flag
        // or version fails a test just as a wrong name does.
        bool operator==(const RecordedNode& o) const
        {
            return path == o.path && typeName == o.typeName && metaFlags == o.metaFlags && version == o.version;
        }
    };

    // gtest prints mismatching nodes through this operator. The stream goes back to decimal after
    // the flags, or the version would come out in hex.
    std::ostream& operator<<(std::ostream& out, const RecordedNode& node)
    {
        return out << node.path << " (" << node.typeName << ", flags 0x" << std::hex << node.metaFlags << std::dec
                   << ", version " << node.version << ")";
    }

    // Records a description as a flat list in which a parent comes before its fields and the
    // dotted path carries the nesting. m_Open and m_Path are stacks that grow and shrink together:
    // the index of each class node still being walked, and its path.
    class RecordingTransfer
    {
    public:
        std::vector<RecordedNode> m_Nodes;

        template <class T> void Transfer(T& value, const char* name, uint32_t metaFlags = 0)
        {
            const std::string path = m_Path.empty() ? name : m_Path.back() + "." + name;
            // The node is added before the value's own Transfer runs, because that call can still
            // change the node's flags and version.
            m_Nodes.push_back({path, LeafTypeName<T>(), metaFlags, 1});
            if constexpr (std::is_class_v<T>)
            {
                // An index is kept rather than a pointer, since the nested fields append to
                // m_Nodes and may reallocate it.
                m_Open.push_back(m_Nodes.size() - 1);
                m_Path.push_back(path);
                value.Transfer(*this);
                m_Path.pop_back();
                m_Open.pop_back();
            }
        }

        // Changes the innermost open class node, so this and SetVersion may be called only from
        // inside a value's Transfer, while m_Open is not empty.
        void AddMetaFlag(uint32_t flags) { m_Nodes.at(m_Open.back()).metaFlags |= flags; }
        void SetVersion(int version) { m_Nodes.at(m_Open.back()).version = version; }

    private:
        std::vector<size_t> m_Open;
        std::vector<std::string> m_Path;
    };

    /// Writes every leaf as a 32-bit word in transfer order, or reads them back in the same order.
    class WordTransfer
    {
    public:
        std::vector<uint32_t> m_Words;
        bool m_Reading = false;
        // Index of the next word to read. Writing ignores it and appends.
        size_t m_Position = 0;

        // A class value adds no word of its own and only passes the call on to its fields, so an
        // AABB becomes six consecutive words. Names and flags are ignored.
        template <class T> void Transfer(T& value, const char*, uint32_t = 0)
        {
            if constexpr (std::is_class_v<T>)
            {
                value.Transfer(*this);
            }
            else
            {
                static_assert(sizeof(T) == 4);
                // memcpy moves the exact bits, whatever the leaf type. at() throws when a reader
                // asks for more words than were written.
                if (m_Reading)
                    std::memcpy(&value, &m_Words.at(m_Position++), 4);
                else
                    std::memcpy(&m_Words.emplace_back(), &value, 4);
            }
        }
        // The types' Transfer functions call these on whichever pass they are given; here they do
        // nothing, since flags and versions never reach the words.
        void AddMetaFlag(uint32_t) {}
        void SetVersion(int) {}
    };

    // Takes a copy because Transfer needs a value it may modify. The root is called "Base", so the
    // path of a field reads like "Base.x".
    template <class T> std::vector<RecordedNode> Describe(T value)
    {
        RecordingTransfer transfer;
        transfer.Transfer(value, "Base");
        return transfer.m_Nodes;
    }

    std::vector<RecordedNode> Floats(const std::string& parent, std::initializer_list<const char*> names,
                                     uint32_t flags = 0)
    {
        std::vector<RecordedNode> nodes;
        for (const char* name : names)
            nodes.push_back({parent + "." + name, "float", flags, 1});
        return nodes;
    }

    // Puts the parent in front of its children, the same order in which RecordingTransfer adds
    // them.
    std::vector<RecordedNode> Node(const char* path, const char* typeName, uint32_t flags, int version,
                                   std::vector<RecordedNode> children)
    {
        std::vector<RecordedNode> nodes{{path, typeName, flags, version}};
        nodes.insert(nodes.end(), children.begin(), children.end());
        return nodes;
    }
} // namespace

TEST(MathSerialization, TypeDescriptionsNameTheFieldsInOrder)
{
    // The lists are compared in order, so swapping two fields fails a case. Both colour types
    // report the name ColorRGBA and differ in version, 1 against 2, and in their fields.
    const struct
    {
        const char* type;
        std::vector<RecordedNode> actual;
        std::vector<RecordedNode> expected;
    } cases[] = {
        {"Vector2f", Describe(Vector2f()), Node("Base", "Vector2f", 0, 1, Floats("Base", {"x", "y"}))},
        {"Vector3f", Describe(Vector3f()), Node("Base", "Vector3f", 0x2000, 1, Floats("Base", {"x", "y", "z"}))},
        {"Vector4f", Describe(Vector4f()), Node("Base", "Vector4f", 0, 1, Floats("Base", {"x", "y", "z", "w"}))},
        {"Quaternionf", Describe(Quaternionf()),
         Node("Base", "Quaternionf", 0x2000, 1, Floats("Base", {"x", "y", "z", "w"}))},
        {"ColorRGBAf", Describe(ColorRGBAf()),
         Node("Base", "ColorRGBA", 0, 1, Floats("Base", {"r", "g", "b", "a"}, 1))},
        {"Rectf", Describe(Rectf()), Node("Base", "Rectf", 0, 2, Floats("Base", {"x", "y", "width", "height"}))},
        {"Matrix4x4f", Describe(Matrix4x4f()),
         Node("Base", "Matrix4x4f", 0, 1,
              Floats("Base", {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30",
                              "e31", "e32", "e33"}))},
        {"ColorRGBA32", Describe(ColorRGBA32()),
         std::vector<RecordedNode>{{"Base", "ColorRGBA", 0, 2}, {"Base.rgba", "UInt32", 0, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.type;
}

TEST(MathSerialization, AABBNestsTwoFlaggedVectors)
{
    // The flag is expected on the two vector nodes only, not on the AABB root or on the float
    // leaves.
    std::vector<RecordedNode> expected{{"Base", "AABB", 0, 1}};
    for (const char* field : {"m_Center", "m_Extent"})
    {
        const std::string path = std::string("Base.") + field;
        expected.push_back({path, "Vector3f", 0x2000, 1});
        for (const RecordedNode& leaf : Floats(path, {"x", "y", "z"}))
            expected.push_back(leaf);
    }
    EXPECT_EQ(Describe(AABB()), expected);
}

TEST(MathSerialization, MatrixIsWrittenRowByRowAndReadBack)
{
    Matrix4x4f m;
    // Sixteen distinct values that a float holds exactly, so any two swapped elements show up.
    for (int i = 0; i < 16; ++i)
        m[i] = float(i) + 0.25f;

    WordTransfer writer;
    m.Transfer(writer);
    ASSERT_EQ(writer.m_Words.size(), 16u);
    // e00, e01, e02, e03 are elements 0, 4, 8, 12; e10 is element 1.
    const int expectedOrder[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    // Field f is row f / 4, column f % 4, and is stored at f / 4 + 4 * (f % 4): field 6 is e12, at
    // 1 + 4 * 2 = 9.
    for (int field = 0; field < 16; ++field)
    {
        float written;
        std::memcpy(&written, &writer.m_Words[field], 4);
        EXPECT_EQ(written, m[expectedOrder[field]]) << "field " << field;
    }

    WordTransfer reader;
    reader.m_Words = writer.m_Words;
    reader.m_Reading = true;
    Matrix4x4f read;
    // Cleared first, so that a match below can come only from the words read.
    read.SetZero();
    read.Transfer(reader);
    EXPECT_EQ(std::memcmp(read.GetPtr(), m.GetPtr(), sizeof(m.m_Data)), 0);
}

TEST(MathSerialization, ValuesSurviveAWriteAndRead)
{
    const AABB box(Vector3f(1, -2, 3.5f), Vector3f(0.5f, 4, 8));
    const ColorRGBA32 color32(1, 2, 250, 255);
    const Rectf rect(-1, 2, 30, 0.125f);

    WordTransfer writer;
    AABB boxCopy = box;
    ColorRGBA32 colorCopy = color32;
    Rectf rectCopy = rect;
    writer.Transfer(boxCopy, "box");
    writer.Transfer(colorCopy, "color");
    writer.Transfer(rectCopy, "rect");
    // Six floats for the box, one packed word for the colour and four floats for the rect.
    EXPECT_EQ(writer.m_Words.size(), 6u + 1u + 4u);
    // The channels 1, 2, 250 and 255 are 01, 02, FA and FF in hex, and a takes the high byte.
    EXPECT_EQ(writer.m_Words[6], 0xFFFA0201u) << "r in the low byte";

    WordTransfer reader;
    reader.m_Words = writer.m_Words;
    reader.m_Reading = true;
    AABB boxRead;
    ColorRGBA32 colorRead;
    Rectf rectRead;
    // The words carry no names or types, so the reads must follow the order of the writes.
    reader.Transfer(boxRead, "box");
    reader.Transfer(colorRead, "color");
    reader.Transfer(rectRead, "rect");
    EXPECT_EQ(boxRead, box);
    EXPECT_EQ(colorRead, color32);
    EXPECT_EQ(rectRead, rect);
}
