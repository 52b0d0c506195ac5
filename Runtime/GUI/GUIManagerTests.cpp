/*
 * Checks the GUI manager's dispatch by having fake scripts and a fake managed side write each call
 * into one shared log, which the tests compare with the expected sequence. The GUIDispatch fixture
 * owns the log, a manager of its own and both kinds of fake. A typical test adds scripts, sends an
 * event through Dispatch or Repaint, and takes the log, which also empties it for the next step.
 * Order in the log is the main evidence, so the position of a window pass or a tab search matters
 * as much as its presence.
 */
#include "Runtime/GUI/GUIManager.h"

#include "Runtime/Input/InputManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    const char* KindName(int32_t type)
    {
        switch (type)
        {
            case InputEventType::MouseDown:
                return "down";
            case InputEventType::MouseUp:
                return "up";
            case InputEventType::KeyDown:
                return "key";
            case InputEventType::Repaint:
                return "repaint";
            case InputEventType::Layout:
                return "layout";
            default:
                return "other";
        }
    }

    // A GUI script that records its calls as "<name>:<kind>" with ":w" for the window flag, or "<name>:plain"
    // for a call without layout; it can set a depth during layout and use chosen kinds of events.
    class FakeScript : public GUIScript
    {
    public:
        FakeScript(std::vector<std::string>& log, GUIManager& manager, std::string name, int32_t instanceID,
                   bool useLayout)
            : m_Log(log), m_Manager(manager), m_Name(std::move(name)), m_InstanceID(instanceID), m_UseLayout(useLayout)
        {
        }

        int32_t GetGUIScriptInstanceID() const override { return m_InstanceID; }
        bool GetUseGUILayout() const override { return m_UseLayout; }
        bool CallOnGUI(const InputEvent& event, bool useLayout, bool endLayout, bool windowFlag,
                       int32_t skinMode) override
        {
            if (!useLayout)
            {
                EXPECT_FALSE(endLayout || windowFlag || skinMode != 0) << m_Name << ": a plain call passes zeros";
                m_Log.push_back(m_Name + ":plain");
            }
            else
            {
                EXPECT_TRUE(endLayout) << m_Name;
                m_Log.push_back(m_Name + ":" + KindName(event.type) + (windowFlag ? ":w" : ""));
            }
            // Overwritten by each call, so after a dispatch it holds the position from the
            // delivery, not from the layout call before it.
            lastPosition = event.mousePosition;
            // The manager resets the depth to 1 before each layout call and reads it right after,
            // so this is the moment at which a script can choose its place in the order.
            if (event.type == InputEventType::Layout)
                m_Manager.SetGUIDepth(layoutDepth);
            // Runs after the log entry is written. It may add or destroy other scripts but must
            // not destroy this one, because usesKind is read afterwards.
            if (onCall)
                onCall();
            // Only the presence of the key counts, not the bool stored under it; an entry set to
            // false would still use the event.
            return usesKind.count(event.type) != 0;
        }

        int32_t layoutDepth = 1;
        Vector2f lastPosition;
        std::map<int32_t, bool> usesKind;
        std::function<void()> onCall;

    private:
        std::vector<std::string>& m_Log;
        GUIManager& m_Manager;
        std::string m_Name;
        int32_t m_InstanceID;
        bool m_UseLayout;
    };

    class FakeManagedGUI : public GUIManagedCalls
    {
    public:
        explicit FakeManagedGUI(std::vector<std::string>& log) : m_Log(log) {}

        GUIScript* ResolveGUIScript(int32_t instanceID) override
        {
            // The map decides which scripts exist for the manager: erasing an ID makes it resolve
            // to null, as for a destroyed behaviour.
            const auto it = scripts.find(instanceID);
            return it != scripts.end() ? it->second : nullptr;
        }
        bool DoWindows(const InputEvent& event) override
        {
            m_Log.push_back(std::string("windows:") + KindName(event.type));
            // The same answer is given in the layout pass, where the manager ignores it.
            return windowsUse;
        }
        void BeginTabControlSearch() override { m_Log.push_back("BeginTabControlSearch"); }
        void EndTabControlSearch(int32_t direction) override
        {
            m_Log.push_back("EndTabControlSearch:" + std::to_string(direction));
        }
        void SetKeyboardControl(int32_t controlID) override
        {
            m_Log.push_back("Internal_SetKeyboardControl:" + std::to_string(controlID));
        }

        std::map<int32_t, GUIScript*> scripts;
        bool windowsUse = false;

    private:
        std::vector<std::string>& m_Log;
    };

    // Member order matters. The log comes first because the fakes keep references to it, and the
    // scripts come last so that they are destroyed while the manager and its script list still
    // exist.
    class GUIDispatch : public ::testing::Test
    {
    protected:
        GUIDispatch() { manager.SetManagedCalls(&managed); }

        FakeScript& AddScript(const std::string& name, int32_t instanceID, bool useLayout)
        {
            // Held by pointer so that a script keeps its address when the vector grows. The
            // managed map and the script list refer to that address, and a script may add another
            // one from inside its own call.
            scripts.push_back(std::make_unique<FakeScript>(log, manager, name, instanceID, useLayout));
            FakeScript& script = *scripts.back();
            managed.scripts[instanceID] = &script;
            manager.GetGUIScripts().PushBack(script.GetGUIListNode());
            return script;
        }

        // Destroys the behaviour: it leaves the list and no longer resolves.
        void DestroyScript(int32_t instanceID)
        {
            // The ID stops resolving before the object is deleted, so the map never holds a
            // dangling pointer.
            managed.scripts.erase(instanceID);
            std::erase_if(scripts, [&](const auto& script) { return script->GetGUIScriptInstanceID() == instanceID; });
        }

        static InputEvent Event(int32_t type)
        {
            InputEvent event;
            event.type = type;
            return event;
        }

        // Suits only kinds that are queued: a MouseMove or Ignore would leave the queue empty and
        // dispatch nothing. Repaints go through manager.Repaint instead.
        void Dispatch(int32_t type)
        {
            manager.QueueEvent(Event(type));
            manager.DoGUIEvents();
        }

        // The exchange leaves an empty log behind, so the next comparison sees only later calls.
        std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

        std::vector<std::string> log;
        GUIManager manager;
        FakeManagedGUI managed{log};
        std::vector<std::unique_ptr<FakeScript>> scripts;
    };

    using Log = std::vector<std::string>;
} // namespace

