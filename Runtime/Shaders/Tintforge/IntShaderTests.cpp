// Parsed shaders without a device: queue names, the subshader chosen per lighting path under LOD limits, the
// queue and projector flag read from the first subshader, and subshader copies.

#include "Runtime/Shaders/Tintforge/IntShader.h"

#include "Runtime/Shaders/Tintforge/Pass.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

using namespace Tintforge;

namespace
{
    // `queue` is compared only when `parses` is true; the 0 in the failing cases is a filler.
    struct QueueCase
    {
        const char* text;
        bool parses;
        int queue;
    };

    class ParseQueueNameTest : public ::testing::TestWithParam<QueueCase>
    {
    };

    TEST_P(ParseQueueNameTest, GivesTheNamedQueuePlusItsOffset)
    {
        const QueueCase& c = GetParam();
        // A value that none of the cases produces, so any write by a failed parse shows up.
        int queue = -12345;
        EXPECT_EQ(ParseQueueName(c.text, queue), c.parses) << c.text;
        if (c.parses)
            EXPECT_EQ(queue, c.queue) << c.text;
        else
            EXPECT_EQ(queue, -12345) << "a failed parse leaves the queue alone";
    }

    // The last expected value is 1000 plus the smallest int, or -2147482648. It is spelled in two
    // subtractions because 2147483648 does not fit an int literal.
    INSTANTIATE_TEST_SUITE_P(
        Names, ParseQueueNameTest,
        ::testing::Values(QueueCase{"Transparent+1", true, 3001}, QueueCase{"transparent", true, 3000},
                          QueueCase{"Geometry-10", true, 1990}, QueueCase{"AlphaTest+50", true, 2500},
                          QueueCase{"Overlay", true, 4000}, QueueCase{"Background", true, 1000},
                          QueueCase{"Geometry 7", true, 2007}, QueueCase{"Geometry+", false, 0},
                          QueueCase{"Foreground", false, 0}, QueueCase{"Geom", false, 0}, QueueCase{"", false, 0},
                          // An offset beyond int counts as int's limit, and the sum
                          // stays inside int instead of overflowing.
                          QueueCase{"Overlay+99999999999999999999", true, 2147483647},
                          QueueCase{"Background-99999999999999999999", true, 1000 - 2147483647 - 1}));

    // Each test gets a freshly initialized library. Shaders and passes that are locals of a test
    // body are destroyed before TearDown, so they release their references while the library is
    // still up.
    class IntShaderTest : public ::testing::Test
    {
    protected:
        void SetUp() override { InitializeShaderLibrary(); }
        void TearDown() override { CleanupShaderLibrary(); }

        /// A pass with the light mode (none when null).
        static Pass* MakePass(const char* lightMode, const char* name = "")
        {
            // The new pass carries one reference, which AppendPass takes over. ParseTags comes
            // after the tag is set, so that it sees the light mode.
            Pass* pass = new Pass(PassKind::Normal);
            if (lightMode != nullptr)
                pass->GetTags()[ShaderTags::GetTagId("LightMode")] = ShaderTags::GetTagId(lightMode);
            pass->SetName(name);
            pass->ParseTags();
            return pass;
        }

        // The returned reference stays valid when more subshaders are added, because the vector
        // holds pointers and only those move.
        static SubShader& AddSubShader(IntShader& shader, int lod, std::initializer_list<const char*> lightModes)
        {
            shader.GetSubShaders().push_back(std::make_unique<SubShader>());
            SubShader& subShader = *shader.GetSubShaders().back();
            subShader.SetLOD(lod);
            for (const char* lightMode : lightModes)
                subShader.AppendPass(MakePass(lightMode));
            return subShader;
        }

        static void Tag(SubShader& subShader, const char* key, const char* value)
        {
            subShader.GetTags()[ShaderTags::GetTagId(key)] = ShaderTags::GetTagId(value);
        }

        // Writes the chosen indices in path order: vertex, vertex lightmapped, forward, deferred.
        // "-1 -1 1 -1" thus means that subshader 1 draws forward and nothing draws the other
        // paths.
        static std::string Best(const IntShader& shader)
        {
            std::string text;
            for (int path = 0; path < LightingPath::Count; ++path)
                text += (path ? " " : "") + std::to_string(shader.GetBestSubShader(path));
            return text;
        }
    };
} // namespace

