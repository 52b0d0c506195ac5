#include "Runtime/Player/PlayerLoop.h"

#include "PlatformDependent/Linux/FixedFrameClock.h"
#include "PlatformDependent/Linux/GfxDeviceSetup.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/BehaviourTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/ScriptMessageQueue.h"
#include "Runtime/Utilities/TempBlockList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using BehaviourTest::Runs;

    void Record(const std::string& step)
    {
        Runs().push_back(step);
    }

    /// A manager in a table slot that records the player-loop hooks called on it.
    class RecordingManager : public GlobalGameManager
    {
    public:
        // Has no class ID of its own and reports that of GlobalGameManager. It is therefore made
        // unregistered and put straight into a slot, where the frame finds it by slot and not by
        // class.
        RecordingManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}
        int32_t GetDynamicClassID() const override { return GlobalGameManager::kClassID; }

        void FrameUpdate() override { Record(label + ".FrameUpdate"); }
        void BeginFixedSteps() override { Record(label + ".BeginFixedSteps"); }
        void BeforeRender() override { Record(label + ".BeforeRender"); }
        void FixedStep() override { Record(label + ".FixedStep"); }
        void EndFixedSteps() override { Record(label + ".EndFixedSteps"); }
        void PausedUpdate() override { Record(label + ".PausedUpdate"); }
        void NetworkUpdate() override { Record(label + ".NetworkUpdate"); }

        // Prefixes each recorded step, so "physics" gives "physics.FixedStep". It is set after
        // construction, before the manager goes into its slot.
        std::string label;
    };

    /// A behaviour of the generic update pass, which runs after the queued script messages.
    class GenericUpdateBehaviour : public BehaviourTest::TestBehaviour
    {
    public:
        GenericUpdateBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
            : TestBehaviour(allocator, mode), m_GenericNode(this)
        {
        }
        // Replaces the base's list membership: this behaviour joins the update manager's list
        // alone, so its Update is recorded in the later generic pass and not beside "B:Update".
        // The node is a member, so RemoveFromUpdateLists has to unlink it before the behaviour
        // goes away.
        void AddToUpdateLists() override { GetUpdateManager().AddBehaviour(m_GenericNode, 0); }
        void RemoveFromUpdateLists() override { m_GenericNode.RemoveFromList(); }

    private:
        BehaviourListNode m_GenericNode;
    };

    // A delayed call that records its pass and schedules itself again for the next pass of its mode.
    void RecordDelayedCall(Object* object, void* userData)
    {
        // The user data is the mode itself packed into the pointer, not an address, so nothing has
        // to outlive the call. Going through intptr_t keeps the conversion between pointer and
        // integer well defined.
        const int32_t mode = static_cast<int32_t>(reinterpret_cast<intptr_t>(userData));
        Record("delayed:" + std::to_string(mode));
        // Scheduling again with no delay and the same mode makes each pass of that mode visible.
        // The new call waits for the next pass, so a mode is recorded once per pass, and one that
        // has two passes in a frame shows up twice.
        GetDelayedCallManager().CallDelayed(&RecordDelayedCall, PPtr<Object>(object), 0.0f, userData, 0.0f, nullptr,
                                            mode);
    }

    // Stands in for delivery to scripts: it reports the message as handled and drops the receiver
    // and the argument, so a test sees only the method name.
    bool RecordScriptMessage(Fenra::GameObject&, const char* methodName, const ScriptMessageArgument&)
    {
        Record(std::string("message:") + methodName);
        return true;
    }

    /// The render manager's cameras: each one culled records its depth.
    void RecordCull(Fenra::Component* receiver, int32_t, MessageData&)
    {
        // The cast to int drops the decimals, so a camera of depth 1.0f is recorded as "camera
        // 1:OnPreCull".
        Record("camera " + std::to_string(static_cast<int>(static_cast<Camera&>(*receiver).GetDepth())) + ":OnPreCull");
    }

    // Each test starts from the state of program start with only the time, delayed-call and input
    // managers in place. Other managers are added by the tests that need them, and every slot
    // filled through the two setters is noted for TearDown.
    class PlayerLoopTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ResetPlayerLoopState();
            SetPlayerLoopPhaseObserver(nullptr);
            MessageHandler::BuildTables();
            SetManager(ManagerSlot::kTimeManager, TimeManager::kClassID);
            SetManager(ManagerSlot::kDelayedCallManager, DelayedCallManager::kClassID);
            SetManager(ManagerSlot::kInputManager, InputManager::kClassID);
            // The expected step counts rest on this length: a frame of 0.02 s owes one step, a
            // frame of 0.05 s owes two.
            GetTimeManager().SetFixedDeltaTime(0.02f);
            Runs().clear();
        }

        void TearDown() override
        {
            // The observer and the message function are global hooks, so they are cleared here or
            // they would still be called in the next test.
            SetPlayerLoopPhaseObserver(nullptr);
            SetSendMessageToScriptsFunction(nullptr);
            for (int32_t slot : m_Slots)
            {
                Object* manager = GetGameManager(slot);
                // The slot is emptied before the manager is destroyed, so no lookup can return a
                // pointer to a dead object in between.
                SetGameManager(slot, nullptr);
                DestroyObjectImmediate(manager);
            }
        }

        void SetManager(int32_t slot, int32_t classID)
        {
            Object* manager = ObjectTest::Create(classID);
            // A manager made in code has no loaded data, so Reset gives it its defaults and
            // AfterLoad follows, all before the slot makes it visible to others.
            manager->Reset();
            manager->AfterLoad(AfterLoadMode::Default);
            SetGameManager(slot, manager);
            m_Slots.push_back(slot);
        }

        RecordingManager& SetRecordingManager(int32_t slot, const std::string& label)
        {
            // Returns the manager by reference for convenience; TearDown still destroys it, so a
            // test must not delete it.
            auto* manager = ObjectTest::CreateUnregistered<RecordingManager>();
            manager->label = label;
            SetGameManager(slot, manager);
            m_Slots.push_back(slot);
            return *manager;
        }

        /// One frame that took `seconds` of real time (whole milliseconds).
        void Frame(double seconds)
        {
            m_Elapsed += seconds;
            // Ticks the clock until it reaches the requested total: Frame(0.02) adds 20 ticks of
            // 0.001 s and Frame(0.0) adds none. Comparing with a running total keeps rounding
            // errors from piling up over frames. The 1e-9 margin stops the loop when the clock is
            // a rounding error short of the total, where another whole millisecond would otherwise
            // be added.
            while (m_Clock.GetNow() + 1e-9 < m_Elapsed)
                m_Clock.AdvanceFrame();
            PlayerLoop(false, true);
        }

        /// A behaviour in the update, fixed-update and late-update lists, on an inactive game object.
        BehaviourTest::TestBehaviour& FixedAndLateBehaviour(Fenra::GameObject& gameObject, const std::string& label)
        {
            auto* behaviour = ObjectTest::CreateUnregistered<BehaviourTest::TestBehaviour>();
            behaviour->label = label;
            // Set while the game object is still inactive, so the choice of lists is known when
            // the caller activates it. Callers must call Activate themselves, or the behaviour
            // never runs.
            behaviour->joinsFixedAndLate = true;
            m_Scene.Track(*behaviour);
            gameObject.AddComponentInternal(behaviour);
            return *behaviour;
        }

        BehaviourTest::Scene m_Scene;
        // Millisecond ticks: the tests move real time by whole frames of their own.
        FixedFrameClock m_Clock{0.001};
        // The real time the test has asked for so far, in seconds; it only grows.
        double m_Elapsed = 0.0;
        std::vector<int32_t> m_Slots;
    };
} // namespace