TEST_F(GUIDispatch, WithoutScriptsEveryDispatchClearsMouseUsedAndCallsNothing)
{
    manager.QueueEvent(Event(InputEventType::MouseDown));
    manager.QueueEvent(Event(InputEventType::KeyDown));
    manager.DoGUIEvents();
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u) << "queued events are removed all the same";
    EXPECT_FALSE(manager.GetMouseUsed());
    manager.Repaint();
    // The streamed message is evaluated only when the check fails, and then the log has a first
    // entry.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(GUIDispatch, QueueKeepsInputEventsAndOnlyRemembersMovesAndDropsIgnores)
{
    InputEvent move = Event(InputEventType::MouseMove);
    move.mousePosition = Vector2f(10.0f, 20.0f);
    manager.QueueEvent(move);
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u) << "a mouse move is not queued";
    EXPECT_EQ(manager.GetLastEvent().mousePosition.x, 10.0f);

    InputEvent ignore = Event(InputEventType::Ignore);
    // A position unlike the move's, so that a stored ignore event would differ from the move in
    // more than its type.
    ignore.mousePosition = Vector2f(99.0f, 99.0f);
    manager.QueueEvent(ignore);
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u);
    EXPECT_EQ(manager.GetLastEvent().type, InputEventType::MouseMove) << "an ignore event changes nothing";

    InputEvent down = Event(InputEventType::MouseDown);
    down.mousePosition = Vector2f(1.0f, 2.0f);
    manager.QueueEvent(down);
    manager.QueueEvent(Event(InputEventType::MouseDrag));
    EXPECT_EQ(manager.GetQueuedEventCount(), 2u);
    EXPECT_EQ(manager.GetLastEvent().type, InputEventType::MouseDrag);
}

TEST_F(GUIDispatch, MouseMoveNeverReachesScriptsButTheNextRepaintCarriesItsPosition)
{
    FakeScript& script = AddScript("A", 2, true);
    InputEvent move = Event(InputEventType::MouseMove);
    move.mousePosition = Vector2f(30.0f, 40.0f);
    manager.QueueEvent(move);
    manager.DoGUIEvents();
    EXPECT_TRUE(log.empty());

    manager.Repaint();
    // A is the only script, so it is both the last in the layout pass and the frontmost in the
    // repaint, and carries the window flag in both.
    EXPECT_EQ(TakeLog(), (Log{"windows:layout", "A:layout:w", "windows:repaint", "A:repaint:w"}));
    EXPECT_EQ(script.lastPosition.x, 30.0f);
    EXPECT_EQ(script.lastPosition.y, 40.0f);
}

