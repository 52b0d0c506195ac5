#pragma once
// Test helper: the managers the touch layer feeds (screen, input, GUI) and a fresh touch table, for one test.

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/ScreenManager.h"

#include <gtest/gtest.h>

class TouchInputTest : public ::testing::Test
{
protected:
    static constexpr int32_t kScreenWidth = 1024;
    static constexpr int32_t kScreenHeight = 768;

    TouchInputTest() : m_Input(nullptr, ObjectCreationMode::Normal)
    {
        CreateScreenManager();
        GetScreenManager().SetSize(kScreenWidth, kScreenHeight);
        SetGameManager(ManagerSlot::kInputManager, &m_Input);
        GUIManager::Create();
        InitializeTouchInput();
    }
    ~TouchInputTest() override
    {
        GUIManager::Destroy();
        SetGameManager(ManagerSlot::kInputManager, nullptr);
        ReleaseScreenManager();
    }

    /// One frame boundary as the player loop makes it: the input frame ends, the next touch frame starts.
    void NextFrame()
    {
        m_Input.InputEndFrame();
        AdvanceTouchFrame();
    }

    Touch TouchAt(int32_t index)
    {
        Touch touch;
        EXPECT_TRUE(GetTouch(index, touch)) << "no visible touch " << index;
        return touch;
    }

    /// The GUI events queued so far, removed from the queue.
    std::vector<InputEvent> TakeGUIEvents()
    {
        std::vector<InputEvent> events;
        GUIManager& gui = GetGUIManager();
        m_Recorder.events = &events;
        gui.GetGUIScripts().PushBack(m_Recorder.GetGUIListNode());
        gui.DoGUIEvents();
        m_Recorder.GetGUIListNode().RemoveFromList();
        return events;
    }

    InputManager m_Input;

private:
    // Sees every queued event once, as a script without layout does.
    class Recorder : public GUIScript
    {
    public:
        int32_t GetGUIScriptInstanceID() const override { return 0; }
        bool GetUseGUILayout() const override { return false; }
        bool CallOnGUI(const InputEvent& event, bool, bool, bool, int32_t) override
        {
            events->push_back(event);
            return false;
        }
        std::vector<InputEvent>* events = nullptr;
    };
    Recorder m_Recorder;
};
