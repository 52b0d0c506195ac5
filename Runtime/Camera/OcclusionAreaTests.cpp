// The occlusion area: its defaults, its stored layout and a round trip through its bytes, non-finite values
// included.

#include "Runtime/Camera/OcclusionArea.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
    // Keeps a list of the areas made through New and destroys them in TearDown, so a test must not
    // destroy one itself. SetUp starts the class registry first because New creates by class id.
    class OcclusionAreaTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        void TearDown() override
        {
            for (OcclusionArea* area : m_Areas)
                DestroyObjectImmediate(area);
        }
        OcclusionArea* New()
        {
            auto* area = ObjectTest::Create<OcclusionArea>(OcclusionArea::kClassID);
            area->Reset();
            m_Areas.push_back(area);
            return area;
        }

        std::vector<OcclusionArea*> m_Areas;
    };
} // namespace

TEST_F(OcclusionAreaTest, ANewAreaIsAUnitBoxThatIsBothVolumesAtResolutionZero)
{
    OcclusionArea* area = New();
    EXPECT_EQ(area->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(area->GetSize(), Vector3f(1, 1, 1));
    EXPECT_TRUE(area->IsViewVolume());
    EXPECT_TRUE(area->IsTargetVolume());
    EXPECT_EQ(area->GetTargetResolution(), 0);
    // The id is written as a number, so a change of the class id fails here even though kClassID
    // would change with it.
    EXPECT_STREQ(Object::ClassIDToString(192).c_str(), "OcclusionArea");
}

TEST_F(OcclusionAreaTest, TheFieldsFollowTheComponentsInOrderWithAlignmentAfterTheFlags)
{
    TypeTree tree;
    GenerateTypeTree(*New(), tree, 0);
    EXPECT_EQ(tree.m_Type, "OcclusionArea");
    EXPECT_EQ(tree.m_Version, 2);
    struct Field
    {
        const char* name;
        const char* type;
    };
    // The game object reference comes first because Transfer runs the base class before the area's
    // own fields.
    const Field expected[] = {
        {"m_GameObject", "PPtr<GameObject>"}, {"m_Size", "Vector3f"},       {"m_Center", "Vector3f"},
        {"m_IsViewVolume", "bool"},           {"m_IsTargetVolume", "bool"}, {"m_TargetResolution", "SInt32"}};
    // This has to stop the test on a mismatch, since the loop below advances through the children
    // without checking for their end.
    ASSERT_EQ(tree.m_Children.size(), std::size(expected));
    auto child = tree.m_Children.begin();
    for (const Field& field : expected)
    {
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type) << field.name;
        ++child;
    }
    // Second from the end of six children is m_IsTargetVolume, the field transferred just before
    // Align.
    EXPECT_NE(std::prev(tree.m_Children.end(), 2)->m_MetaFlag & TransferMetaFlag::AlignBytes, 0u)
        << "the stream is aligned after the second flag";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*New(), bytes, 0));
    // That makes 40 bytes: the flags sit at 32 and 33, padding fills 34 and 35, and the resolution
    // takes 36 to 39.
    EXPECT_EQ(bytes.size(), 8u + 12u + 12u + 4u + 4u) << "reference, two vectors, two flags padded, an int";
}

TEST_F(OcclusionAreaTest, WrittenAndReadBackTheFiveValuesStayAsTheyWereNonFiniteOnesToo)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OcclusionArea* source = New();
    source->SetCenter(Vector3f(1.5f, -2.0f, 3.25f));
    source->SetSize(Vector3f(infinity, nan, -4.0f));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // The flags and the resolution have no setters: they come from the stored bytes.
    const size_t flags = bytes.size() - 8;
    // The two flags get different values, so a reader that swapped them would be caught.
    bytes[flags] = 0;
    bytes[flags + 1] = 1;
    const int32_t resolution = 7;
    std::memcpy(&bytes[bytes.size() - 4], &resolution, 4);

    OcclusionArea* copy = New();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(copy->GetCenter(), Vector3f(1.5f, -2.0f, 3.25f));
    EXPECT_EQ(copy->GetSize().x, infinity);
    // NaN is unequal even to itself, so it can't be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(copy->GetSize().y));
    EXPECT_EQ(copy->GetSize().z, -4.0f);
    EXPECT_FALSE(copy->IsViewVolume());
    EXPECT_TRUE(copy->IsTargetVolume());
    EXPECT_EQ(copy->GetTargetResolution(), 7);

    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteObjectToMemory(*copy, again, 0));
    // Comparing bytes also covers the NaN, whose bit pattern has to survive the round trip.
    EXPECT_EQ(again, bytes) << "written again, the same bytes";
}