TEST_F(GUIDispatch, ScriptsWithoutLayoutGetTheEventOnceInListOrderAndLeaveMouseUsedAlone)
{
    // A claims to use the press, yet B is still called. With no layout script collected, the
    // dispatch ends before the delivery that would set the mouse-used flag.
    AddScript("A", 2, false).usesKind[InputEventType::MouseDown] = true;
    AddScript("B", 4, false);
    Dispatch(InputEventType::MouseDown);
    EXPECT_EQ(TakeLog(), (Log{"A:plain", "B:plain"})) << "no layout event, no window pass, not stopped by a use";
    EXPECT_FALSE(manager.GetMouseUsed());
}

TEST_F(GUIDispatch, DepthsOrderInputFrontToBackAndRepaintBackToFront)
{
    AddScript("A", 2, true).layoutDepth = 5;
    AddScript("B", 4, true).layoutDepth = -1;

    Dispatch(InputEventType::MouseDown);
    // In the layout pass B has the flag because it is called last, whatever its depth. The order
    // is then B at -1 and A at 5: B is asked first, the windows come before A, and since nothing
    // used the press, keyboard control is cleared.
    EXPECT_EQ(TakeLog(), (Log{"windows:layout", "A:layout", "B:layout:w", "B:down", "windows:down", "A:down:w",
                              "Internal_SetKeyboardControl:0"}));
    ASSERT_EQ(manager.GetDepthOrder().size(), 2u);
    EXPECT_EQ(manager.GetDepthOrder()[0].depth, -1);
    EXPECT_EQ(manager.GetDepthOrder()[1].depth, 5);

    manager.Repaint();
    // Drawn from the back, A comes first. Its neighbour in front is B at -1, which is not above 0,
    // so A already gets the window flag and B goes without.
    EXPECT_EQ(TakeLog(),
              (Log{"windows:layout", "A:layout", "B:layout:w", "windows:repaint", "A:repaint:w", "B:repaint"}));
}

TEST_F(GUIDispatch, EqualDepthsKeepTheirListOrder)
{
    AddScript("A", 2, true).layoutDepth = 3;
    AddScript("B", 4, true).layoutDepth = -2;
    AddScript("C", 6, true).layoutDepth = 3;
    AddScript("D", 8, true).layoutDepth = -2;
    Dispatch(InputEventType::KeyDown);
    std::vector<int32_t> order;
    for (const GUIManager::DepthRecord& record : manager.GetDepthOrder())
        order.push_back(record.instanceID);
    // Depths 3, -2, 3, -2 sort to B and D at -2, then A and C at 3, each pair in the order it was
    // added.
    EXPECT_EQ(order, (std::vector<int32_t>{4, 8, 2, 6}));
}

TEST_F(GUIDispatch, DeliveryStopsAtTheFirstScriptThatUsesTheEvent)
{
    AddScript("A", 2, true).usesKind[InputEventType::MouseDown] = true;
    AddScript("B", 4, true);
    Dispatch(InputEventType::MouseDown);
    const Log calls = TakeLog();
    // The first three entries are the layout pass: the windows, A and B. Both scripts are at the
    // default depth 1, which is above 0, so the windows are asked before the first of them.
    EXPECT_EQ(Log(calls.begin() + 3, calls.end()), (Log{"windows:down", "A:down:w"})) << "B never sees the used event";
    EXPECT_TRUE(manager.GetMouseUsed());

    Dispatch(InputEventType::MouseUp);
    EXPECT_TRUE(manager.GetMouseUsed()) << "a later unused event does not clear the flag";
    manager.Repaint();
    EXPECT_FALSE(manager.GetMouseUsed()) << "the repaint starts it over";
}

TEST_F(GUIDispatch, InGameWindowsThatUseTheEventStopDelivery)
{
    AddScript("A", 2, true).layoutDepth = -1;
    AddScript("B", 4, true).layoutDepth = 1;
    managed.windowsUse = true;
    Dispatch(InputEventType::MouseDown);
    const Log calls = TakeLog();
    // A at -1 lies in front of the windows and is asked first. The windows then use the press
    // ahead of B at 1, so B is not called and keyboard control is not cleared.
    EXPECT_EQ(Log(calls.begin() + 3, calls.end()), (Log{"A:down", "windows:down"}));
    EXPECT_TRUE(manager.GetMouseUsed());
}