// At 400 both subshaders fit, giving 0 for vertex and 1 for forward, and the later forward choice
// is then dropped. At 250 the vertex subshader's LOD of 300 is too high, so nothing stands before
// the forward one.
TEST_F(IntShaderTest, AnEarlierVertexLitSubShaderHidesALaterForwardOne)
{
    IntShader shader;
    AddSubShader(shader, 300, {"Vertex"});
    AddSubShader(shader, 200, {"ForwardBase"});

    shader.SetMaximumLOD(400);
    EXPECT_EQ(Best(shader), "0 -1 -1 -1") << "forward is dropped: subshader 0 comes first and is vertex lit";

    shader.SetMaximumLOD(250);
    EXPECT_EQ(Best(shader), "-1 -1 1 -1") << "with LOD 250 only the forward subshader is allowed";
}

TEST_F(IntShaderTest, TheGlobalLimitAppliesWhileTheShaderHasNone)
{
    IntShader shader;
    AddSubShader(shader, 300, {"Vertex"});
    AddSubShader(shader, 200, {"ForwardBase"});
    ASSERT_EQ(shader.GetMaximumLOD(), -1);
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), 2147483647);

    // Changing the global limit selects nothing by itself, hence the explicit PostParse.
    SetGlobalMaximumShaderLOD(250);
    shader.PostParse();
    EXPECT_EQ(Best(shader), "-1 -1 1 -1");
}

TEST_F(IntShaderTest, PassesThatIgnoreLightingDrawOnTheVertexLitAndForwardPaths)
{
    IntShader shader;
    SubShader& subShader = AddSubShader(shader, 0, {"Always", nullptr});
    shader.PostParse();
    // 5 is the vertex bit 1 plus the forward bit 4. Both paths choose subshader 0, and an equal
    // index does not hide the forward choice.
    EXPECT_EQ(subShader.GetLightingPathMask(), 5);
    EXPECT_EQ(Best(shader), "0 -1 0 -1");
}

// VertexLM gives 2 and PrepassFinal gives 8, while ForwardAdd and ShadowCaster give no bit. The
// Always fallback applies only to an empty mask, so the vertex and forward paths stay at -1. The
// passes are given no programs here, so there are no shadow variants to find.
TEST_F(IntShaderTest, LightModesSetTheirPathsAndForwardAdd)
{
    IntShader shader;
    SubShader& subShader =
        AddSubShader(shader, 0, {"VertexLM", "PrepassFinal", "ForwardAdd", "ShadowCaster", "Always"});
    shader.PostParse();
    EXPECT_EQ(subShader.GetLightingPathMask(), 2 | 8) << "an Always pass adds nothing beside lit passes";
    EXPECT_TRUE(subShader.HasForwardAdd());
    EXPECT_FALSE(subShader.HasForwardAddShadows());
    EXPECT_EQ(Best(shader), "-1 0 -1 0");
}

// The second subshader's Overlay would give 4000 if it were read. The tag added afterwards counts
// only once PostParse runs again.
TEST_F(IntShaderTest, TheQueueComesFromTheFirstSubShaderOnly)
{
    IntShader shader;
    AddSubShader(shader, 0, {"Vertex"});
    Tag(AddSubShader(shader, 0, {"ForwardBase"}), "Queue", "Overlay");
    shader.PostParse();
    EXPECT_EQ(shader.GetRenderQueue(), 2000);

    Tag(*shader.GetSubShaders()[0], "QUEUE", "Transparent+1");
    shader.PostParse();
    EXPECT_EQ(shader.GetRenderQueue(), 3001) << "tag keys ignore case";
}

// "Geometry+" matches a queue name but has no digits after the sign, so the parse fails. The
// recorder is created just before PostParse and expects exactly one entry, with its file and line
// fixed as well as its text.
TEST_F(IntShaderTest, AnUndefinedQueueIsLoggedAndGives2000)
{
    IntShader shader;
    Tag(AddSubShader(shader, 0, {"Vertex"}), "Queue", "Geometry+");
    ScopedLogRecorder log;
    shader.PostParse();
    EXPECT_EQ(shader.GetRenderQueue(), 2000);
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Undefined Queue: 'Geometry+'");
    EXPECT_EQ(entries[0].file, "External/tintforge/Library/intshader");
    EXPECT_EQ(entries[0].line, 183);
}