TEST_F(PlayerLoopTest, OneFrameRunsEveryStepInItsOrder)
{
    // The handler is registered after SetUp built the message tables, so they are built once more
    // for the camera class to pick it up.
    MessageHandler::RegisterMessageHandler(Camera::kClassID, kPreCull, &RecordCull, 0);
    MessageHandler::BuildTables();
    CameraTest::Cameras cameras;
    cameras.Add(1.0f);
    SetRecordingManager(ManagerSlot::kPhysicsManager, "physics");
    SetRecordingManager(ManagerSlot::kNetworkManager, "network");
    SetRecordingManager(ManagerSlot::kMasterServerInterface, "masterServer");
    GUIManager::Create();

    Fenra::GameObject& receiver = m_Scene.MakeGameObject(false);
    // The queued message is addressed by name, so this has to match the "Receiver" passed to
    // PostScriptMessage below.
    receiver.SetName("Receiver");
    auto* transform = ObjectTest::Create<Transform>(Transform::kClassID);
    transform->Reset();
    m_Scene.Track(*transform);
    receiver.AddComponentInternal(transform);
    BehaviourTest::TestBehaviour& behaviour = FixedAndLateBehaviour(receiver, "B");
    behaviour.onUpdate = [](BehaviourTest::TestBehaviour&)
    {
        // An event is queued before the measured frame. Recording a count of 0 here shows that the
        // frame has already drained the queue when Update runs.
        Record("guiQueue:" + std::to_string(GetGUIManager().GetQueuedEventCount()));
        // Three allocations of a full block each cannot share one block, so the scratch list has
        // grown by the end of Update. The check after the frame then shows that the extra blocks
        // were given back.
        for (int i = 0; i < 3; ++i)
            gFrameScratch.Allocate(gFrameScratch.GetBlockSize(), 16);
    };
    auto* generic = ObjectTest::CreateUnregistered<GenericUpdateBehaviour>();
    generic->label = "Generic";
    m_Scene.Track(*generic);
    receiver.AddComponentInternal(generic);
    receiver.Activate();
    // One self-repeating call per mode. The mode is passed twice: as user data, so the call can
    // name itself, and as the last argument, which selects the pass.
    for (int32_t mode : {DelayedCallMode::kFrameStart, DelayedCallMode::kFixedStep, DelayedCallMode::kFrame,
                         DelayedCallMode::kEndOfFrame})
        GetDelayedCallManager().CallDelayed(&RecordDelayedCall, PPtr<Object>(&receiver), 0.0f,
                                            reinterpret_cast<void*>(static_cast<intptr_t>(mode)), 0.0f, nullptr, mode);
    SetSendMessageToScriptsFunction(&RecordScriptMessage);

    // Past the time manager's first two frames (time 0, then one fixed step), so this frame steps once.
    Frame(0.0);
    Frame(0.02);
    // Drops what the two warm-up frames recorded, so the list holds the measured frame alone.
    Runs().clear();
    GetGUIManager().QueueEvent(InputEvent());
    PostScriptMessage("Receiver", "OnPing", ScriptMessageArgument());
    Frame(0.02);

    // The numbers are the mode values: 4 is the frame start, 1 the fixed step, 2 the frame and 32
    // the end of the frame. "delayed:2" appears twice because that mode has a pass after Update
    // and another after LateUpdate. The queued message arrives after BeforeRender, ahead of the
    // generic behaviours and of the first camera.
    const std::vector<std::string> expected = {
        "delayed:4",
        "physics.BeginFixedSteps",
        "B:FixedUpdate",
        "physics.FixedStep",
        "delayed:1",
        "physics.EndFixedSteps",
        "B:Update",
        "guiQueue:0",
        "delayed:2",
        "physics.FrameUpdate",
        "network.NetworkUpdate",
        "masterServer.NetworkUpdate",
        "B:LateUpdate",
        "delayed:2",
        "physics.BeforeRender",
        "message:OnPing",
        "Generic:Update",
        "camera 1:OnPreCull",
        "delayed:32",
    };
    EXPECT_EQ(Runs(), expected);
    EXPECT_EQ(GetFrameTimings().fixedStepCount, 1);
    EXPECT_EQ(gFrameScratch.DescribeBlocks().size(), 1u) << "the scratch list keeps its first block";
    GUIManager::Destroy();
}

