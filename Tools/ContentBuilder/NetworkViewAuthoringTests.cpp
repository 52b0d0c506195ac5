// Network views author as plain fields: the mode, the observed component by id and the view ID as its number
// and kind.

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkView.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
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
} // namespace

TEST(NetworkViewAuthoringTest, AViewBuildsFromItsFields)
{
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    std::string messages;
    ContentTest::WriteTree(
        sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kNetworkViewScene}});
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    EXPECT_EQ(messages, "");
    ContentTest::LoadedObjectFile mainData(data / "mainData");
    const NetworkView* view = mainData.FindFirst<NetworkView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetStateSynchronization(), NetworkStateSynchronization::kUnreliable);
    EXPECT_EQ(view->GetViewID(), NetworkViewID::MakeSceneID(7));
    EXPECT_EQ(view->GetObserved(), mainData.FindFirst<Transform>());
}