// The flag compares tag ids, so this also checks that "True" and "TRUE" share the id of "true". A
// different word such as "yes" counts as false.
TEST_F(IntShaderTest, IgnoreProjectorTakesTrueInAnyCaseAndNothingElse)
{
    for (const auto& [value, expected] : {std::pair{"True", true}, std::pair{"yes", false}, std::pair{"TRUE", true}})
    {
        IntShader shader;
        Tag(AddSubShader(shader, 0, {"Vertex"}), "IgnoreProjector", value);
        shader.PostParse();
        EXPECT_EQ(shader.GetIgnoreProjector(), expected) << value;
    }
}

TEST_F(IntShaderTest, SettingTheSameMaximumLODSelectsNothingAgain)
{
    IntShader shader;
    AddSubShader(shader, 300, {"Vertex"});
    AddSubShader(shader, 200, {"ForwardBase"});
    shader.SetMaximumLOD(250);
    ASSERT_EQ(Best(shader), "-1 -1 1 -1");

    // A new subshader that a selection would pick for the vertex-lit path shows whether one ran.
    AddSubShader(shader, 100, {"Vertex"});
    shader.SetMaximumLOD(250);
    EXPECT_EQ(Best(shader), "-1 -1 1 -1") << "the same limit ran no selection";
    shader.SetMaximumLOD(260);
    // At 260 the subshader with LOD 300 is still too high, so the new one at index 2 takes the
    // vertex path. Forward keeps 1, because only a choice with a lower index on an earlier path
    // would hide it.
    EXPECT_EQ(Best(shader), "2 -1 1 -1");
}

// Only the second subshader has the tag, so reading the first alone gives -1 while the wider
// search goes on and finds it.
TEST_F(IntShaderTest, TagsAreReadFromTheFirstSubShaderOrFromAny)
{
    IntShader shader;
    AddSubShader(shader, 0, {"Vertex"});
    Tag(AddSubShader(shader, 0, {"Vertex"}), "RenderType", "Opaque");
    const int key = ShaderTags::GetTagId("RenderType");
    EXPECT_EQ(shader.GetTag(key, true), -1);
    EXPECT_EQ(shader.GetTag(key, false), ShaderTags::GetTagId("Opaque"));
}

TEST_F(IntShaderTest, ACopySharesThePassesAndStartsWithoutLightingPaths)
{
    SubShader original;
    original.AppendPass(MakePass("Vertex", "BASE"));
    original.SetLOD(150);
    original.GetTags()[ShaderTags::GetTagId("Queue")] = ShaderTags::GetTagId("Overlay");
    original.ComputeLightingPaths();
    ASSERT_EQ(original.GetLightingPathMask(), 1);

    std::unique_ptr<SubShader> copy = original.Clone();
    EXPECT_EQ(copy->GetPass(0), original.GetPass(0));
    // One reference belongs to each of the two lists.
    EXPECT_EQ(original.GetPass(0)->GetReferenceCount(), 2);
    EXPECT_EQ(copy->GetPassCount(), 1);
    EXPECT_EQ(copy->GetLOD(), 150);
    EXPECT_EQ(copy->GetTags(), original.GetTags());
    // The mask is not copied, although the original's was 1; it stays 0 until ComputeLightingPaths
    // runs on the copy.
    EXPECT_EQ(copy->GetLightingPathMask(), 0);
    copy.reset();
    EXPECT_EQ(original.GetPass(0)->GetReferenceCount(), 1) << "destroying the copy released its references";
}

TEST_F(IntShaderTest, AppendPassesNamedMatchesTheExactName)
{
    SubShader source;
    source.AppendPass(MakePass("Vertex", "BASE"));
    source.AppendPass(MakePass("Vertex", "OTHER"));
    source.AppendPass(MakePass("Vertex", "BASE"));
    SubShader target;
    EXPECT_EQ(source.AppendPassesNamed("base", target), 0) << "names compare with case";
    // The two matches are at source indices 0 and 2, and the checks below show that they keep that
    // order in the target.
    EXPECT_EQ(source.AppendPassesNamed("BASE", target), 2);
    EXPECT_EQ(target.GetPassCount(), 2);
    EXPECT_EQ(target.GetPass(0), source.GetPass(0));
    EXPECT_EQ(target.GetPass(1), source.GetPass(2));
    // The call adds its own reference, so the pass can be handed over straight from `source`, and
    // both subshaders can release it when they are destroyed.
    target.InsertPassAtFront(source.GetPass(1));
    EXPECT_EQ(target.GetPass(0), source.GetPass(1));
    EXPECT_EQ(target.GetPassCount(), 3);
}
