/*
 * Builds small data folders from scenes that hold an imported animation clip and checks what comes
 * out. The fixture writes the sources into a temporary folder and runs the whole folder builder on
 * them, so the importer is exercised together with the steps around it. Where the build succeeds,
 * mainData is read back, either as loaded objects or as a text dump. One clip text, kWalk, serves
 * both as a file of its own and in place, and the last test feeds in faulty texts and looks for
 * the message each one gives.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Tools/ContentBuilder/ClassCatalog.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using ContentTest::LoadedObjectFile;

    /// A scene holding one clip whose import is given in place (indented text) or names a file.
    std::string ClipSource(const std::string& import)
    {
        // An import with a line break is taken as YAML and goes below `import:`, so it must bring
        // its own indentation, deeper than the four spaces of that key. One without a line break
        // is a file name and stays on the same line. A one-line import in place therefore still
        // needs its closing line break.
        return "objects:\n  - class: AnimationClip\n    id: 1\n    m_Name: \"Walk\"\n    m_SampleRate: 30\n"
               "    import:" +
               (import.find('\n') == std::string::npos ? " " + import + "\n" : "\n" + import);
    }

    // Yields one rotation, one position and one float curve. The position keys carry slopes and
    // the others do not, so both ways are covered, and the events stand in reverse time order,
    // which gives the check of their order something to prove.
    const char* const kWalk = R"(      curves:
        - path: Arm
          class: Transform
          attribute: m_LocalRotation.w
          keys: [[0, 1], [1, 0.5], [2, 1]]
        - {path: Arm, class: Transform, attribute: m_LocalPosition.y, keys: [[0, 0, 4, 4], [2, 2, 0, 0]]}
        - {class: Camera, attribute: field of view, keys: [[0, 60], [2, 30]]}
      events:
        - {time: 1.5, function: Land}
        - {time: 0.5, function: Step, data: left, float: 1.5, int: -3}
      compressed: true
)";

    class AnimationClipImporterTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        // Returns whether the build succeeded and leaves its messages in m_Diagnostics. They are
        // replaced on each call, so a test that builds several times, as EachMistakeIsNamed does,
        // cannot find a message left by an earlier build.
        bool Build(const std::string& scene, const std::string& clipFile = std::string())
        {
            ContentTest::WriteTree(m_Sources,
                                   {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", scene}});
            if (!clipFile.empty())
                m_Sources.Write("Clips/Walk.clip", clipFile);
            DataFolderOptions options;
            options.sourceRoot = m_Sources.Path();
            options.dataFolder = m_Data.Path();
            m_Diagnostics = BuildDiagnostics();
            CommitReport report;
            return BuildDataFolder(options, m_Catalog, m_Diagnostics, report);
        }

        // Searches by type, so a test need not know which id the clip has in the built file.
        // Returns the first clip in table order, or nullptr if there is none, which callers assert
        // against before using it.
        static const AnimationClip* FindClip(const LoadedObjectFile& file)
        {
            for (const ObjectTableEntry& entry : file.File().GetObjectTable())
                if (const AnimationClip* clip = file.Get<AnimationClip>(entry.pathID))
                    return clip;
            return nullptr;
        }

        TemporaryFolder m_Sources;
        TemporaryFolder m_Data;
        ClassCatalog m_Catalog;
        BuildDiagnostics m_Diagnostics;
    };
} // namespace

TEST_F(AnimationClipImporterTest, ACurveTextBuildsTheClipAsScriptsWould)
{
    // The same text as a file of its own under the sources, with its indentation taken off.
    std::string text = kWalk;
    // Takes six spaces off after each line break: a line indented by eight keeps two. The search
    // resumes at the same line break, so this counts on no line being indented by twelve or more;
    // the deepest in kWalk has ten.
    for (size_t at = 0; (at = text.find("\n      ", at)) != std::string::npos;)
        text.erase(at + 1, 6);
    // The first line has no line break before it, so the loop did not reach it.
    text.erase(0, 6);
    ASSERT_TRUE(Build(ClipSource("Clips/Walk.clip"), text)) << m_Diagnostics.FormatAll();
    const LoadedObjectFile file(m_Data / "mainData");
    const AnimationClip* clip = FindClip(file);
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Walk");
    EXPECT_EQ(clip->GetSampleRate(), 30.0f) << "fields beside the import stay the source's";
    EXPECT_TRUE(clip->GetCompressed());

    ASSERT_EQ(clip->GetRotationCurves().size(), 1u) << "unpacked on read";
    const AnimationCurveQuat& rotation = clip->GetRotationCurves()[0].curve;
    ASSERT_EQ(rotation.GetKeyCount(), 3u);
    EXPECT_FLOAT_EQ(rotation.GetKey(1).time, 1.0f);
    // The text writes 0.5 for this key and gives no other component, so bringing the rotation to
    // length 1 turns w into 1.
    EXPECT_NEAR(rotation.GetKey(1).value.w, 1.0f, 0.01f) << "packed rotations come back of length 1";
    // The value falls from 1 at time 0 to 0.5 at time 1, a slope of (0.5 - 1) / (1 - 0) = -0.5.
    // The tolerance leaves room for what packing loses.
    EXPECT_NEAR(rotation.GetKey(0).inSlope.w, -0.5f, 0.05f) << "keys without slopes are smoothed";

    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    const Vector3Keyframe& start = clip->GetPositionCurves()[0].curve.GetKey(0);
    EXPECT_EQ(start.outSlope.y, 4.0f) << "given slopes are kept";
    EXPECT_EQ(clip->GetPositionCurves()[0].path, "Arm");

    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip->GetFloatCurves()[0].classID, 20);
    EXPECT_EQ(clip->GetFloatCurves()[0].attribute, "field of view");
    EXPECT_EQ(clip->GetFloatCurves()[0].path, "");

    ASSERT_EQ(clip->GetEvents().size(), 2u);
    // The text lists Land at 1.5 first and Step at 0.5 second.
    EXPECT_EQ(clip->GetEvents()[0].functionName, "Step") << "events in time order";
    EXPECT_EQ(clip->GetEvents()[0].data, "left");
    EXPECT_EQ(clip->GetEvents()[0].floatParameter, 1.5f);
    EXPECT_EQ(clip->GetEvents()[0].intParameter, -3);
}

TEST_F(AnimationClipImporterTest, AScriptFieldsCurveKeepsItsScript)
{
    // Has to be in place before Build, which resolves the curve's reference. The 1 in
    // "Scripts.yaml:1" is the id given to the script here.
    m_Sources.Write("Scripts.yaml",
                    "objects:\n  - class: MonoScript\n    id: 1\n    m_Name: \"Mover\"\n    m_ClassName: \"Mover\"\n");
    ASSERT_TRUE(Build(ClipSource("      curves:\n"
                                 "        - {class: MonoBehaviour, script: \"Scripts.yaml:1\", attribute: speed,\n"
                                 "           keys: [[0, 0], [1, 1]]}\n")))
        << m_Diagnostics.FormatAll();
    const LoadedObjectFile file(m_Data / "mainData");
    const AnimationClip* clip = FindClip(file);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
    const FloatCurve& curve = clip->GetFloatCurves()[0];
    EXPECT_EQ(curve.classID, 114);
    EXPECT_EQ(curve.attribute, "speed");
    // The script is stored with the other script assets, in a file of their own: the curve refers there.
    std::string text;
    ASSERT_TRUE(DumpObjectFile(ContentTest::ReadBytes(m_Data / "mainData"), "Walk", m_Catalog, m_Diagnostics, text))
        << m_Diagnostics.FormatAll();
    // Only the rest of this one line is examined, so a mention of the shared assets elsewhere in
    // the dump cannot satisfy the test. The id after the colon is left open.
    const size_t script = text.find("script:");
    ASSERT_NE(script, std::string::npos) << text;
    const std::string reference = text.substr(script, text.find('\n', script) - script);
    EXPECT_NE(reference.find("script: \"sharedassets0.assets:"), std::string::npos) << reference;
}

TEST_F(AnimationClipImporterTest, TheDumpBuildsBackToTheSameBytes)
{
    ASSERT_TRUE(Build(ClipSource(kWalk))) << m_Diagnostics.FormatAll();
    const std::vector<uint8_t> bytes = ContentTest::ReadBytes(m_Data / "mainData");
    std::string text;
    ASSERT_TRUE(DumpObjectFile(bytes, "Walk", m_Catalog, m_Diagnostics, text)) << m_Diagnostics.FormatAll();
    // Makes sure the dump holds the rotations in their packed form, so the comparison below covers
    // that form as well.
    EXPECT_NE(text.find("m_CompressedRotationCurves"), std::string::npos) << text;
    std::vector<uint8_t> rebuilt;
    ASSERT_TRUE(BuildSingleObjectFileFromText(text, "dump.yaml", m_Catalog, m_Diagnostics, rebuilt))
        << m_Diagnostics.FormatAll();
    // Compares whole files, so a field lost or rounded on the way through the text would show up
    // as a difference.
    EXPECT_EQ(rebuilt, bytes);
}

TEST_F(AnimationClipImporterTest, EachMistakeIsNamed)
{
    // message need only occur somewhere in the diagnostics, since ImportRequest::Error adds the
    // file, the line and the object to it.
    struct Case
    {
        const char* import;
        const char* message;
    };
    // The reader stops at the first problem, so the order of its checks decides which message
    // appears. {time: 1} passes the time check and fails for its missing function, while
    // {function: Step} already fails at the time, which is read first.
    const Case cases[] = {
        {"      curves: [{class: Transform, attribute: m_LocalPosition.x, keys: [[0, 0], [0, 1]]}]\n",
         "curve 1, key 2: another key has the same time"},
        {"      curves: [{class: Texture2D, attribute: m_Foo, keys: [[0, 0]]}]\n",
         "curve 1: 'Texture2D' is no component class"},
        {"      curves: [{class: Camera, keys: [[0, 0]]}]\n", "curve 1 has no attribute"},
        {"      curves: [{class: Camera, attribute: m_Depth, keys: [[0]]}]\n",
         "curve 1, key 1 must be [time, value] or [time, value, in slope, out slope]"},
        {"      curves: [{class: Camera, attribute: m_Depth, keys: [[.nan, 0]]}]\n",
         "curve 1, key 1's time must be a finite number"},
        {"      events: [{time: 1}]\n", "event 1 names no function"},
        {"      speed: 2\n", "'speed' is not a key of an animation clip"},
        {"      compressed: maybe\n", "compressed must be true or false"},
        {"      curves: [{class: Camera, attribute: m_Depth}]\n", "curve 1 needs a list of keys"},
        {"      events: [{function: Step}]\n", "event 1's time must be a finite number"},
        {"      curves: [{class: Camera, attribute: m_Depth, script: \"Scripts.yaml:1\", keys: [[0, 0]]}]\n",
         "curve 1: only a MonoBehaviour curve names a script"},
        {"      curves: [{class: MonoBehaviour, attribute: speed, keys: [[0, 0]]}]\n",
         "curve 1 names no script: give the script whose field it animates"},
        {"      curves: [{class: MonoBehaviour, attribute: speed, script: \"Scripts.yaml:x\", keys: [[0, 0]]}]\n",
         "curve 1's script must be a reference (\"file:id\" or an id), not 'Scripts.yaml:x'"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Build(ClipSource(c.import))) << c.import;
        EXPECT_NE(m_Diagnostics.FormatAll().find(c.message), std::string::npos) << c.import << " gave\n"
                                                                                << m_Diagnostics.FormatAll();
    }
}