TEST_F(GUIDispatch, TabKeySearchesForTheNextControlWhenNothingUsesIt)
{
    struct Case
    {
        uint16_t character;
        uint32_t modifiers;
        bool used;
        Log tabCalls;
    };
    // The sign comes from Shift and not from the character, so 25 without Shift searches forward.
    // A used tab begins the search but does not end it, and an ordinary character starts none even
    // with Shift.
    const Case cases[] = {
        {9, InputEventModifier::Shift, false, {"BeginTabControlSearch", "EndTabControlSearch:-1"}},
        {9, 0, false, {"BeginTabControlSearch", "EndTabControlSearch:1"}},
        {25, 0, false, {"BeginTabControlSearch", "EndTabControlSearch:1"}},
        {9, InputEventModifier::Shift, true, {"BeginTabControlSearch"}},
        {'a', InputEventModifier::Shift, false, {}},
    };
    FakeScript& script = AddScript("A", 2, true);
    for (const Case& c : cases)
    {
        // One script serves all the cases, so a use set for one must not carry over to the next.
        script.usesKind.clear();
        if (c.used)
            script.usesKind[InputEventType::KeyDown] = true;
        InputEvent key = Event(InputEventType::KeyDown);
        key.character = c.character;
        key.modifiers = c.modifiers;
        manager.QueueEvent(key);
        manager.DoGUIEvents();
        const Log calls = TakeLog();
        Log tabCalls;
        for (const std::string& call : calls)
        {
            // The text is common to the begin and end entries, so both are kept and the window and
            // script calls are dropped.
            if (call.find("TabControlSearch") != std::string::npos)
                tabCalls.push_back(call);
        }
        EXPECT_EQ(tabCalls, c.tabCalls) << "character " << c.character << " modifiers " << c.modifiers;
        if (!c.tabCalls.empty())
        {
            EXPECT_EQ(calls.front(), "BeginTabControlSearch") << "the search begins before any script";
        }
        if (c.tabCalls.size() == 2)
        {
            EXPECT_EQ(calls.back(), c.tabCalls.back()) << "and ends after them";
        }
    }
}

TEST_F(GUIDispatch, LayoutPassSkipsScriptsThatNoLongerResolve)
{
    FakeScript& first = AddScript("B", 4, true);
    AddScript("C", 6, true);
    AddScript("D", 8, true);
    first.onCall = [&]
    {
        // The callback runs in the layout call and again in the delivery. The order is empty only
        // in the first, since B's own record is added after its call returns, so C is destroyed
        // exactly once and before the pass reaches it.
        if (manager.GetDepthOrder().empty())
            DestroyScript(6);
    };
    Dispatch(InputEventType::KeyDown);
    EXPECT_EQ(TakeLog(), (Log{"windows:layout", "B:layout", "D:layout", "windows:key", "B:key:w", "D:key"}))
        << "C was collected for layout but is gone when the pass reaches it; D, second of three, is not the last";
    EXPECT_EQ(manager.GetDepthOrder().size(), 2u);
}

TEST_F(GUIDispatch, ScriptsJoiningOrLeavingDuringTheWalkAreNotVisited)
{
    AddScript("A", 2, false);
    AddScript("B", 4, false);
    AddScript("C", 6, false);
    scripts[0]->onCall = [&]
    {
        // B is still in the set-aside list when it is unlinked, so the walk does not meet it. D
        // goes to the end of the manager's list, which holds just A at this moment; C returns
        // behind D later.
        scripts[1]->GetGUIListNode().RemoveFromList();
        AddScript("D", 8, false);
    };
    Dispatch(InputEventType::KeyDown);
    EXPECT_EQ(TakeLog(), (Log{"A:plain", "C:plain"}));

    // Without this the second dispatch would add another D.
    scripts[0]->onCall = nullptr;
    Dispatch(InputEventType::KeyDown);
    EXPECT_EQ(TakeLog(), (Log{"A:plain", "D:plain", "C:plain"}))
        << "D joined behind A, which was back in the list when D joined; B stays out";
}

TEST_F(GUIDispatch, KeyboardFocusStaysWithItsScriptOrGoesToTheLowestDepth)
{
    AddScript("A", 2, true).layoutDepth = 4;
    AddScript("B", 4, true).layoutDepth = 2;
    Dispatch(InputEventType::KeyDown);
    EXPECT_EQ(manager.GetKeyboardScriptInstanceID(), 4) << "no focus yet: the lowest depth takes it";

    manager.SetKeyboardScriptInstanceID(2);
    Dispatch(InputEventType::KeyDown);
    EXPECT_EQ(manager.GetKeyboardScriptInstanceID(), 2) << "a script still in the depth order keeps it";

    TakeLog();
    DestroyScript(2);
    Dispatch(InputEventType::KeyDown);
    EXPECT_EQ(manager.GetKeyboardScriptInstanceID(), 4) << "a destroyed keyboard script hands focus on";

    DestroyScript(4);
    AddScript("C", 6, false);
    Dispatch(InputEventType::KeyDown);
    // The dispatch returns before the focus step when no layout script was collected, so the ID
    // stays at 4 although that script is gone.
    EXPECT_EQ(manager.GetKeyboardScriptInstanceID(), 4) << "a dispatch without layout scripts leaves focus alone";
}

