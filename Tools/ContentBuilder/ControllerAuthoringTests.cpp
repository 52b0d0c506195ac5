// A character controller authors as plain fields; what the text leaves out keeps the values Reset gives a
// controller that has no game object yet.

#include "Runtime/Dynamics/CharacterController.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Hero writes the fields the test compares and Plain writes none of them, so a single build
    // shows both the values taken from the text and the defaults.
    const char* const kControllerScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Hero"
    m_Component: [2, 3]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: CharacterController
    id: 3
    m_GameObject: 1
    m_Height: 1.5
    m_Radius: 0.4
    m_SlopeLimit: 60
    m_StepOffset: 0.2
    m_SkinWidth: 0.05
    m_MinMoveDistance: 0.001
    m_Center: {x: 0, y: 0.75, z: 0}
  - class: GameObject
    id: 4
    m_Name: "Plain"
    m_Component: [5, 6]
    m_IsActive: 1
  - class: Transform
    id: 5
    m_GameObject: 4
  - class: CharacterController
    id: 6
    m_GameObject: 4
)";

    // Get gives null for a path ID with no object or with one of another class, so the loop can
    // probe numbers blindly. The controller found belongs to `file` and is valid only while that
    // lives.
    const CharacterController* ControllerNamed(const ContentTest::LoadedObjectFile& file, const std::string& name)
    {
        // The scene is small: its path IDs are few and low.
        for (int32_t pathID = 1; pathID < 64; ++pathID)
        {
            const CharacterController* controller = file.Get<CharacterController>(pathID);
            if (controller != nullptr && controller->GetGameObject() != nullptr &&
                name == controller->GetGameObject()->GetName())
                return controller;
        }
        return nullptr;
    }
} // namespace

TEST(ControllerAuthoringTest, TheFieldsBuildAsWrittenAndTheRestKeepTheResetValues)
{
    // LoadedObjectFile starts the registry too, but only after the build, which already looks
    // classes up by name.
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(
        sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kControllerScene}});
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    // A build can succeed and still warn, so empty messages are a condition of their own.
    EXPECT_EQ(messages, "");

    // A project's first scene goes into mainData behind the global managers. The path IDs there
    // are not the ids written in the scene, which is why the controllers are looked up by name.
    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const CharacterController* hero = ControllerNamed(mainData, "Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_FLOAT_EQ(hero->GetHeight(), 1.5f);
    EXPECT_FLOAT_EQ(hero->GetRadius(), 0.4f);
    EXPECT_FLOAT_EQ(hero->GetSlopeLimit(), 60.0f);
    EXPECT_FLOAT_EQ(hero->GetStepOffset(), 0.2f);
    EXPECT_FLOAT_EQ(hero->GetSkinWidth(), 0.05f);
    EXPECT_FLOAT_EQ(hero->GetMinMoveDistance(), 0.001f);
    EXPECT_EQ(hero->GetCenter(), Vector3f(0.0f, 0.75f, 0.0f));

    const CharacterController* plain = ControllerNamed(mainData, "Plain");
    ASSERT_NE(plain, nullptr);
    // The scene text gives none of these numbers, so they can come only from the class's defaults.
    EXPECT_FLOAT_EQ(plain->GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(plain->GetRadius(), 0.3f);
    EXPECT_FLOAT_EQ(plain->GetSlopeLimit(), 45.0f);
    EXPECT_FLOAT_EQ(plain->GetStepOffset(), 0.3f);
    EXPECT_FLOAT_EQ(plain->GetSkinWidth(), 0.08f);
    EXPECT_FLOAT_EQ(plain->GetMinMoveDistance(), 0.0f);
    EXPECT_EQ(plain->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
}