TEST_F(PlayerLoopTest, TheObserverIsToldEachScriptPartAsItBeginsAndEnds)
{
    GUIManager::Create();
    Fenra::GameObject& gameObject = m_Scene.MakeGameObject(false);
    FixedAndLateBehaviour(gameObject, "B");
    gameObject.Activate();
    for (int32_t mode : {DelayedCallMode::kFrameStart, DelayedCallMode::kFixedStep, DelayedCallMode::kFrame,
                         DelayedCallMode::kEndOfFrame})
        GetDelayedCallManager().CallDelayed(&RecordDelayedCall, PPtr<Object>(&gameObject), 0.0f,
                                            reinterpret_cast<void*>(static_cast<intptr_t>(mode)), 0.0f, nullptr, mode);
    SetPlayerLoopPhaseObserver(
        [](PlayerLoopPhase phase)
        {
            // Indexed by the enum's value, so the names have to stay in the order in which
            // PlayerLoopPhase declares its parts.
            static const char* const kNames[] = {"Idle",  "FrameStart", "FixedUpdate", "FixedStep", "Update",
                                                 "Frame", "LateUpdate", "LateFrame",   "GUI",       "EndOfFrame"};
            // A part is written as an opening bracket with its name and Idle as a closing bracket,
            // so whatever ran inside a part stands between the two. A missing Idle or nested parts
            // would show as unbalanced brackets.
            Record(phase == PlayerLoopPhase::Idle ? "]" : std::string("[") + kNames[static_cast<int>(phase)]);
        });

    Frame(0.0);
    Frame(0.02);
    Runs().clear();
    Frame(0.02);

    // Both GUI parts are announced although no event is queued and no GUI script exists, so their
    // brackets are empty. The frame's two passes of mode 2 are told apart here as Frame and
    // LateFrame.
    const std::vector<std::string> expected = {
        "[FrameStart",
        "delayed:4",
        "]",
        "[FixedUpdate",
        "B:FixedUpdate",
        "]",
        "[FixedStep",
        "delayed:1",
        "]",
        "[GUI",
        "]",
        "[Update",
        "B:Update",
        "]",
        "[Frame",
        "delayed:2",
        "]",
        "[LateUpdate",
        "B:LateUpdate",
        "]",
        "[LateFrame",
        "delayed:2",
        "]",
        "[GUI",
        "]",
        "[EndOfFrame",
        "delayed:32",
        "]",
    };
    EXPECT_EQ(Runs(), expected);

    // Without rendering the frame has no repaint and no end of frame.
    Runs().clear();
    // Called directly and not through Frame, because the helper always renders. The clock does not
    // move, and only the counts of two parts are checked.
    PlayerLoop(true, false);
    EXPECT_EQ(std::count(Runs().begin(), Runs().end(), "[GUI"), 1) << "only the queued events' part";
    EXPECT_EQ(std::count(Runs().begin(), Runs().end(), "[EndOfFrame"), 0);
    GUIManager::Destroy();
}

