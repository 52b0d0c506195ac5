/*
 * Exercises LineRenderer as a component inside a small test scene: default state, edits, bounds,
 * registration and serialized form. AddLine creates a game object with a transform and a line,
 * which starts with the two points that Reset sets. Edits only queue the renderer, so tests that
 * look at the scene first run Renderer::UpdateAllDirtyRenderers, either directly or through
 * IsRegistered. Log output is captured by a ScopedLogRecorder placed around the calls under test.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using RendererTestSupport::ExpectVectorNear;

namespace
{
    constexpr const char* kLineIndexMessage = "LineRenderer.SetPosition index out of bounds!";

    class LineRendererTest : public ::testing::Test
    {
    protected:
        // The position goes to the transform, not to the line's points, so it matters only where
        // world and local space are converted.
        LineRenderer& AddLine(const Vector3f& position = Vector3f())
        {
            Fenra::GameObject& gameObject = fixture.AddGameObject({"Transform", "LineRenderer"});
            gameObject.GetComponent<Transform>()->SetPosition(position);
            return *gameObject.GetComponent<LineRenderer>();
        }
        static Transform& TransformOfLine(LineRenderer& line)
        {
            return *line.GetGameObject()->GetComponent<Transform>();
        }
        bool IsRegistered(LineRenderer& line)
        {
            // Pending updates run first, because a change of visibility reaches the scene only
            // then. As a side effect, a queued line also loses its stale-bounds mark.
            Renderer::UpdateAllDirtyRenderers();
            for (BaseRenderer* renderer : fixture.Registered())
                if (renderer == &line)
                    return true;
            return false;
        }

        RendererTestSupport::SceneFixture fixture;
    };

    // Looks at direct children only and returns a pointer into the given tree, valid as long as
    // that tree is; null when no child has the name.
    const TypeTree* LineChild(const TypeTree& tree, const std::string& name)
    {
        for (const TypeTree& child : tree.m_Children)
            if (child.m_Name == name)
                return &child;
        return nullptr;
    }
} // namespace

TEST_F(LineRendererTest, ResetGivesAShortWhiteWorldSpaceLine)
{
    LineRenderer& line = AddLine();
    ASSERT_EQ(line.GetVertexCount(), 2);
    EXPECT_EQ(line.GetPositions()[0], Vector3f(0, 0, 0));
    EXPECT_EQ(line.GetPositions()[1], Vector3f(0, 0, 1));
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_EQ(line.GetStartColor(), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(line.GetEndColor(), ColorRGBA32(255, 255, 255, 255));
    // Reset does not touch the widths; 1 is the default of LineParameters.
    EXPECT_EQ(line.GetStartWidth(), 1.0f);
    EXPECT_EQ(line.GetEndWidth(), 1.0f);
    EXPECT_TRUE(line.GetVisibleFlag());
    EXPECT_TRUE(IsRegistered(line));
}

TEST_F(LineRendererTest, ALineWithFewerThanTwoPositionsStaysOutOfTheScene)
{
    LineRenderer& line = AddLine();
    // Counts 0 and 1 lie just below the limit and 2 is the first that draws. After growing back,
    // both points are (0, 0, 0), so registration depends on the count and not on the line's
    // length.
    for (int count : {0, 1})
    {
        line.SetVertexCount(count);
        EXPECT_FALSE(line.GetVisibleFlag()) << count;
        EXPECT_FALSE(IsRegistered(line)) << count;
    }
    line.SetVertexCount(2);
    EXPECT_TRUE(line.GetVisibleFlag());
    EXPECT_TRUE(IsRegistered(line));
}

TEST_F(LineRendererTest, SetPositionOutsideTheCountLogsAndChangesNothing)
{
    LineRenderer& line = AddLine();
    line.SetVertexCount(3);
    const std::vector<Vector3f> before = line.GetPositions();
    // One below the range, one just past its end and one far outside.
    for (int index : {-1, 3, 1000})
    {
        // A new recorder each round, so that exactly one message is expected per call.
        ScopedLogRecorder log;
        line.SetPosition(index, Vector3f(9, 9, 9));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{kLineIndexMessage}) << index;
        EXPECT_EQ(line.GetPositions(), before) << index;
        EXPECT_TRUE(line.IsBoundsDirty()) << "the line was marked changed first";
    }
    ScopedLogRecorder log;
    line.SetPosition(2, Vector3f(1, 2, 3));
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(line.GetPositions()[2], Vector3f(1, 2, 3));
}

TEST_F(LineRendererTest, GrowingTheCountKeepsThePointsAndAddsZeros)
{
    LineRenderer& line = AddLine();
    line.SetVertexCount(3);
    for (int i = 0; i < 3; ++i)
        line.SetPosition(i, Vector3f(static_cast<float>(i + 1), 2, 3));
    // Growing appends zeros after the three set points; shrinking to 2 afterwards cuts from the
    // end and leaves the first two as they were.
    line.SetVertexCount(5);
    const std::vector<Vector3f> expected = {{1, 2, 3}, {2, 2, 3}, {3, 2, 3}, {0, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(line.GetPositions(), expected);
    line.SetVertexCount(2);
    EXPECT_EQ(line.GetPositions(), (std::vector<Vector3f>{{1, 2, 3}, {2, 2, 3}}));
}

TEST_F(LineRendererTest, ANegativeCountLogsAndEmptiesTheLine)
{
    LineRenderer& line = AddLine();
    ScopedLogRecorder log;
    line.SetVertexCount(-5);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("negative"), std::string::npos) << log.Messages()[0];
    EXPECT_EQ(line.GetVertexCount(), 0);
    // Reset left room for two points, and resizing a vector to 0 keeps its capacity. A larger
    // value would mean that the negative count had reached the resize.
    EXPECT_EQ(line.GetPositions().capacity(), 2u) << "nothing was allocated";
    EXPECT_FALSE(line.GetVisibleFlag());
}

TEST_F(LineRendererTest, LocalPositionsFollowTheTransformAndWorldPositionsStay)
{
    LineRenderer& line = AddLine(Vector3f(10, 0, 0));
    line.SetVertexCount(2);
    line.SetPosition(0, Vector3f(0, 0, 0));
    line.SetPosition(1, Vector3f(2, 4, 0));
    // Widths far larger than the line, so that any influence on the boxes below would be obvious.
    line.SetWidth(50.0f, 80.0f);

    AABB world;
    line.GetWorldAABB(world);
    // The points (0, 0, 0) and (2, 4, 0) give centre (1, 2, 0), and the extent is half the size.
    ExpectVectorNear(world.m_Center, Vector3f(1, 2, 0));
    ExpectVectorNear(world.m_Extent, Vector3f(1, 2, 0));
    AABB local;
    line.GetLocalAABB(local);
    // World points seen from a transform at x = 10: the centre moves from 1 to 1 - 10 = -9.
    ExpectVectorNear(local.m_Center, Vector3f(-9, 2, 0));

    line.SetUseWorldSpace(false);
    line.GetWorldAABB(world);
    // The same numbers are now read as local, so the transform's 10 is added to the centre's 1.
    ExpectVectorNear(world.m_Center, Vector3f(11, 2, 0));
    // The widths do not enter the bounds.
    ExpectVectorNear(world.m_Extent, Vector3f(1, 2, 0));
    line.GetLocalAABB(local);
    ExpectVectorNear(local.m_Center, Vector3f(1, 2, 0));

    // No position is edited here. The box is computed from the current transform at each call, so
    // the centre becomes 20 + 1.
    TransformOfLine(line).SetPosition(Vector3f(20, 0, 0));
    line.GetWorldAABB(world);
    ExpectVectorNear(world.m_Center, Vector3f(21, 2, 0));
    line.SetUseWorldSpace(true);
    line.GetWorldAABB(world);
    ExpectVectorNear(world.m_Center, Vector3f(1, 2, 0));
}

TEST_F(LineRendererTest, AnUpdateRefreshesTheScenesBoxAfterTheLineChanged)
{
    LineRenderer& line = AddLine();
    // Also flushes the update queued by creation, so the mark checked below comes from SetPosition
    // alone.
    ASSERT_TRUE(IsRegistered(line));
    line.SetPosition(1, Vector3f(0, 0, 7));
    EXPECT_TRUE(line.IsBoundsDirty());
    Renderer::UpdateAllDirtyRenderers();
    EXPECT_FALSE(line.IsBoundsDirty());
    AABB world;
    line.GetWorldAABB(world);
    // Points at z = 0 and z = 7 have their centre at 3.5.
    ExpectVectorNear(world.m_Center, Vector3f(0, 0, 3.5f));
}

TEST_F(LineRendererTest, SetColorsPacksEachChannelClamped)
{
    LineRenderer& line = AddLine();
    line.SetColors(ColorRGBAf(1.5f, -0.2f, 0.5f, 1.0f), ColorRGBAf(0.0f, 1.0f, 0.25f, 0.0f));
    // 1.5 and -0.2 are clamped to 255 and 0. The rest round to nearest: 0.5 x 255 = 127.5 gives
    // 128, and 0.25 x 255 = 63.75 gives 64.
    EXPECT_EQ(line.GetStartColor(), ColorRGBA32(255, 0, 128, 255));
    EXPECT_EQ(line.GetEndColor(), ColorRGBA32(0, 255, 64, 0));
}

TEST_F(LineRendererTest, TheFileFormListsPositionsParametersAndTheSpaceFlag)
{
    LineRenderer& line = AddLine();
    TypeTree tree;
    GenerateTypeTree(line, tree, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // Must stop the test here on a shorter list, since end() - 3 below would point before its
    // beginning.
    ASSERT_GE(names.size(), 3u);
    // The base class transfers its own fields first, so the line's three are looked for at the end
    // of the list.
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"m_Positions", "m_Parameters", "m_UseWorldSpace"}));
    const TypeTree* positions = LineChild(tree, "m_Positions");
    const TypeTree* parameters = LineChild(tree, "m_Parameters");
    const TypeTree* space = LineChild(tree, "m_UseWorldSpace");
    ASSERT_TRUE(positions != nullptr && parameters != nullptr && space != nullptr);
    EXPECT_NE(positions->m_MetaFlag & 0x800, 0u);
    EXPECT_NE(parameters->m_MetaFlag & 0x800, 0u);
    // The space flag is transferred without 0x800, unlike the two fields before it.
    EXPECT_EQ(space->m_MetaFlag & 0x800, 0u);
    EXPECT_EQ(space->m_Type, "bool");
    EXPECT_EQ(parameters->m_Type, "LineParameters");
    std::vector<std::pair<std::string, std::string>> fields;
    for (const TypeTree& child : parameters->m_Children)
    {
        fields.emplace_back(child.m_Name, child.m_Type);
        EXPECT_NE(child.m_MetaFlag & 0x800, 0u) << child.m_Name;
    }
    // Names and order are the file format: the colours carry the m_ prefix in the file though the
    // members do not, and the output pointer, bounds, gradient and camera matrix must not appear.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"startWidth", "float"}, {"endWidth", "float"}, {"m_StartColor", "ColorRGBA"}, {"m_EndColor", "ColorRGBA"}};
    EXPECT_EQ(fields, expected);
    ASSERT_EQ(LineChild(*parameters, "m_StartColor")->m_Children.size(), 1u);
    EXPECT_EQ(LineChild(*parameters, "m_StartColor")->m_Children.front().m_Name, "rgba");
}

TEST_F(LineRendererTest, AWrittenLineReadsBackTheSame)
{
    LineRenderer& source = AddLine();
    // Each value set here differs from what a new line holds, except the end width's neighbours in
    // the first two points, so a field that was not read back would show.
    source.SetVertexCount(3);
    source.SetPosition(2, Vector3f(4, 5, 6));
    source.SetWidth(0.25f, 2.0f);
    source.SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 0.5f));
    source.SetUseWorldSpace(false);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(source, bytes, 0));

    LineRenderer& copy = AddLine();
    ASSERT_TRUE(ReadObjectFromMemory(copy, bytes, 0));
    // Called by hand after the read, since visibility has to be worked out from the three
    // positions that were loaded.
    copy.AfterLoad(AfterLoadMode::CreatedOrCopied);
    EXPECT_EQ(copy.GetPositions(), source.GetPositions());
    EXPECT_EQ(copy.GetStartWidth(), 0.25f);
    EXPECT_EQ(copy.GetEndWidth(), 2.0f);
    EXPECT_EQ(copy.GetStartColor(), ColorRGBA32(255, 0, 0, 255));
    // Alpha 0.5 was packed to 128 when it was set, and the file carries the packed bytes.
    EXPECT_EQ(copy.GetEndColor(), ColorRGBA32(0, 0, 255, 128));
    EXPECT_FALSE(copy.GetUseWorldSpace());
    EXPECT_TRUE(copy.GetVisibleFlag());
}