TEST_F(GUIDispatch, KeyboardFocusQueryNeverReachesADestroyedScript)
{
    FakeScript& script = AddScript("A", 2, true);
    std::vector<bool> answers;
    script.onCall = [&] { answers.push_back(manager.CurrentScriptHasKeyboardFocus()); };
    Dispatch(InputEventType::KeyDown);
    // One answer from the layout call and one from the delivery. The focus step between them moves
    // the keyboard ID from 0 to 2.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0]) << "during layout focus is not yet assigned";
    EXPECT_TRUE(answers[1]) << "the only script holds focus during delivery";
    EXPECT_EQ(manager.GetCurrentGUIScriptInstanceID(), 2);

    // The behaviour is destroyed between frames; the manager still names it as the last script called.
    DestroyScript(2);
    // Both IDs are still 2 and equal, so it is the failed resolve that makes the answer false.
    EXPECT_FALSE(manager.CurrentScriptHasKeyboardFocus());
    EXPECT_EQ(manager.GetKeyboardScriptInstanceID(), 2);
}

TEST_F(GUIDispatch, OnlyTheRepaintMaySetTheMouseUsedFlag)
{
    FakeScript& script = AddScript("A", 2, true);
    // The script tries to set the flag in its layout call as well as in its delivery; only the
    // delivery of a repaint lets it through.
    script.onCall = [&] { manager.SetMouseUsed(true); };
    Dispatch(InputEventType::KeyDown);
    EXPECT_FALSE(manager.GetMouseUsed()) << "ignored outside the repaint";
    manager.Repaint();
    EXPECT_TRUE(manager.GetMouseUsed());
    manager.SetMouseUsed(false);
    EXPECT_TRUE(manager.GetMouseUsed()) << "and ignored again after it";
}

TEST_F(GUIDispatch, RepaintEndsTextFieldInput)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    // Installed by hand so that the manager's repaint finds it. No script is needed, because text
    // field input is ended before the dispatch looks at the script list.
    SetGameManager(ManagerSlot::kInputManager, &input);
    input.SetTextFieldInput(true);
    manager.Repaint();
    EXPECT_FALSE(input.GetTextFieldInput());
    // The slot is emptied before the local input manager goes out of scope, or it would keep a
    // dangling pointer for later tests.
    SetGameManager(ManagerSlot::kInputManager, nullptr);
}

TEST_F(GUIDispatch, ScriptStateAccessorsForTheBindings)
{
    EXPECT_EQ(manager.GetGUIDepth(), 1);
    manager.SetHasKeyboardControl(false);
    EXPECT_TRUE(manager.GetHasKeyboardControl()) << "any argument turns it on";
    manager.SetKeyboardDirection(-1);
    EXPECT_EQ(manager.GetKeyboardDirection(), -1);
    manager.SetDidGUIWindowsEatLastEvent(true);
    AddScript("A", 2, true);
    Dispatch(InputEventType::KeyDown);
    // The fake window pass never sets the flag itself, so the reset at the start of the pass is
    // what shows here.
    EXPECT_FALSE(manager.GetDidGUIWindowsEatLastEvent()) << "every window pass starts the flag over";
    EXPECT_FALSE(manager.GetHasKeyboardControl()) << "cleared before each script runs";
}

// Uses no fixture, since it checks the shared instance, which the fixture's own manager never
// becomes. It expects no instance at the start and leaves none behind.
TEST(GUIManagerInstance, CreateMakesOneAndDestroyForgetsIt)
{
    EXPECT_EQ(GetGUIManagerPtr(), nullptr);
    GUIManager::Create();
    GUIManager* first = GetGUIManagerPtr();
    ASSERT_NE(first, nullptr);
    GUIManager::Create();
    // The second Create must return early and keep the first instance; replacing it would leave
    // earlier pointers dangling or leak the object.
    EXPECT_EQ(GetGUIManagerPtr(), first);
    GUIManager::Destroy();
    EXPECT_EQ(GetGUIManagerPtr(), nullptr);
}
