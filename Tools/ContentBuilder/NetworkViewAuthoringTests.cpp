// Network views author as plain fields: the mode, the observed component by id and the view ID as its number
// and kind.

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkView.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    // The components are written as first/second pairs here, while NetworkViewCube lists bare ids.
    // The last test expects these values: mode 2 as kUnreliable, object 2 as the observed
    // Transform and view ID 7 of type 1 as scene ID 7.
    const char* const kNetworkViewScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Cube"
    m_Component: [{first: 4, second: 2}, {first: 148, second: 3}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: NetworkView
    id: 3
    m_GameObject: 1
    m_StateSynchronization: 2
    m_Observed: 2
    m_ViewID: {m_ID: 7, m_Type: 1}
)";
    /// A cube with a view whose m_ViewID line is given (or left out when empty).
    std::string NetworkViewCube(int id, const std::string& viewIDLine)
    {
        // A cube takes three ids in a row: the game object, its Transform and its view.
        // NetworkViewCube(10, ...) uses 10, 11 and 12, so callers keep their ids at least three
        // apart.
        const std::string view = std::to_string(id + 2);
        return "  - class: GameObject\n    id: " + std::to_string(id) + "\n    m_Name: \"Cube\"\n    m_Component: [" +
               std::to_string(id + 1) + ", " + view +
               "]\n    m_IsActive: 1\n  - class: Transform\n    id: " + std::to_string(id + 1) +
               "\n    m_GameObject: " + std::to_string(id) + "\n  - class: NetworkView\n    id: " + view +
               "\n    m_GameObject: " + std::to_string(id) + "\n" +
               (viewIDLine.empty() ? std::string() : "    m_ViewID: " + viewIDLine + "\n");
    }

    // Takes the object entries without the "objects:" line, which the constructor puts in front. A
    // failed build leaves `mainData` null, so a test asserts `built` before it uses the file.
    struct BuiltNetworkViewScene
    {
        explicit BuiltNetworkViewScene(const std::string& scene)
        {
            ObjectTest::StartClassRegistry();
            ContentTest::WriteTree(sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                                             {"Scene.yaml", "objects:\n" + scene}});
            built = ContentTest::BuildData(sources, data, messages);
            if (built)
                mainData = std::make_unique<ContentTest::LoadedObjectFile>(data / "mainData");
        }

        TemporaryFolder sources;
        TemporaryFolder data;
        std::string messages;
        bool built = false;
        // Held by pointer because the file exists only after the build. Declared after the
        // folders, it is destroyed before the one it was loaded from.
        std::unique_ptr<ContentTest::LoadedObjectFile> mainData;
    };
} // namespace

TEST(NetworkViewAuthoringTest, ViewsWithoutAnIDTakeTheNextSceneIDsInSourceOrder)
{
    const BuiltNetworkViewScene scene(NetworkViewCube(1, "") + NetworkViewCube(10, "{m_ID: 4, m_Type: 1}") +
                                      NetworkViewCube(20, "") + NetworkViewCube(30, "{m_ID: 9, m_Type: 0}"));
    ASSERT_TRUE(scene.built) << scene.messages;
    std::vector<NetworkViewID> ids;
    // Walks the path IDs upwards, and the expected list relies on that matching the source order.
    // The bound only has to exceed the number of objects, of which the four cubes give twelve.
    for (int32_t pathID = 1; pathID < 100; ++pathID)
    {
        if (const NetworkView* view = scene.mainData->Get<NetworkView>(pathID))
            ids.push_back(view->GetViewID());
    }
    // The highest scene ID given is 4, so the two views without one take 5 and 6, although the
    // view with 4 comes after the first of them. The 9 is of type 0, an allocated ID, and does not
    // count; otherwise they would get 10 and 11.
    const std::vector<NetworkViewID> expected = {NetworkViewID::MakeSceneID(5), NetworkViewID::MakeSceneID(4),
                                                 NetworkViewID::MakeSceneID(6), NetworkViewID::MakeAllocatedID(9)};
    EXPECT_EQ(ids, expected);
}

TEST(NetworkViewAuthoringTest, TwoViewsWithOneSceneIDAreABuildError)
{
    // The first cube starts at id 1, so its view is object 3. The message therefore has two
    // threes: the scene view ID and the object that already holds it.
    const BuiltNetworkViewScene scene(NetworkViewCube(1, "{m_ID: 3, m_Type: 1}") +
                                      NetworkViewCube(10, "{m_ID: 3, m_Type: 1}"));
    EXPECT_FALSE(scene.built);
    EXPECT_NE(scene.messages.find("scene view ID 3 is already the view ID of object 3"), std::string::npos)
        << scene.messages;
}

TEST(NetworkViewAuthoringTest, AViewBuildsFromItsFields)
{
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    std::string messages;
    ContentTest::WriteTree(
        sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kNetworkViewScene}});
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    // Success alone is not enough: the build must also leave no message.
    EXPECT_EQ(messages, "");
    ContentTest::LoadedObjectFile mainData(data / "mainData");
    const NetworkView* view = mainData.FindFirst<NetworkView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetStateSynchronization(), NetworkStateSynchronization::kUnreliable);
    EXPECT_EQ(view->GetViewID(), NetworkViewID::MakeSceneID(7));
    // Compares pointers, so the reference has to resolve to the loaded object itself. The scene
    // has one Transform, which makes FindFirst unambiguous.
    EXPECT_EQ(view->GetObserved(), mainData.FindFirst<Transform>());
}
