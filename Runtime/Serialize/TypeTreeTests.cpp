/*
 * Checks the trees that TypeTreeTransfer builds, the path lookup, and how TypeTree copies and
 * moves. Most tests build a tree from a local value with TreeOf and then read single nodes by path
 * through Node. Small local structures fix the flags and alignment calls under test, while Sample
 * from the test support covers the range of field types. The last test compares trees with the
 * bytes that the write pass really produces.
 */
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

using namespace SerializeTest;

namespace
{
    // The tree's m_DirectPtr values point into `value`, so the value has to outlive any use of
    // them.
    template <class T> TypeTree TreeOf(T& value, uint32_t options = 0)
    {
        TypeTree tree;
        GenerateTypeTreeOf(value, T::GetTypeString(), tree, options,
                           [&](TypeTreeTransfer& transfer) { value.Transfer(transfer); });
        return tree;
    }

    // A missing path is recorded as a failure, but the test goes on with a default node instead of
    // dereferencing null. That node is static because a reference to it is returned.
    const TypeTree& Node(const TypeTree& tree, const char* path)
    {
        const TypeTree* node = FindTypeTreeNode(tree, path);
        EXPECT_NE(node, nullptr) << path;
        static const TypeTree s_Missing;
        return node != nullptr ? *node : s_Missing;
    }

    // Four leaves of fixed size with two alignment points, so sizes, numbering and alignment flags
    // can be worked out by hand.
    struct Fixed
    {
        float m_Mass = 0;
        bool m_Enabled = false;
        uint8_t m_Layer = 0;
        int16_t m_Tag = 0;
        static const char* GetTypeString() { return "Fixed"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            // Called before any field opens, so the active node is still the root and the version
            // lands there.
            transfer.SetVersion(2);
            transfer.Transfer(m_Mass, "m_Mass");
            transfer.Align(); // a class may align anywhere; it adds no bytes to the tree
            transfer.Transfer(m_Enabled, "m_Enabled");
            transfer.Transfer(m_Layer, "m_Layer");
            transfer.Align();
            transfer.Transfer(m_Tag, "m_Tag");
        }
    };

    // Has one field for each inherited flag under test and one without flags, to show that flags
    // pass from father to child but not between siblings.
    struct Flagged
    {
        Point m_Hidden;
        Point m_Unindexed;
        std::vector<Point> m_Plain;
        static const char* GetTypeString() { return "Flagged"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Align(); // nothing described yet: changes nothing
            transfer.Transfer(m_Hidden, "m_Hidden", TransferMetaFlag::Hidden);
            transfer.Transfer(m_Unindexed, "m_Unindexed", TransferMetaFlag::NotIndexed);
            transfer.Transfer(m_Plain, "m_Plain");
        }
    };
} // namespace

TEST(TypeTreeTransfer, FixedSizeClassSumsItsLeaves)
{
    Fixed value;
    const TypeTree tree = TreeOf(value);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Fixed");
    EXPECT_EQ(tree.m_Version, 2) << "SetVersion applies to the node being described";
    EXPECT_EQ(tree.m_ByteSize, 4 + 1 + 1 + 2) << "bool and UInt8 count 1, alignment adds nothing";
    EXPECT_EQ(tree.m_Index, 0);
    EXPECT_EQ(Node(tree, "m_Layer").m_MetaFlag, TransferMetaFlag::AlignBytes);
    // Each Align marks the last child closed before it: the first call finds m_Mass, the second
    // m_Layer. The root only records that some child is aligned.
    EXPECT_EQ(Node(tree, "m_Mass").m_MetaFlag, TransferMetaFlag::AlignBytes);
    EXPECT_EQ(tree.m_MetaFlag, TransferMetaFlag::AnyChildUsesAlignBytes);
    // Numbers are given on opening: the root takes 0, m_Mass 1, m_Enabled 2, m_Layer 3 and m_Tag
    // 4.
    EXPECT_EQ(Node(tree, "m_Tag").m_Index, 4);
}