TEST_F(PlayerLoopTest, FixedStepsFollowTheClockAndTimeScaleZeroStepsPhysicsByZero)
{
    SetRecordingManager(ManagerSlot::kPhysicsManager, "physics");
    Frame(0.0);
    Frame(0.02);
    // After the warm-up the fixed time has caught up with the frame time, so the next frame starts
    // with no remainder and its step count depends on its own length alone.
    EXPECT_EQ(GetTimeManager().GetFixedTime(), GetTimeManager().GetCurTime());

    Runs().clear();
    Frame(0.05);
    EXPECT_EQ(GetFrameTimings().fixedStepCount, 2) << "0.05 s of frame time holds two 0.02 s steps";
    const std::vector<std::string> twoSteps = {"physics.BeginFixedSteps", "physics.FixedStep",
                                               "physics.FixedStep",       "physics.EndFixedSteps",
                                               "physics.FrameUpdate",     "physics.BeforeRender"};
    EXPECT_EQ(Runs(), twoSteps);
    // Two steps use 0.04 s of the 0.05 s, and the remaining 0.01 s is carried over until later
    // frames fill up a step.
    EXPECT_NEAR(GetTimeManager().GetCurTime() - GetTimeManager().GetFixedTime(), 0.01, 1e-6);

    GetTimeManager().SetTimeScale(0.0f);
    // Real time goes on by 0.05 s a frame but is scaled to nothing. Several frames are run to show
    // that the 0.01 s left over never grows into a step, and that the paused hook is called each
    // time in place of the fixed steps.
    for (int frame = 0; frame < 3; ++frame)
    {
        Runs().clear();
        Frame(0.05);
        EXPECT_EQ(Runs().front(), "physics.PausedUpdate") << "frame " << frame;
        EXPECT_EQ(GetFrameTimings().fixedStepCount, 0);
    }
}

