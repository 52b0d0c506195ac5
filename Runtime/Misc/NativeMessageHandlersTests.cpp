// The engine classes' own message handlers, as the engine's graphics start registers them: every class that has
// code in this build receives the messages of its row, and a camera hears its transform move.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
    // One expectation: the class with this ID must handle at least the listed messages.
    struct Row
    {
        int32_t classID;
        std::vector<const char*> messages;
    };

    // Class by class, the messages its native code handles.
    const Row kRows[] = {
        {20, {"OnTransformChanged"}},
        {23, {"OnTransformChanged", "OnDidModifyMeshBounds", "OnDidModifyMeshDelete", "OnDidModifyMesh"}},
        {25, {"OnTransformChanged", "OnLayersChanged"}},
        {33, {"OnDidAddComponent"}},
        {54, {"OnTransformChanged"}},
        {56, {"OnLayersChanged", "ForceRecreateCollider", "OnTransformChanged"}},
        {64, {"OnDidModifyMeshDelete"}},
        {81, {"OnDidAddComponent"}},
        {82, {"OnDidAddComponent"}},
        {96, {"OnTransformChanged"}},
        {102, {"OnDidAddComponent"}},
        {108, {"OnTransformChanged"}},
        {122, {"OnTransformChanged"}},
        {123, {"OnTransformChanged"}},
        {137, {"OnBecameVisible", "OnBecameInvisible", "OnDidModifyMeshDelete", "OnDidModifyMesh"}},
        {140, {"OnTransformChanged"}},
        {146, {"OnTransformChanged"}},
        {154, {"OnTerrainChanged"}},
        {193, {"OnWillRenderObject"}},
    };
    // Not a row of the table above, since its expected messages are worked out from the message
    // options instead of being listed.
    constexpr int32_t kScriptComponentClassID = 114;

    /// A class with code of its own, not a stand-in of the tests' registry.
    bool HasCode(int32_t classID)
    {
        // A registered class with size 0 counts as having no code, just like an ID that is not
        // registered.
        const RTTI* rtti = Object::ClassIDToRTTI(classID);
        return rtti != nullptr && rtti->size != 0;
    }

    class NativeMessageHandlers : public ::testing::Test
    {
    protected:
        // Runs once before the first test of the suite. The tables are built last, when the
        // classes have been registered and post-initialised.
        static void SetUpTestSuite()
        {
            ObjectTest::StartClassRegistry();
            Object::CallPostInitializeClasses();
            MessageHandler::BuildTables();
        }
    };
} // namespace

TEST_F(NativeMessageHandlers, EveryClassWithCodeReceivesTheMessagesOfItsRow)
{
    const MessageHandler& handler = GetMessageHandler();
    // Remembers which rows were really tested, because rows without code are skipped silently. The
    // camera check after the loop keeps the test from passing with every row skipped.
    std::vector<int32_t> checked;
    for (const Row& row : kRows)
    {
        if (!HasCode(row.classID))
            continue;
        checked.push_back(row.classID);
        for (const char* message : row.messages)
        {
            // A negative ID means that the name is unknown. The assertion ends the test there, so
            // such an ID is never used in the callback query.
            const int32_t messageID = handler.MessageNameToID(message);
            ASSERT_GE(messageID, 0) << message;
            // Checks one direction only: a message the class handles but the row does not list
            // goes unnoticed.
            EXPECT_TRUE(handler.HasMessageCallback(row.classID, messageID)) << row.classID << " " << message;
        }
    }
    EXPECT_NE(std::find(checked.begin(), checked.end(), Camera::kClassID), checked.end()) << "the camera has code";

    // The script component takes every message that scripts receive, and only those.
    ASSERT_TRUE(HasCode(kScriptComponentClassID));
    // Counted so that the loop cannot pass emptily: if no message were marked for scripts and the
    // class handled none, every comparison below would still hold.
    int scriptMessages = 0;
    for (int32_t messageID = 0; messageID < handler.GetMessageCount(); ++messageID)
    {
        // Bit 0 of the options marks a message that scripts receive; the other bits are ignored.
        const bool forScripts = (handler.GetMessage(messageID).options & 1u) != 0;
        scriptMessages += forScripts ? 1 : 0;
        // An equality, so it fails both for a script message without a callback and for a callback
        // on any other message.
        EXPECT_EQ(handler.HasMessageCallback(kScriptComponentClassID, messageID), forScripts)
            << handler.GetMessage(messageID).name;
    }
    EXPECT_GT(scriptMessages, 0);
}

TEST_F(NativeMessageHandlers, ACameraSeesItsTransformMove)
{
    auto* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
    gameObject->Reset();
    auto* transform = ObjectTest::Create<Transform>(Transform::kClassID);
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    auto* camera = ObjectTest::Create<Camera>(Camera::kClassID);
    camera->Reset();
    gameObject->AddComponentInternal(camera);
    // Activated once both components are attached, so the move below happens on a complete, active
    // camera.
    gameObject->Activate();

    const Vector3f position(1.0f, 2.0f, 3.0f);
    // The view space looks along negative z, so (1, 2, 3) becomes (1, 2, -3). Reading the matrix
    // before the move also matters: if this result were kept and reused, the check after the move
    // would fail.
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix().MultiplyPoint3(position), Vector3f(1, 2, -3)))
        << "at the origin the camera only flips z";
    transform->SetPosition(position);
    // Tested before the matrix is read again, so the flag is seen as the move left it.
    EXPECT_TRUE(camera->IsWorldToClipDirty());
    // The point is now the camera's own position: the differences 1-1, 2-2 and 3-3 are all zero,
    // whatever the sign of z.
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix().MultiplyPoint3(position), Vector3f(0, 0, 0)))
        << "the view follows the moved transform";
    // The objects were created by hand, so the test removes them itself.
    DestroyGameObjectHierarchy(*gameObject);
}