TEST(TypeTreeTransfer, SampleLayoutMatchesTheFieldTypes)
{
    Sample value = FilledSample(1);
    const TypeTree tree = TreeOf(value);
    EXPECT_EQ(tree.m_ByteSize, -1) << "anything holding an array varies in size";

    struct Expected
    {
        const char* path;
        const char* type;
        int32_t byteSize;
        int32_t isArray;
    };
    // Strings, vectors and maps hold an "Array" node with "size" and "data" below it. m_Blob has
    // no such level, because TransferTypeless opens the array node under the field's own name; its
    // row therefore has isArray 1 and "size" sits directly below. Fixed sizes are sums: m_Point is
    // 4 + 4 and so is m_Ref. A pair of SInt32 and string is -1, since one varying member is
    // enough.
    const Expected rows[] = {
        {"m_Float", "float", 4, 0},
        {"m_Int", "SInt32", 4, 0},
        {"m_Flag", "bool", 1, 0},
        {"m_Byte", "UInt8", 1, 0},
        {"m_Name", "string", -1, 0},
        {"m_Name.Array", "Array", -1, 1},
        {"m_Name.Array.size", "SInt32", 4, 0},
        {"m_Name.Array.data", "char", 1, 0},
        {"m_Floats", "vector", -1, 0},
        {"m_Floats.Array.data", "float", 4, 0},
        {"m_Bools.Array.data", "bool", 1, 0},
        {"m_Tags.Array.data", "string", -1, 0},
        {"m_Table", "map", -1, 0},
        {"m_Table.Array.data", "pair", -1, 0},
        {"m_Table.Array.data.first", "SInt32", 4, 0},
        {"m_Table.Array.data.second", "string", -1, 0},
        {"m_Point", "Point", 8, 0},
        {"m_Point.y", "float", 4, 0},
        {"m_Points.Array.data", "Point", 8, 0},
        {"m_Ref", "PPtr<Sample>", 8, 0},
        {"m_Ref.m_FileID", "SInt32", 4, 0},
        {"m_Ref.m_PathID", "SInt32", 4, 0},
        {"m_Mode", "int", 4, 0},
        {"m_Double", "double", 8, 0},
        {"m_Big", "UInt64", 8, 0},
        {"m_Short", "SInt16", 2, 0},
        {"m_UShort", "UInt16", 2, 0},
        {"m_Char", "char", 1, 0},
        {"m_Blob", "TypelessData", -1, 1},
        {"m_Blob.size", "SInt32", 4, 0},
        {"m_Blob.data", "UInt8", 1, 0},
    };
    for (const Expected& row : rows)
    {
        const TypeTree& node = Node(tree, row.path);
        EXPECT_EQ(node.m_Type, row.type) << row.path;
        EXPECT_EQ(node.m_ByteSize, row.byteSize) << row.path;
        EXPECT_EQ(node.m_IsArray, row.isArray) << row.path;
    }
}

TEST(TypeTreeTransfer, AlignmentFlagsOfStringsAndByteArrays)
{
    // The contents do not matter here: an array is described from one default element, so
    // "m_Tags.Array.data" exists whatever the vector holds.
    Sample value;
    const TypeTree tree = TreeOf(value);
    const uint32_t both = TransferMetaFlag::AlignBytes | TransferMetaFlag::Hidden;
    EXPECT_EQ(Node(tree, "m_Name.Array").m_MetaFlag, both) << "a string's Array is hidden and aligned after";
    EXPECT_EQ(Node(tree, "m_Name").m_MetaFlag, TransferMetaFlag::AnyChildUsesAlignBytes);
    EXPECT_EQ(Node(tree, "m_Name.Array.size").m_MetaFlag, TransferMetaFlag::Hidden) << "0x1 is inherited";
    EXPECT_EQ(Node(tree, "m_Bools.Array").m_MetaFlag, TransferMetaFlag::AlignBytes);
    EXPECT_EQ(Node(tree, "m_Floats.Array").m_MetaFlag, 0u) << "wider elements are not aligned after";
    EXPECT_EQ(Node(tree, "m_Points.Array").m_MetaFlag, 0u);
    // TransferTypeless aligns after closing the block, so the flag reaches m_Blob itself and its
    // children were opened too early to inherit it.
    EXPECT_EQ(Node(tree, "m_Blob").m_MetaFlag, TransferMetaFlag::AlignBytes);
    // The flag climbs one level per EndTransfer: from the string "data" to "Array", and from there
    // to m_Tags.
    EXPECT_EQ(Node(tree, "m_Tags").m_MetaFlag, TransferMetaFlag::AnyChildUsesAlignBytes)
        << "a vector of strings: 0x8000 rises from the strings inside";
    EXPECT_EQ(Node(tree, "m_Tags.Array.data.Array.size").m_MetaFlag, TransferMetaFlag::Hidden)
        << "0x8000 is never inherited downwards";
    EXPECT_EQ(Node(tree, "m_Float").m_MetaFlag, 0x800u);
}