TEST_F(PlayerLoopTest, ReentryIsRefusedAndTheOuterFrameCarriesOn)
{
    Fenra::GameObject& gameObject = m_Scene.MakeGameObject(false);
    BehaviourTest::TestBehaviour& behaviour = FixedAndLateBehaviour(gameObject, "B");
    gameObject.Activate();
    Frame(0.0);
    ObjectTest::LogRecorder log;
    // Update calls the loop from inside the frame. The inner call still returns true, so a caller
    // cannot tell from the result that it was refused; the log entry is the only sign.
    behaviour.onUpdate = [](BehaviourTest::TestBehaviour&) { EXPECT_TRUE(PlayerLoop(false, true)); };
    Runs().clear();
    Frame(0.02);

    ASSERT_EQ(log.Count("PlayerLoop called recursively!"), 1);
    for (const ObjectTest::LogRecord& entry : log.Entries())
    {
        if (entry.message == "PlayerLoop called recursively!")
        {
            EXPECT_EQ(entry.file, "Runtime/Misc/Player");
        }
    }
    const std::vector<std::string> expected = {"B:FixedUpdate", "B:Update", "B:LateUpdate"};
    EXPECT_EQ(Runs(), expected) << "the inner call ran nothing, the outer frame ran to its end";

    Runs().clear();
    Frame(0.02);
    EXPECT_EQ(log.Count("PlayerLoop called recursively!"), 2) << "the guard is cleared after each frame";
}

TEST_F(PlayerLoopTest, TextFieldTakingInputDuringTheFrameResetsTheAxes)
{
    InputManager& input = GetInputManager();
    BehaviourTest::TestBehaviour& behaviour = m_Scene.AddBehaviour("B");
    // Captured by reference, so changing it between frames changes what the next Update does.
    bool takeInput = false;
    behaviour.onUpdate = [&takeInput](BehaviourTest::TestBehaviour&)
    {
        // Presses the key anew in every Update. Whether it is still held after the frame therefore
        // shows what the rest of that same frame did to the input state.
        GetInputManager().SetKeyState(KeyCode::Mouse0 + 1, true);
        GetInputManager().SetTextFieldInput(takeInput);
    };
    Frame(0.0);
    EXPECT_TRUE(input.GetKey(KeyCode::Mouse0 + 1)) << "without a text field the key stays held";

    // The reset depends on the change within a frame: text input is off when this frame starts and
    // on when it ends, so the held key is cleared.
    takeInput = true;
    Frame(0.02);
    EXPECT_FALSE(input.GetKey(KeyCode::Mouse0 + 1)) << "the text field took input this frame";

    // Already taking input at the start of the frame: nothing is reset.
    Frame(0.02);
    EXPECT_TRUE(input.GetKey(KeyCode::Mouse0 + 1));
}

namespace
{
    std::vector<int32_t> s_PauseMessages;
    void RecordPause(Fenra::Component*, int32_t, MessageData& data)
    {
        // The message carries a bool, read here as an integer: 1 for pausing and 0 for resuming.
        s_PauseMessages.push_back(data.GetInt());
    }
} // namespace

