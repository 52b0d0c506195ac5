// Occlusion areas author as their plain fields; a field left out keeps the component's default.

#include "Runtime/Camera/OcclusionArea.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // The `second` of a component pair is the id of an object further down: 2 is the transform and
    // 3 the occlusion area, and both refer back to game object 1. The area says nothing about
    // being a target volume, which is what the default check relies on.
    const char* const kOcclusionScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Courtyard"
    m_Component: [{first: 4, second: 2}, {first: 192, second: 3}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: OcclusionArea
    id: 3
    m_GameObject: 1
    m_Size: {x: 40, y: 12.5, z: 30}
    m_Center: {x: 0, y: 6, z: -2}
    m_IsViewVolume: false
    m_TargetResolution: 16
)";
} // namespace

TEST(OcclusionAreaAuthoringTest, TheFieldsBuildAsWrittenAndALeftOutOneKeepsItsDefault)
{
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(sources,
                           {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kOcclusionScene}});
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    // A successful build could still have reported something, so the messages must be empty too.
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const OcclusionArea* area = mainData.FindFirst<OcclusionArea>();
    ASSERT_NE(area, nullptr);
    // Exact comparison works here because 40, 12.5 and the other numbers have exact float
    // representations.
    EXPECT_EQ(area->GetSize(), Vector3f(40.0f, 12.5f, 30.0f));
    EXPECT_EQ(area->GetCenter(), Vector3f(0.0f, 6.0f, -2.0f));
    EXPECT_FALSE(area->IsViewVolume());
    EXPECT_TRUE(area->IsTargetVolume()) << "left out: the default";
    EXPECT_EQ(area->GetTargetResolution(), 16);
}
