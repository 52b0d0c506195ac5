/*
 * Checks that a layout compiled from a type tree, and the two codecs over it, agree byte for byte
 * with the engine's own write pass. The fixture gets both sides from the one Transfer method of
 * Everything: run for a type tree it yields m_Layout, run as a memory write of a populated object
 * it yields m_Bytes. The tests then decode those bytes, encode them again, shorten, lengthen and
 * corrupt them, and ask which field holds a given offset. Several expectations rest on the order
 * and the values of the fields, so a change to either has to be carried through the tests.
 */
#include "Tools/ContentBuilder/FieldValue.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
    // Tests reach the label by its position, fields[3] or items[3], so the order of the Transfer
    // calls matters to them.
    struct Inner
    {
        bool flag = false;
        uint8_t small = 0;
        int32_t after = 0;
        std::string label;
        static const char* GetTypeString() { return "Inner"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(flag, "flag");
            transfer.Transfer(small, "small");
            // The two one-byte fields leave the position off a multiple of 4. From an aligned
            // start, two bytes of padding follow before `after`.
            transfer.Align();
            transfer.Transfer(after, "after");
            transfer.Transfer(label, "label");
        }
    };

    /// One field of every kind the transfer templates know.
    struct Everything
    {
        float single = 0;
        double wide = 0;
        int16_t shortValue = 0;
        uint64_t big = 0;
        bool lone = false;
        std::string name;
        std::vector<bool> flags;
        std::vector<float> floats;
        std::vector<Inner> inners;
        std::map<std::string, int32_t> table;
        PPtr<Object> reference;
        std::vector<uint8_t> blob;
        Vector3f position;
        char letter = 0;

        // Serves both the type tree and the write pass in SetUp, so the order of these calls is
        // the order of the layout's fields and of the stored bytes.
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(single, "single");
            transfer.Transfer(wide, "wide");
            transfer.Transfer(shortValue, "shortValue");
            transfer.Transfer(big, "big");
            transfer.Transfer(lone, "lone");
            // Makes the layout mark `lone` as aligned after. It ends at byte 23, so one byte of
            // padding puts the count of `name` at 24.
            transfer.Align();
            transfer.Transfer(name, "name");
            transfer.Transfer(flags, "flags");
            transfer.Transfer(floats, "floats");
            transfer.Transfer(inners, "inners");
            transfer.Transfer(table, "table");
            transfer.Transfer(reference, "reference");
            // The count travels through a local: a write pass stores the blob's size from it, a
            // read pass overwrites it with the stored one.
            uint32_t blobSize = static_cast<uint32_t>(blob.size());
            transfer.TransferTypeless(blobSize, "image data");
            // A reading pass must make room before the next call, which fills the memory that
            // blob.data() points to.
            if constexpr (TransferFunction::IsReading())
                blob.resize(blobSize);
            transfer.TransferTypelessData(blobSize, blob.data());
            transfer.Transfer(position, "position");
            // This stays last, with no alignment after it: the offset test expects the last byte
            // to be `letter`, and the extra byte test needs input with nothing optional at its
            // end.
            transfer.Transfer(letter, "letter");
        }
    };

    // Gives the fields values other than their defaults, so that a skipped field shows. The
    // lengths are uneven on purpose of the padding: three flags, a text of three bytes and a blob
    // of five do not end on a multiple of 4 by themselves.
    Everything Populated()
    {
        Everything value;
        value.single = 1.5f;
        value.wide = -2.25;
        // A negative number in two bytes is stored as F9 FF. Decoded, it is the bits 0xFFF9 with
        // zeros above, not a sign-extended 64-bit number.
        value.shortValue = -7;
        value.big = 0x1122334455667788ull;
        value.lone = true;
        value.name = "abc";
        value.flags = {true, false, true};
        value.floats = {0.5f, 1.5f};
        value.inners = {{true, 3, 9, "x"}, {false, 200, -1, "longer label"}};
        value.table = {{"one", 1}, {"two", 2}};
        // The memory write stores the instance ID in the place of the file ID, which is why the
        // decoded reference is expected to have fileID 42.
        value.reference = PPtr<Object>::FromInstanceID(42);
        value.blob = {1, 2, 3, 4, 5};
        value.position = Vector3f(1, 2, 3);
        value.letter = 'z';
        return value;
    }

    // Holds one layout and one set of matching bytes, built anew for each test, so a test may copy
    // and damage the bytes freely.
    class FieldValueTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            // The type tree is made from an object with empty lists, so the layout of an element
            // has to come from its type, not from a stored element.
            Everything value;
            TypeTree tree;
            GenerateTypeTreeOf(value, "Everything", tree, 0, [&](auto& transfer) { value.Transfer(transfer); });
            std::string error;
            // A fatal failure here or at the write below keeps the test body from running on a
            // half-built fixture.
            ASSERT_TRUE(CompileFieldLayout(tree, m_Layout, error)) << error;
            Everything populated = Populated();
            ASSERT_TRUE(WriteToMemory(m_Bytes, 0, [&](auto& transfer) { populated.Transfer(transfer); }));
        }

        // The found index is used without a check, so `name` must be one that Everything::Transfer
        // passes.
        const FieldLayout& Field(const char* name) const
        {
            return m_Layout.fields[static_cast<size_t>(m_Layout.FindField(name))];
        }

        FieldLayout m_Layout;
        std::vector<uint8_t> m_Bytes;
    };

    TEST_F(FieldValueTest, TypeTreeNodesBecomeShapes)
    {
        EXPECT_EQ(m_Layout.shape, FieldShape::Structure);
        EXPECT_EQ(Field("single").valueKind, ValueKind::Float);
        EXPECT_EQ(Field("wide").valueKind, ValueKind::Double);
        EXPECT_EQ(Field("shortValue").valueKind, ValueKind::Signed);
        EXPECT_EQ(Field("shortValue").byteSize, 2);
        EXPECT_EQ(Field("big").valueKind, ValueKind::Unsigned);
        EXPECT_EQ(Field("lone").valueKind, ValueKind::Bool);
        EXPECT_TRUE(Field("lone").alignAfter);
        EXPECT_EQ(Field("name").shape, FieldShape::Text);
        EXPECT_EQ(Field("flags").shape, FieldShape::List);
        // Three one-byte flags end off a multiple of 4 and need padding after the elements. Floats
        // take four bytes each and need none.
        EXPECT_TRUE(Field("flags").alignAfterElements);
        EXPECT_FALSE(Field("floats").alignAfterElements);
        EXPECT_EQ(Field("inners").Element().shape, FieldShape::Structure);
        EXPECT_EQ(Field("inners").Element().fields[3].shape, FieldShape::Text);
        // A map has no shape of its own: it is a list whose elements are pairs of key and value.
        EXPECT_EQ(Field("table").Element().typeName, "pair");
        EXPECT_EQ(Field("reference").shape, FieldShape::Reference);
        EXPECT_EQ(Field("reference").referencedClassName, "Object");
        // The count and the raw bytes are transferred by two calls but form one field, found under
        // the name given with the count.
        EXPECT_EQ(Field("image data").shape, FieldShape::Bytes);
        EXPECT_EQ(Field("position").typeName, "Vector3f");
        EXPECT_EQ(Field("letter").valueKind, ValueKind::Signed);
        // The mark rises from a field to what contains it: `reference` sets it on the root, while
        // Inner has no reference to set it on `inners`.
        EXPECT_TRUE(m_Layout.holdsReferences);
        EXPECT_FALSE(Field("inners").holdsReferences);
    }

    TEST_F(FieldValueTest, DecodingTheWritePassesBytesAndEncodingThemAgainGivesTheSameBytes)
    {
        FieldValue value;
        std::string error;
        ASSERT_TRUE(DecodeFieldValue(m_Layout, m_Bytes.data(), m_Bytes.size(), value, error)) << error;
        const auto& items = value.items;
        EXPECT_EQ(items[static_cast<size_t>(m_Layout.FindField("name"))].text, "abc");
        EXPECT_EQ(items[static_cast<size_t>(m_Layout.FindField("flags"))].items.size(), 3u);
        EXPECT_EQ(items[static_cast<size_t>(m_Layout.FindField("inners"))].items[1].items[3].text, "longer label");
        EXPECT_EQ(items[static_cast<size_t>(m_Layout.FindField("reference"))].fileID, 42);
        // None of the five bytes is zero, so building the string from a literal does not cut it
        // short.
        EXPECT_EQ(items[static_cast<size_t>(m_Layout.FindField("image data"))].text, std::string("\1\2\3\4\5"));

        std::vector<uint8_t> encoded;
        ASSERT_TRUE(EncodeFieldValue(m_Layout, value, encoded, error)) << error;
        // Comparing all the bytes also covers the padding and the fields not looked at one by one
        // above.
        EXPECT_EQ(encoded, m_Bytes);
    }

    TEST_F(FieldValueTest, EveryTruncationAndEveryExtraByteIsRefused)
    {
        FieldValue value;
        std::string error;
        // Runs from no bytes to one short of the whole. Even the longest of these lacks `letter`,
        // so no prefix can pass as complete.
        for (size_t size = 0; size < m_Bytes.size(); size++)
            EXPECT_FALSE(DecodeFieldValue(m_Layout, m_Bytes.data(), size, value, error)) << size << " bytes";
        std::vector<uint8_t> longer = m_Bytes;
        // A zero looks just like padding, but the layout asks for none after its last field, so
        // the byte counts as left over.
        longer.push_back(0);
        EXPECT_FALSE(DecodeFieldValue(m_Layout, longer.data(), longer.size(), value, error));
        EXPECT_NE(error.find("reads " + std::to_string(m_Bytes.size()) + " of the " + std::to_string(longer.size())),
                  std::string::npos)
            << error;
    }

    TEST_F(FieldValueTest, ACountBeyondTheDataIsRefusedBeforeAnythingIsAllocated)
    {
        // The name's count follows single, wide, shortValue, big, lone and one byte of padding.
        const size_t nameCount = 4 + 8 + 2 + 8 + 1 + 1;
        // Confirms the computed offset, 24, before the bytes are damaged: the count's low byte is
        // the length of "abc".
        ASSERT_EQ(m_Bytes[nameCount], 3);
        // Replaces the highest byte of the little-endian count. 0x7f makes it 2130706435, far
        // beyond the data; 0xff makes it -16777213 as an SInt32, the negative case.
        for (uint8_t top : {uint8_t(0x7f), uint8_t(0xff)})
        {
            std::vector<uint8_t> corrupt = m_Bytes;
            corrupt[nameCount + 3] = top;
            FieldValue value;
            std::string error;
            EXPECT_FALSE(DecodeFieldValue(m_Layout, corrupt.data(), corrupt.size(), value, error));
            EXPECT_NE(error.find("'name' claims"), std::string::npos) << error;
        }
    }

    TEST_F(FieldValueTest, AnOffsetNamesTheFieldThatHoldsIt)
    {
        FieldValue value;
        std::string error;
        ASSERT_TRUE(DecodeFieldValue(m_Layout, m_Bytes.data(), m_Bytes.size(), value, error)) << error;
        // Decoding leaves each line at 0, so marking this one value shows that the line reported
        // belongs to the field found.
        value.items[static_cast<size_t>(m_Layout.FindField("inners"))].items[1].items[3].line = 17;

        struct Case
        {
            size_t offset;
            const char* path;
        };
        std::vector<uint8_t> encoded;
        ASSERT_TRUE(EncodeFieldValue(m_Layout, value, encoded, error));
        // Find the offsets of the second inner's label from the bytes: its text follows the count 12.
        const std::string label = "longer label";
        const auto labelAt = std::search(encoded.begin(), encoded.end(), label.begin(), label.end()) - encoded.begin();
        // A text owns its count as well as its characters, so the offset four bytes before the
        // label's first character names the same field. Offset 4 is the first byte after the four
        // of `single`.
        const Case cases[] = {{0, "single"},
                              {4, "wide"},
                              {static_cast<size_t>(labelAt), "inners[1].label"},
                              {static_cast<size_t>(labelAt) - 4, "inners[1].label"},
                              {encoded.size() - 1, "letter"}};
        for (const Case& row : cases)
        {
            std::string path;
            int32_t line = 0;
            ASSERT_TRUE(FindFieldAtOffset(m_Layout, value, row.offset, path, line)) << row.offset;
            EXPECT_EQ(path, row.path) << row.offset;
            EXPECT_EQ(line, path == "inners[1].label" ? 17 : 0) << row.offset;
        }
        std::string path;
        int32_t line = 0;
        // The size is the first offset past the end, where no field is left to name.
        EXPECT_FALSE(FindFieldAtOffset(m_Layout, value, encoded.size(), path, line));
    }
} // namespace