TEST(TypeTreeTransfer, FlagsAreInheritedExceptThoseThatDescribeTheNodeItself)
{
    Flagged value;
    const TypeTree tree = TreeOf(value);
    EXPECT_EQ(tree.m_MetaFlag, 0u) << "Align with no children changes nothing";
    // Hidden comes from the field's own call. CompactValue cannot arrive that way, since
    // BeginTransfer masks it out; it has to be added once the node is open.
    EXPECT_EQ(Node(tree, "m_Hidden").m_MetaFlag, TransferMetaFlag::Hidden | TransferMetaFlag::CompactValue);
    EXPECT_EQ(Node(tree, "m_Hidden.x").m_MetaFlag, TransferMetaFlag::Hidden)
        << "children inherit 0x1 but not the compact-value mark";
    // No Hidden here: m_Plain is a sibling of m_Hidden and inherits from the root alone.
    EXPECT_EQ(Node(tree, "m_Plain.Array.data").m_MetaFlag, TransferMetaFlag::CompactValue);
}

TEST(TypeTreeTransfer, UnindexedFieldsTakeNoNumberWithTheOption)
{
    Flagged value;
    const TypeTree numbered = TreeOf(value);
    // The root is 0, m_Hidden 1, its x and y are 2 and 3, so m_Unindexed follows with 4.
    EXPECT_EQ(Node(numbered, "m_Unindexed").m_Index, 4) << "without the option every node is numbered";

    const TypeTree tree = TreeOf(value, TypeTreeOption::SkipNotIndexed);
    EXPECT_EQ(Node(tree, "m_Hidden").m_Index, 1);
    EXPECT_EQ(Node(tree, "m_Hidden.y").m_Index, 3);
    EXPECT_EQ(Node(tree, "m_Unindexed").m_Index, -1);
    EXPECT_EQ(Node(tree, "m_Unindexed.x").m_Index, -1) << "children inherit 0x1000";
    // Without the option m_Plain would be 7, after m_Unindexed and its two fields had used 4, 5
    // and 6.
    EXPECT_EQ(Node(tree, "m_Plain").m_Index, 4) << "the numbering has no gap";
    EXPECT_EQ(Node(tree, "m_Plain.Array").m_Index, 5);
}

TEST(TypeTreeTransfer, OffsetsLocateFieldsInsideTheObjectOnly)
{
    Sample value = FilledSample(2);
    const TypeTree tree = TreeOf(value);
    EXPECT_EQ(tree.m_ByteOffset, 0);
    // Repeats the subtraction that BeginTransfer makes, so the expected offsets follow the
    // compiler's layout instead of fixed numbers.
    auto offsetOf = [&](const void* field)
    { return static_cast<int32_t>(static_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(&value)); };
    EXPECT_EQ(Node(tree, "m_Name").m_ByteOffset, offsetOf(&value.m_Name));
    EXPECT_EQ(Node(tree, "m_Point.y").m_ByteOffset, offsetOf(&value.m_Point.y));
    EXPECT_EQ(Node(tree, "m_Point.y").m_DirectPtr, &value.m_Point.y);
    // The count, the default element and the two halves of a reference are local variables of the
    // pass, so their addresses fall outside the object.
    EXPECT_EQ(Node(tree, "m_Name.Array.size").m_ByteOffset, -1) << "an array's count is never inside the object";
    EXPECT_EQ(Node(tree, "m_Floats.Array.data").m_ByteOffset, -1) << "vector contents lie outside the object";
    EXPECT_EQ(Node(tree, "m_Floats.Array.data").m_DirectPtr, nullptr);
    EXPECT_EQ(Node(tree, "m_Ref.m_FileID").m_ByteOffset, -1);
}