TEST_F(PlayerLoopTest, PauseChangesSendOnApplicationPauseOnce)
{
    constexpr int32_t kBoxCollider = 65;
    MessageHandler::RegisterMessageHandler(kBoxCollider, kApplicationPause, &RecordPause, MessageData::kBool);
    // Without a rebuild the tables from SetUp would not know the handler registered just above,
    // and the component would receive nothing.
    MessageHandler::BuildTables();
    Fenra::GameObject& gameObject = m_Scene.MakeGameObject(false);
    gameObject.AddComponentInternal(ObjectTest::Create<Fenra::Component>(kBoxCollider));
    gameObject.Activate();
    s_PauseMessages.clear();

    SetPlayerPause(PlayerPause::kPaused);
    EXPECT_EQ(GetPlayerPause(), PlayerPause::kRunning) << "before the build settings exist nothing changes";
    EXPECT_TRUE(s_PauseMessages.empty());

    SetManager(ManagerSlot::kBuildSettings, BuildSettings::kClassID);
    CreateScreenManager();
    SetManager(ManagerSlot::kAudioManager, AudioManager::kClassID);
    // Set to true first, so that the later check for false shows that pausing cleared it.
    GetScreenManager().SetMouseInsideWindow(true);

    SetPlayerPause(PlayerPause::kPaused);
    SetPlayerPause(PlayerPause::kPaused);
    // Asking for a quiet pause while fully paused is ignored: the state stays kPaused and no
    // second message goes out.
    SetPlayerPause(PlayerPause::kPausedQuietly);
    EXPECT_EQ(GetPlayerPause(), PlayerPause::kPaused);
    EXPECT_TRUE(GetAudioManager().GetPause());
    EXPECT_FALSE(GetScreenManager().GetMouseInsideWindow());
    EXPECT_FALSE(GetScreenManager().GetAllowCursorLock());
    EXPECT_EQ(s_PauseMessages, std::vector<int32_t>{1}) << "pausing twice sends one message";

    SetPlayerPause(PlayerPause::kRunning);
    EXPECT_FALSE(GetAudioManager().GetPause());
    EXPECT_EQ(s_PauseMessages, (std::vector<int32_t>{1, 0}));

    // A quiet pause sends nothing either way in.
    SetPlayerPause(PlayerPause::kPausedQuietly);
    EXPECT_EQ(s_PauseMessages.size(), 2u);
    // The screen manager was not created through SetManager, so TearDown does not know of it and
    // it has to be released here.
    ReleaseScreenManager();
}

namespace
{
    int s_Presents = 0;
} // namespace

TEST_F(PlayerLoopTest, TheFirstFramePresentsNothingAndEachLaterOneThePrevious)
{
    GLES20TestSupport::DeviceSetup setup;
    // Needs a real graphics context, so the test is skipped, not failed, on a machine that cannot
    // make one.
    if (!setup.Create())
        GTEST_SKIP() << "No OpenGL ES 2.0 context can be made on this machine";
    s_Presents = 0;
    SetPresentRoutine([] { ++s_Presents; });
    std::vector<int> presentsSeenInUpdate;
    BehaviourTest::TestBehaviour& behaviour = m_Scene.AddBehaviour("B");
    // Records the number of presents at the moment Update runs. Three frames give 0, 1 and 2,
    // which places the present before Update in each frame after the first.
    behaviour.onUpdate = [&presentsSeenInUpdate](BehaviourTest::TestBehaviour&)
    { presentsSeenInUpdate.push_back(s_Presents); };

    Frame(0.0);
    EXPECT_EQ(s_Presents, 0) << "nothing is rendered before the first frame";
    Frame(0.02);
    Frame(0.02);
    EXPECT_EQ(presentsSeenInUpdate, (std::vector<int>{0, 1, 2})) << "each frame shows the previous one first";

    // A batch run presents nothing at all.
    PlayerLoop(true, true);
    EXPECT_EQ(s_Presents, 2);
    // The routine is a global hook; it is cleared so that later tests do not count into this
    // variable.
    SetPresentRoutine(nullptr);
}