TEST(FindTypeTreeNode, FollowsDottedPathsBelowTheRoot)
{
    Sample value;
    const TypeTree tree = TreeOf(value);
    struct Case
    {
        const char* path;
        const char* expectedName;
    };
    // A null expectedName means that the lookup must fail. "" and ".m_Point" start with an empty
    // component and "m_Point." ends in one, which no child's name matches. "Base" fails because
    // the root is not searched, and "m_Poin" because a prefix is not a match.
    const Case cases[] = {
        {"m_Point.x", "x"},    {"m_Point", "m_Point"}, {"m_Point.w", nullptr}, {"", nullptr},
        {"Base", nullptr},     {"m_Point.", nullptr},  {"m_Poin", nullptr},    {"m_Table.Array.data.first", "first"},
        {".m_Point", nullptr},
    };
    for (const Case& c : cases)
    {
        const TypeTree* node = FindTypeTreeNode(tree, c.path);
        // Turning a null result into "(none)" lets found and missing nodes go through one string
        // comparison, which prints both sides on failure.
        const std::string found = node != nullptr ? node->m_Name : std::string("(none)");
        EXPECT_EQ(found, c.expectedName != nullptr ? c.expectedName : "(none)") << "'" << c.path << "'";
    }
}

TEST(TypeTree, CopyIsDeepAndRelinksFathers)
{
    Sample value;
    TypeTree copy;
    {
        // The original lives only in this inner scope. The checks after it run once it is
        // destroyed, so the copy must stand on its own nodes and fathers.
        const TypeTree original = TreeOf(value);
        copy = original;
        const TypeTree* x = FindTypeTreeNode(copy, "m_Point.x");
        ASSERT_NE(x, nullptr);
        EXPECT_NE(x, FindTypeTreeNode(original, "m_Point.x"));
    }
    const TypeTree* x = FindTypeTreeNode(copy, "m_Point.x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->m_Father, FindTypeTreeNode(copy, "m_Point"));
    EXPECT_EQ(x->m_Father->m_Father, &copy);
    EXPECT_EQ(copy.m_Father, nullptr);

    // Moving the list keeps the address of the m_Point node, but its father was `copy` and has to
    // become `moved`.
    TypeTree moved(std::move(copy));
    EXPECT_EQ(FindTypeTreeNode(moved, "m_Point")->m_Father, &moved);

    TypeTree fresh;
    EXPECT_EQ(fresh.m_ByteSize, -1);
    EXPECT_EQ(fresh.m_Index, -1);
    EXPECT_EQ(fresh.m_Version, 1);
    EXPECT_EQ(fresh.m_ByteOffset, -1);
    moved.Clear();
    EXPECT_TRUE(moved.m_Children.empty());
    EXPECT_EQ(moved.m_Type, "");
}

TEST(TypeTree, DescribesTheBytesTheWriterProduces)
{
    Fixed fixed;
    EXPECT_TRUE(TypeTreeDescribes(TreeOf(fixed), WriteValue(fixed)));

    Sample sample = FilledSample(4);
    const TypeTree tree = TreeOf(sample);
    // Tree and bytes come from the same filled value, which also exercises arrays that hold
    // elements.
    const std::vector<uint8_t> bytes = WriteValue(sample);
    EXPECT_TRUE(TypeTreeDescribes(tree, bytes));

    // The walk is strict: a tree that leaves out one field no longer describes the bytes.
    TypeTree shorter = tree;
    // `shorter` is a deep copy, so dropping its last field leaves `tree` as it was.
    shorter.m_Children.pop_back();
    EXPECT_FALSE(TypeTreeDescribes(shorter, bytes));
}
