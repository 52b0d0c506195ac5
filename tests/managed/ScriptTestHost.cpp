// Headless script test host: starts the script host over a data folder made by the content builder (from
// tests/managed/FixtureData), registers the real bindings, reads the script manager of its mainData, which loads
// FenraEngine.dll and the managed test assembly, and runs the managed test runner, whose closing line is
// "N passed, N failed". The exit status is 0 only when no test failed.
//     fenra_script_test_host <data folder> [--optimize=<JIT optimisations>] [--tests=<test class>]
// --optimize hands the runtime its optimisation list ("-float32" for double float arithmetic); --tests runs the
// tests of the one class only.
//
// The managed tests step frames themselves on a fixed clock (every frame advances game time by exactly 1/rate
// seconds); each frame is the player's own loop, run headless as the shell runs it, and the loop's phase hook tells
// the tests which script part is running. Loading has what the player gives it: the player's services, a persistent
// manager, and a Documents folder of the run's own for the download cache. The tests' scene has the level managers
// the player makes for a scene without its own (the culling scene, the render and lightmap settings).

#include "PlatformDependent/Linux/CurlWWW.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/GfxDeviceSetup.h"
#include "PlatformDependent/Linux/PlayerPrefsLinux.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyboardOnScreen.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/AssetBundleTestSupport.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "tests/TestWebServer.h"
#include "tests/managed/AudioHooks.h"
#include "tests/managed/DeviceHooks.h"
#include "tests/managed/MathReference.h"
#include "tests/managed/NetworkHooks.h"
#include "tests/managed/PhysicsHooks.h"
#include "tests/managed/RenderingHooks.h"

#include <mono/metadata/metadata.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
    bool ConsoleAlwaysReady()
    {
        return true;
    }

    // Native ends of the test assembly's FenraEngineTests.NativeHooks: they exercise the binding conventions
    // through the real runtime.
    void NativeHooks_RaiseFenraException(MonoString* message)
    {
        RaiseFenraException("%s", MonoStringToStd(message).c_str());
    }

    void NativeHooks_RaiseNullReference()
    {
        RaiseNullReferenceException();
    }

    MonoString* NativeHooks_RoundTripString(MonoString* text)
    {
        return MonoStringNewFromStd(MonoStringToStd(text));
    }

    MonoString* NativeHooks_StringFromNullText()
    {
        return MonoStringNew(nullptr);
    }

    // An active game object made by the engine, as a level would hold it.
    MonoObject* NativeHooks_CreateGameObject(MonoString* name)
    {
        Fenra::GameObject* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
        gameObject->Reset();
        gameObject->SetName(MonoStringToStd(name).c_str());
        gameObject->Activate();
        return ObjectToManagedWrapper(gameObject);
    }

    MonoObject* NativeHooks_WrapperOf(int32_t instanceID)
    {
        return InstanceIDToManagedWrapper(instanceID);
    }

    MonoObject* NativeHooks_UnlinkedHandleLike(MonoObject* like, int32_t instanceID)
    {
        if (like == nullptr)
            return nullptr;
        MonoObject* handle = MonoObjectNew(mono_object_get_class(like));
        if (handle != nullptr)
            reinterpret_cast<ScriptingObjectLayout*>(handle)->instanceID = instanceID;
        return handle;
    }

    int32_t NativeHooks_TagOf(MonoString* name)
    {
        return ScriptingStringToTag(name);
    }

    void NativeHooks_SetTagNumber(MonoObject* gameObject, int32_t tag)
    {
        if (auto* owner = ManagedWrapperToObjectOfClass<Fenra::GameObject>(gameObject))
            owner->SetTag(static_cast<uint32_t>(tag));
    }

    // Takes the component out of its game object's list, leaving it without game object.
    void NativeHooks_DetachComponent(MonoObject* component)
    {
        auto* detached = ManagedWrapperToObjectOfClass<Fenra::Component>(component);
        Fenra::GameObject* owner = detached != nullptr ? detached->GetGameObject() : nullptr;
        if (owner != nullptr && owner->GetComponentIndex(detached) != -1)
            owner->RemoveComponentAtIndex(owner->GetComponentIndex(detached));
    }

    MonoObject* NativeHooks_GUIIDListOf(MonoObject* behaviour)
    {
        auto* native = ManagedWrapperToObjectOfClass<MonoBehaviour>(behaviour);
        return native != nullptr ? native->GetGUIIDList() : nullptr;
    }

    void* NativeHooks_NativeGUIIDListOf(MonoObject* behaviour)
    {
        auto* native = ManagedWrapperToObjectOfClass<MonoBehaviour>(behaviour);
        return native != nullptr ? &native->GetNativeGUIIDList() : nullptr;
    }

    ScriptingBool NativeHooks_IsKeptAcrossLoads(MonoObject* object)
    {
        Object* kept = ManagedWrapperToObject(object);
        return kept != nullptr && GetLevelState().GetKeptObjects().count(kept->GetInstanceID()) != 0 ? 1 : 0;
    }

    // [SECTION] The frame

    const char* s_Phase = "Idle";

    /// The names the managed tests know the script parts by.
    const char* PhaseName(PlayerLoopPhase phase)
    {
        switch (phase)
        {
            case PlayerLoopPhase::FrameStart:
                return "FrameStart";
            case PlayerLoopPhase::FixedUpdate:
                return "FixedUpdate";
            case PlayerLoopPhase::FixedStep:
                return "FixedStep";
            case PlayerLoopPhase::Update:
                return "Update";
            case PlayerLoopPhase::Frame:
                return "Frame";
            case PlayerLoopPhase::LateUpdate:
                return "LateUpdate";
            case PlayerLoopPhase::LateFrame:
                return "LateFrame";
            case PlayerLoopPhase::GUI:
                return "GUI";
            case PlayerLoopPhase::EndOfFrame:
                return "EndOfFrame";
            case PlayerLoopPhase::Idle:
                break;
        }
        return "Idle";
    }

    void EnterPhase(PlayerLoopPhase phase)
    {
        s_Phase = PhaseName(phase);
    }

    /// One pass on its own, inside its phase as the loop would run it.
    template <class Pass> void RunPhase(PlayerLoopPhase phase, Pass pass)
    {
        EnterPhase(phase);
        pass();
        EnterPhase(PlayerLoopPhase::Idle);
    }

    /// The scripts with OnGUI. The list is taken first because a script may leave it during its call.
    std::vector<int32_t> GUIScriptIDs()
    {
        std::vector<int32_t> scripts;
        for (MonoBehaviourListNode& node : GetGUIScripts())
            scripts.push_back(node.GetData()->GetInstanceID());
        return scripts;
    }

    // Each script with OnGUI called once, as one GUI call of its own (the frame's repaint gives a layout script
    // a layout call first).
    void CallEveryOnGUIOnce()
    {
        InputEvent repaint;
        repaint.type = InputEventType::Repaint;
        for (int32_t instanceID : GUIScriptIDs())
        {
            if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(InstanceIDToObject(instanceID)))
            {
                const bool layout = behaviour->GetUseGUILayout();
                behaviour->DoGUI(&repaint, layout, layout ? 1 : 0, 0, 0);
            }
        }
    }

    // One frame as the shell runs it: the main thread's queues (web transfers, releases from finalizers), the
    // frame's input (the events fed since the previous frame become this frame's touches), then the player loop,
    // which renders the cameras of the tests' render manager (when they made one) on the host's device and repaints
    // the GUI scripts.
    void StepFrame()
    {
        PumpWebRequests();
        ManagedReleaseQueue::Drain();
        UpdatePlayerInput();
        PlayerLoop(false, true);
    }

    void NativeHooks_StepFrames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            StepFrame();
    }

    // One pass of the frame on its own: "Update", "FixedUpdate", "LateUpdate" or "GUI".
    void NativeHooks_RunPass(MonoString* name)
    {
        const std::string pass = MonoStringToStd(name);
        if (pass == "Update")
            RunPhase(PlayerLoopPhase::Update, [] { GetBehaviourManager().Update(); });
        else if (pass == "FixedUpdate")
            RunPhase(PlayerLoopPhase::FixedUpdate, [] { GetFixedBehaviourManager().Update(); });
        else if (pass == "LateUpdate")
            RunPhase(PlayerLoopPhase::LateUpdate, [] { GetLateBehaviourManager().Update(); });
        else if (pass == "GUI")
            RunPhase(PlayerLoopPhase::GUI, [] { CallEveryOnGUIOnce(); });
        else
            RaiseFenraException("No pass named %s", pass.c_str());
    }

    MonoString* NativeHooks_Phase()
    {
        return MonoStringNew(s_Phase);
    }

    double NativeHooks_Time()
    {
        return GetTimeManager().GetCurTime();
    }

    int32_t NativeHooks_FrameCount()
    {
        return GetTimeManager().GetFrameCount();
    }

    void NativeHooks_SetFrameRate(int32_t framesPerSecond)
    {
        GetTimeManager().SetCaptureFramerate(framesPerSecond);
    }

    // [SECTION] Scenes and scripts

    void NativeHooks_SetParent(MonoObject* child, MonoObject* parent)
    {
        auto* childObject = ManagedWrapperToObjectOfClass<Fenra::GameObject>(child);
        auto* parentObject = ManagedWrapperToObjectOfClass<Fenra::GameObject>(parent);
        Transform* childTransform = childObject != nullptr ? childObject->GetComponent<Transform>() : nullptr;
        Transform* parentTransform = parentObject != nullptr ? parentObject->GetComponent<Transform>() : nullptr;
        if (childTransform == nullptr || parentTransform == nullptr || !childTransform->SetParent(parentTransform))
            RaiseFenraException("SetParent needs two game objects with transforms");
    }

    Transform* TransformOf(MonoObject* gameObject)
    {
        auto* owner = ManagedWrapperToObjectOfClass<Fenra::GameObject>(gameObject);
        Transform* transform = owner != nullptr ? owner->GetComponent<Transform>() : nullptr;
        if (transform == nullptr)
            RaiseFenraException("Not a game object with a transform");
        return transform;
    }

    int32_t NativeHooks_ChildCount(MonoObject* gameObject)
    {
        Transform* transform = TransformOf(gameObject);
        return transform != nullptr ? transform->GetChildrenCount() : 0;
    }

    MonoObject* NativeHooks_Child(MonoObject* gameObject, int32_t index)
    {
        Transform* transform = TransformOf(gameObject);
        if (transform == nullptr)
            return nullptr;
        if (index < 0 || index >= transform->GetChildrenCount())
        {
            RaiseFenraException("No child %d", index);
            return nullptr;
        }
        Transform* child = transform->GetChild(index);
        return child != nullptr ? ObjectToManagedWrapper(child->GetGameObject()) : nullptr;
    }

    void NativeHooks_PositionOf(MonoObject* gameObject, Vector3f* position)
    {
        Transform* transform = TransformOf(gameObject);
        *position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    }

    void NativeHooks_ForwardOf(MonoObject* gameObject, Vector3f* forward)
    {
        Transform* transform = TransformOf(gameObject);
        *forward = transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                        : Vector3f(0.0f, 0.0f, 0.0f);
    }

    void NativeHooks_SetBuildSettings(int32_t kind)
    {
        if (Object* old = GetGameManager(ManagerSlot::kBuildSettings))
            DestroyObjectImmediate(old);
        if (kind == 0)
            return;
        auto* settings = static_cast<BuildSettings*>(Object::CreateByClassID(BuildSettings::kClassID));
        settings->Reset();
        settings->SetIsDebugBuild(kind == 1);
        SetGameManager(ManagerSlot::kBuildSettings, settings);
    }

    MonoObject* NativeHooks_AddStandInComponent(MonoObject* gameObject, int32_t classID)
    {
        auto* owner = ManagedWrapperToObjectOfClass<Fenra::GameObject>(gameObject);
        if (owner == nullptr)
        {
            RaiseNullReferenceException();
            return nullptr;
        }
        return ObjectToManagedWrapper(ProduceComponent(*owner, classID, nullptr, nullptr));
    }

    MonoObject* NativeHooks_EventFromEngine(int32_t type, float x, float y, int32_t button, int32_t clickCount,
                                            uint16_t character, int32_t keyCode, int32_t modifiers,
                                            MonoString* commandName)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.button = button;
        event.clickCount = clickCount;
        event.character = character;
        event.keyCode = static_cast<uint16_t>(keyCode);
        event.modifiers = static_cast<uint32_t>(modifiers);
        if (commandName != nullptr)
            event.SetCommandName(MonoStringToStd(commandName).c_str());
        return InputEventToManagedEvent(event);
    }

    ScriptingBool NativeHooks_IsEventUsed(MonoObject* managedEvent)
    {
        return IsManagedEventUsed(managedEvent) ? 1 : 0;
    }

    // The record's fields as the engine reads them, at the mirrored offsets.
    template <class T> T EventField(MonoObject* managedEvent, size_t offset)
    {
        T value{};
        if (managedEvent != nullptr)
            std::memcpy(&value, reinterpret_cast<const char*>(managedEvent) + sizeof(ScriptingObjectHeader) + offset,
                        sizeof(value));
        return value;
    }

    int32_t NativeHooks_KeyCodeOf(MonoObject* managedEvent)
    {
        return EventField<uint16_t>(managedEvent, offsetof(InputEvent, keyCode));
    }

    MonoString* NativeHooks_CommandNameOf(MonoObject* managedEvent)
    {
        const char* name = EventField<const char*>(managedEvent, offsetof(InputEvent, commandName));
        return name != nullptr ? MonoStringNew(name) : nullptr;
    }

    // The event straight to each script with OnGUI, past the GUI manager.
    ScriptingBool NativeHooks_SendGUIEvent(int32_t type, float x, float y)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        bool used = false;
        for (int32_t instanceID : GUIScriptIDs())
        {
            if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(InstanceIDToObject(instanceID)))
                used = behaviour->DoGUI(&event, false, 0, 0, 0) || used;
        }
        return used ? 1 : 0;
    }

    void NativeHooks_DispatchThroughGUIManager(int32_t type, float x, float y)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        // Input goes as the queue delivers it; a repaint as the frame sends it.
        GetGUIManager().DispatchEvent(event, type != InputEventType::Repaint);
    }

    int32_t NativeHooks_GUIKeyboardScriptInstanceID()
    {
        return GetGUIManager().GetKeyboardScriptInstanceID();
    }

    ScriptingBool NativeHooks_GUIHasKeyboardControl()
    {
        return GetGUIManager().GetHasKeyboardControl() ? 1 : 0;
    }

    ScriptingBool NativeHooks_GUIWindowsAteLastEvent()
    {
        return GetGUIManager().GetDidGUIWindowsEatLastEvent() ? 1 : 0;
    }

    // The opening settings of a script's on-screen keyboard: 1 multi-line, 2 secure; -1 without its record.
    int32_t NativeHooks_KeyboardFlagsOf(MonoObject* keyboard)
    {
        if (keyboard == nullptr)
            return -1;
        const auto* record = static_cast<const KeyboardOnScreen*>(
            reinterpret_cast<MonoLayouts::ManagedHandleObject*>(keyboard)->nativePtr);
        if (record == nullptr)
            return -1;
        return (record->GetSettings().multiline ? 1 : 0) | (record->GetSettings().secure ? 2 : 0);
    }

    // What the window's keyboard does to the open on-screen keyboard: typing, then Return.
    void NativeHooks_KeyboardType(MonoString* text)
    {
        KeyboardDidType(MonoStringToStd(text));
    }

    void NativeHooks_KeyboardReturn()
    {
        KeyboardDidReturn();
    }

    // The input method's text being composed, as the window's text editing reports it.
    void NativeHooks_SetCompositionString(MonoString* text)
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetCompositionString(MonoStringToStd(text));
    }

    // The floor of an internal call: one that does nothing.
    void NativeHooks_Nothing() {}

    // A key-down through the engine's GUI manager, as the window's keyboard queues it.
    void NativeHooks_DispatchKeyThroughGUIManager(int32_t character, int32_t keyCode, int32_t modifiers)
    {
        InputEvent event;
        event.type = InputEventType::KeyDown;
        event.character = static_cast<uint16_t>(character);
        event.keyCode = static_cast<uint16_t>(keyCode);
        event.modifiers = static_cast<uint32_t>(modifiers);
        GetGUIManager().DispatchEvent(event, true);
    }

    // A script component for a script asset of the given names, made as a loaded scene makes it: without the
    // adding rules, so unusable scripts end up on the game object too. A null class name means no script at all.
    // Returns the component's instance ID.
    int32_t NativeHooks_AddLoadedScript(MonoObject* gameObject, MonoString* scriptName, MonoString* space,
                                        MonoString* className)
    {
        auto* owner = ManagedWrapperToObjectOfClass<Fenra::GameObject>(gameObject);
        if (owner == nullptr)
        {
            RaiseNullReferenceException();
            return 0;
        }
        MonoScript* script = nullptr;
        if (className != nullptr)
        {
            script = static_cast<MonoScript*>(Object::CreateByClassID(MonoScript::kClassID));
            script->Reset();
            script->SetName(MonoStringToStd(scriptName).c_str());
            script->m_AssemblyName = "FenraEngineTests.dll";
            script->m_Namespace = MonoStringToStd(space);
            script->m_ClassName = MonoStringToStd(className);
            script->AfterLoad(AfterLoadMode::CreatedOrCopied);
        }
        Fenra::Component* component = ProduceComponent(*owner, MonoBehaviour::kClassID, script, nullptr);
        return component != nullptr ? component->GetInstanceID() : 0;
    }

    // The script asset of the engine's skin class, as the built-in resources hold it (made again when something
    // destroyed it), so that skins can be created without the built-in resources.
    void NativeHooks_MakeGUISkinScript()
    {
        static PPtr<MonoScript> s_Script;
        MonoScript* script = s_Script;
        if (script == nullptr)
        {
            script = static_cast<MonoScript*>(Object::CreateByClassID(MonoScript::kClassID));
            script->Reset();
            script->SetName("GUISkin");
            script->m_AssemblyName = "FenraEngine.dll";
            script->m_Namespace = "FenraEngine";
            script->m_ClassName = "GUISkin";
            script->AfterLoad(AfterLoadMode::CreatedOrCopied);
            s_Script = script;
        }
        if (MonoManager* manager = GetMonoManagerPtr())
            manager->GetScriptSet().insert(PPtr<MonoScript>(script));
    }

    // Sends a built-in engine message to a game object's components. Kind: 0 no value, 1 int, 2 bool, 3 float.
    void NativeHooks_SendEngineMessage(MonoObject* gameObject, MonoString* name, int32_t kind, double value)
    {
        auto* target = ManagedWrapperToObjectOfClass<Fenra::GameObject>(gameObject);
        const std::string messageName = MonoStringToStd(name);
        for (MessageIdentifier* message : MessageIdentifier::GetIdentifierList())
        {
            if (target == nullptr || messageName != message->name)
                continue;
            MessageData data;
            if (kind == 1)
                data = MessageData::FromInt(static_cast<int32_t>(value));
            else if (kind == 2)
                data = MessageData::FromBool(value != 0.0);
            else if (kind == 3)
                data = MessageData::FromFloat(static_cast<float>(value));
            target->SendMessage(*message, data);
            return;
        }
        RaiseFenraException("No engine message %s, or no game object", messageName.c_str());
    }

    // The same for a message whose value is a managed object (the controller-hit kind).
    void NativeHooks_SendObjectMessage(MonoObject* gameObject, MonoString* name, MonoObject* value)
    {
        auto* target = ManagedWrapperToObjectOfClass<Fenra::GameObject>(gameObject);
        const std::string messageName = MonoStringToStd(name);
        for (MessageIdentifier* message : MessageIdentifier::GetIdentifierList())
        {
            if (target != nullptr && messageName == message->name)
            {
                target->SendMessage(*message, MessageData::FromPointer(value, MessageData::kControllerColliderHit));
                return;
            }
        }
        RaiseFenraException("No engine message %s, or no game object", messageName.c_str());
    }

    ScriptingBool NativeHooks_IsInList(MonoObject* behaviour, MonoString* list)
    {
        MonoBehaviour* script = ManagedWrapperToObjectOfClass<MonoBehaviour>(behaviour);
        if (script == nullptr)
        {
            RaiseNullReferenceException();
            return 0;
        }
        const std::string name = MonoStringToStd(list);
        const struct
        {
            const char* name;
            MonoBehaviour::ScriptList list;
        } kLists[] = {
            {"Update", MonoBehaviour::ScriptList::Update},
            {"FixedUpdate", MonoBehaviour::ScriptList::FixedUpdate},
            {"LateUpdate", MonoBehaviour::ScriptList::LateUpdate},
            {"GUI", MonoBehaviour::ScriptList::GUI},
            {"RenderObject", MonoBehaviour::ScriptList::RenderObject},
        };
        for (const auto& entry : kLists)
        {
            if (name == entry.name)
                return script->IsInList(entry.list) ? 1 : 0;
        }
        RaiseFenraException("No list named %s", name.c_str());
        return 0;
    }

    MonoObject* NativeHooks_CreateScriptableObject(MonoReflectionType* type)
    {
        return CreateScriptableObjectFromType(type);
    }

    // Destroys the script asset a behaviour runs, as unloading it would.
    void NativeHooks_DestroyScriptAsset(MonoObject* behaviour)
    {
        MonoBehaviour* script = ManagedWrapperToObjectOfClass<MonoBehaviour>(behaviour);
        if (script == nullptr || script->GetScript() == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        DestroyObjectImmediate(script->GetScript());
    }

    int32_t NativeHooks_LiveCoroutineCount()
    {
        return static_cast<int32_t>(Coroutine::GetLiveCount());
    }

    int32_t NativeHooks_PendingReleaseCount()
    {
        return static_cast<int32_t>(ManagedReleaseQueue::GetPendingCount());
    }

    // The native style record behind a managed style's handle, flattened: per state its background's instance ID
    // and text colour (5 values each), the insets in record order (border, margin, padding, overflow), then font,
    // alignment, word wrap, clipping, image position, content and clip offsets, fixed size, font size and style.
    MonoArray* NativeHooks_GUIStyleRecord(void* handle)
    {
        std::vector<float> values;
        const GUIStyle* style = static_cast<const GUIStyle*>(handle);
        if (style != nullptr)
        {
            for (const GUIStyleState& state : style->states)
            {
                values.push_back(static_cast<float>(state.background.GetInstanceID()));
                values.insert(values.end(),
                              {state.textColor.r, state.textColor.g, state.textColor.b, state.textColor.a});
            }
            for (const RectOffset* insets : {&style->border, &style->margin, &style->padding, &style->overflow})
                values.insert(values.end(), {static_cast<float>(insets->left), static_cast<float>(insets->right),
                                             static_cast<float>(insets->top), static_cast<float>(insets->bottom)});
            values.insert(values.end(),
                          {static_cast<float>(style->font.GetInstanceID()), static_cast<float>(style->alignment),
                           style->wordWrap ? 1.0f : 0.0f, static_cast<float>(style->clipping),
                           static_cast<float>(style->imagePosition), style->contentOffset.x, style->contentOffset.y,
                           style->clipOffset.x, style->clipOffset.y, style->fixedWidth, style->fixedHeight,
                           static_cast<float>(style->fontSize), static_cast<float>(style->fontStyle)});
        }
        return CreateScriptingArrayCopy(values.data(), values.size(), mono_get_single_class());
    }

    // Draws the style's engine copy `count` times over the rectangle with an empty content and no state flags.
    void NativeHooks_DrawGUIStyle(void* handle, const Rectf* position, int32_t count)
    {
        const GUIStyle* style = static_cast<const GUIStyle*>(handle);
        if (style == nullptr)
            return RaiseNullReferenceException();
        const UTF16String empty;
        const GUIContent content{&empty, nullptr};
        for (int32_t i = 0; i < count; ++i)
            style->Draw(*position, content, false, false, false, false);
    }

    // [SECTION] A background operation the tests finish themselves

    class TestOperation : public AsyncOperation
    {
    public:
        bool IsDone() override { return m_Done; }
        float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
        void Complete()
        {
            m_Done = true;
            InvokeCoroutine();
        }

    private:
        bool m_Done = false;
    };

    // A managed AsyncOperation holding the creator's reference of a new operation.
    MonoObject* NativeHooks_CreateOperation()
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoObject* handle = MonoObjectNew(manager->GetCommonClasses().asyncOperation);
        reinterpret_cast<MonoLayouts::ManagedHandleObject*>(handle)->nativePtr = new TestOperation();
        return handle;
    }

    TestOperation* OperationOf(MonoObject* handle)
    {
        return handle != nullptr
                   ? static_cast<TestOperation*>(reinterpret_cast<MonoLayouts::ManagedHandleObject*>(handle)->nativePtr)
                   : nullptr;
    }

    void NativeHooks_CompleteOperation(MonoObject* handle)
    {
        if (TestOperation* operation = OperationOf(handle))
            operation->Complete();
    }

    int32_t NativeHooks_OperationReferences(MonoObject* handle)
    {
        TestOperation* operation = OperationOf(handle);
        return operation != nullptr ? operation->GetReferenceCount() : 0;
    }

    // Gives the creator's reference back; the handle is unusable afterwards.
    void NativeHooks_ReleaseOperation(MonoObject* handle)
    {
        if (TestOperation* operation = OperationOf(handle))
        {
            reinterpret_cast<MonoLayouts::ManagedHandleObject*>(handle)->nativePtr = nullptr;
            operation->Release();
        }
    }

    // [SECTION] Bundles, resources and the download cache

    /// The run's own folder: the Documents folder of the download cache and the home of written files.
    std::string s_Documents;
    std::unique_ptr<TestWebServer> s_WebServer;

    constexpr int32_t kBoxColliderClassID = 65;
    constexpr int32_t kFontClassID = 128;

    /// A streamed bundle of one file, named indexName: its AssetBundle names "hero" twice, first the texture
    /// "Hero" (read with its companion texture "Companion"), then the game object "Walker" with a box collider.
    /// With withMainAsset the texture is the main asset too.
    MonoArray* NativeHooks_BundleBytes(MonoString* indexName, ScriptingBool withMainAsset)
    {
        LoadingTest::FileBuilder builder;
        auto& bundle = builder.Create<AssetBundle>(AssetBundle::kClassID, 1);
        auto& hero = builder.Create<NamedObject>(BundleTest::kTexture2D, 2);
        hero.SetName("Hero");
        auto& companion = builder.Create<NamedObject>(BundleTest::kTexture2D, 3);
        companion.SetName("Companion");
        Fenra::GameObject& walker = builder.CreateGameObject("Walker", 4, {kBoxColliderClassID});
        bundle.SetName("managed test bundle");
        bundle.GetPreloadTable().push_back(PPtr<Object>(&companion));
        AssetInfo heroInfo;
        heroInfo.preloadIndex = 0;
        heroInfo.preloadSize = 1;
        heroInfo.asset = PPtr<Object>(&hero);
        AssetInfo walkerInfo;
        walkerInfo.asset = PPtr<Object>(&walker);
        bundle.GetContainer().insert({"hero", heroInfo});
        bundle.GetContainer().insert({"hero", walkerInfo});
        if (withMainAsset != 0)
            bundle.GetMainAssetInfo() = heroInfo;
        const std::vector<uint8_t> file = builder.Bytes();
        const std::string bytes =
            StreamedBundleWriter::Bundle({{MonoStringToStd(indexName), std::string(file.begin(), file.end())}});
        return CreateScriptingArrayCopy(bytes.data(), bytes.size(), mono_get_byte_class());
    }

    int32_t NativeHooks_FileObjectID(MonoString* file, int32_t pathID)
    {
        return GetPersistentManager().InstanceIDForFileReference(MonoStringToStd(file), pathID);
    }

    /// Whether the object of the instance ID is in memory (not read on demand).
    ScriptingBool NativeHooks_IsLoaded(int32_t instanceID)
    {
        return InstanceIDToObject(instanceID) != nullptr ? 1 : 0;
    }

    /// A resource manager whose container maps each key to the object at the same index; null keys remove it.
    void NativeHooks_SetResources(MonoArray* keys, MonoArray* objects)
    {
        if (Object* old = GetGameManager(ManagerSlot::kResourceManager))
            DestroyObjectImmediate(old);
        SetGameManager(ManagerSlot::kResourceManager, nullptr);
        if (keys == nullptr)
            return;
        auto* resources = static_cast<ResourceManager*>(Object::CreateByClassID(ResourceManager::kClassID));
        resources->Reset();
        const size_t count = std::min(GetManagedArrayLengthOrZero(keys), GetManagedArrayLengthOrZero(objects));
        for (size_t i = 0; i < count; ++i)
            resources->GetContainer().insert(
                {MonoStringToStd(mono_array_get(keys, MonoString*, i)),
                 PPtr<Object>(ManagedWrapperToObject(mono_array_get(objects, MonoObject*, i)))});
        SetGameManager(ManagerSlot::kResourceManager, resources);
    }

    /// The built-in resources file with the three objects named "Arial.ttf" and the default material, and the
    /// built-in list over it. Written once: a later call must not rewrite a file whose objects may be loaded.
    void NativeHooks_SetUpBuiltinResources()
    {
        static bool s_Written = false;
        if (s_Written)
            return;
        s_Written = true;
        const std::string path = s_Documents + "/fenra default resources";
        LoadingTest::FileBuilder builtin;
        builtin.Create<NamedObject>(kFontClassID, 10102).SetName("Arial font");
        builtin.Create<NamedObject>(BundleTest::kTexture2D, 10103).SetName("Arial texture");
        builtin.Create<NamedObject>(Material::kClassID, 10302).SetName("Default-Diffuse");
        builtin.Write(path);
        GetPersistentManager().SetPathRemap("library/fenra default resources", path);
        InitializeBuiltinResources();
    }

    /// Starts the loopback web server over the folder; its address. Every address ends in the file name "file"
    /// and names the served file in its query ("/file?name=x").
    MonoString* NativeHooks_StartWebServer(MonoString* root)
    {
        s_WebServer = std::make_unique<TestWebServer>(std::vector<std::string>{"--root", MonoStringToStd(root)});
        if (s_WebServer->Port() == 0)
        {
            s_WebServer.reset();
            RaiseFenraException("The test web server did not start");
            return nullptr;
        }
        return MonoStringNewFromStd(s_WebServer->Url(""));
    }

    void NativeHooks_StopWebServer()
    {
        s_WebServer.reset();
    }

    MonoString* NativeHooks_DocumentsFolder()
    {
        return MonoStringNewFromStd(s_Documents);
    }

    // [SECTION] Levels, quitting, pausing and preferences

    /// The tests' data folder, the base directory between level tests.
    std::string s_DataFolder;

    /// Build settings listing the scene paths, over a data folder of the run's own holding an empty file for every
    /// level: enough for loads to be resolved and queued, which the tests read and drop without letting them run.
    /// Null drops what was queued and goes back to the tests' own data folder without build settings.
    void NativeHooks_UseLevels(MonoArray* scenes)
    {
        DeletePreloadManager();
        if (Object* old = GetGameManager(ManagerSlot::kBuildSettings))
            DestroyObjectImmediate(old);
        SetGameManager(ManagerSlot::kBuildSettings, nullptr);
        SetBaseDirectory(s_DataFolder);
        GetLevelState().Reset(0);
        if (scenes == nullptr)
            return;
        auto* settings = static_cast<BuildSettings*>(Object::CreateByClassID(BuildSettings::kClassID));
        settings->Reset();
        for (size_t i = 0; i < GetManagedArrayLengthOrZero(scenes); ++i)
            settings->GetLevels().push_back(MonoStringToStd(mono_array_get(scenes, MonoString*, i)));
        settings->AfterLoad(AfterLoadMode::CreatedOrCopied);
        SetGameManager(ManagerSlot::kBuildSettings, settings);
        const std::string folder = s_Documents + "/Levels";
        std::filesystem::create_directories(folder);
        for (int32_t level = 0; level < settings->GetLevelCount(); ++level)
            std::ofstream(folder + "/" + settings->GetLevelPath(level)).flush();
        SetBaseDirectory(folder);
    }

    /// An object of the data folder's mainData, read as the player reads its global managers.
    Object* ReadFromMainData(int32_t pathID)
    {
        return PPtr<Object>::FromInstanceID(GetPersistentManager().InstanceIDForFileReference("mainData", pathID))
            .Get();
    }

    /// The global manager of the slot as the content builder stored it in mainData.
    template <class Manager> Manager* ReadBuiltManager(int32_t slot)
    {
        return ObjectCast<Manager>(ReadFromMainData(slot + 1));
    }

    /// The user tags and layers of the built tag manager, for tests that name the data's own tags; the others keep
    /// the default tables.
    void NativeHooks_UseBuiltTags()
    {
        SetGameManager(ManagerSlot::kTagManager, ReadBuiltManager<TagManager>(ManagerSlot::kTagManager));
    }

    /// The resource paths of the built resource manager, for tests that load the data's own resources; false
    /// leaves the slot empty again without destroying the manager, which belongs to mainData.
    void NativeHooks_UseBuiltResources(ScriptingBool use)
    {
        SetGameManager(ManagerSlot::kResourceManager,
                       use ? ReadBuiltManager<ResourceManager>(ManagerSlot::kResourceManager) : nullptr);
    }

    /// The scene list of the built build settings, read once at start.
    std::vector<std::string> s_BuiltLevels;

    /// Build settings with the built scene list over the data folder itself, whose level files the loads name.
    void NativeHooks_UseBuiltLevels()
    {
        NativeHooks_UseLevels(nullptr);
        if (s_BuiltLevels.empty())
        {
            RaiseFenraException("The data folder's mainData lists no scenes");
            return;
        }
        auto* settings = static_cast<BuildSettings*>(Object::CreateByClassID(BuildSettings::kClassID));
        settings->Reset();
        settings->GetLevels() = s_BuiltLevels;
        settings->AfterLoad(AfterLoadMode::CreatedOrCopied);
        SetGameManager(ManagerSlot::kBuildSettings, settings);
    }

    MonoString* NativeHooks_DataFolder()
    {
        return MonoStringNewFromStd(s_DataFolder);
    }

    /// Makes the level of the index the loaded one, as a finished load would.
    void NativeHooks_SetLoadedLevel(int32_t index)
    {
        GetLevelState().Reset(index);
    }

    /// The queued level loads, oldest first, each "<file> <index> <Replace|Additive> <NextFrame|Background>",
    /// joined by "; ".
    MonoString* NativeHooks_QueuedLevelLoads()
    {
        std::string text;
        PreloadManager* loader = GetPreloadManagerPtr();
        for (PreloadManagerOperation* queued :
             loader != nullptr ? loader->GetQueuedOperations() : std::vector<PreloadManagerOperation*>())
        {
            const auto* level = dynamic_cast<const PreloadLevelOperation*>(queued);
            if (level == nullptr)
                continue;
            if (!text.empty())
                text += "; ";
            text += level->GetLevelPath() + " " + std::to_string(level->GetLevelIndex()) +
                    (level->GetMode() == LevelLoadMode::Additive ? " Additive" : " Replace") +
                    (level->MustCompleteNextFrame() ? " NextFrame" : " Background");
        }
        return MonoStringNewFromStd(text);
    }

    ScriptingBool NativeHooks_QuitRequested()
    {
        return GetInputManager().GetShouldQuit() ? 1 : 0;
    }

    int32_t NativeHooks_PauseState()
    {
        return GetPlayerPause();
    }

    void NativeHooks_SetPause(int32_t pause)
    {
        SetPlayerPause(pause);
    }

    MonoString* NativeHooks_PendingScreenshot()
    {
        return MonoStringNewFromStd(GetPendingScreenshotPath());
    }

    void NativeHooks_RefusePreferenceWrites(ScriptingBool refuse)
    {
        PlayerPrefsLinux::SetRefusesWrites(refuse != 0);
    }

    /// What a restart does to the store: it is saved, forgotten, and read back from its file on next use.
    void NativeHooks_RestartPreferences()
    {
        PlayerPrefsLinux::SetFilePath(PlayerPrefsLinux::GetFilePath());
    }

    // The store read natively, past the bindings.
    int32_t NativeHooks_NativePreferenceInt(MonoString* key, int32_t defaultValue)
    {
        return PlayerPrefs::GetInt(MonoStringToStd(key), defaultValue);
    }

    float NativeHooks_NativePreferenceFloat(MonoString* key, float defaultValue)
    {
        return PlayerPrefs::GetFloat(MonoStringToStd(key), defaultValue);
    }

    MonoString* NativeHooks_NativePreferenceString(MonoString* key, MonoString* defaultValue)
    {
        return MonoStringNewFromStd(PlayerPrefs::GetString(MonoStringToStd(key), MonoStringToStd(defaultValue)));
    }

    /// A text asset holding the bytes, as a loaded file would make it.
    MonoObject* NativeHooks_CreateTextAsset(MonoString* name, MonoArray* bytes)
    {
        auto* asset = static_cast<TextAsset*>(Object::CreateByClassID(TextAsset::kClassID));
        asset->Reset();
        asset->SetName(MonoStringToStd(name).c_str());
        const size_t length = GetManagedArrayLengthOrZero(bytes);
        asset->SetScript(length != 0 ? std::string(mono_array_addr(bytes, char, 0), length) : std::string());
        return ObjectToManagedWrapper(asset);
    }

    // [SECTION] The screen, quality and the graphics device

    /// The screen turned to the orientation, then sized.
    void NativeHooks_SetScreen(int32_t width, int32_t height, int32_t orientation)
    {
        ScreenManager& screen = GetScreenManager();
        screen.SetCurrentOrientation(orientation);
        screen.SetSize(width, height);
    }

    /// The waiting resolution request as "<width> <height> <refresh rate>", "-1 -1 <rate>" when none waits.
    MonoString* NativeHooks_ResolutionRequest()
    {
        const ScreenResolution request = GetScreenManager().GetResolutionRequest();
        return MonoStringNewFromStd(std::to_string(request.width) + " " + std::to_string(request.height) + " " +
                                    std::to_string(request.refreshRate));
    }

    ScriptingBool NativeHooks_ScreenCanDarken()
    {
        return GetScreenCanDarken() ? 1 : 0;
    }

    /// A device whose capability record says what the tests give: render textures, one flag per format in the
    /// low eight bits, shadows, non-power-of-two level and names.
    void NativeHooks_SetGraphicsCaps(ScriptingBool renderToTexture, int32_t formats, ScriptingBool shadows,
                                     int32_t npotLevel, MonoString* renderer)
    {
        gGraphicsCaps.canRenderToTexture = renderToTexture != 0;
        for (int32_t format = 0; format < RenderTexFormat::kCount; ++format)
            gGraphicsCaps.renderTextureFormatSupported[format] = (formats >> format & 1) != 0;
        gGraphicsCaps.shadowCapable = shadows != 0;
        gGraphicsCaps.npotLevel = npotLevel;
        gGraphicsCaps.hasVertexPrograms = shadows != 0;
        gGraphicsCaps.rendererName = MonoStringToStd(renderer);
        gGraphicsCaps.vendorName = "Test vendor";
        gGraphicsCaps.deviceVersionText = "Test version 2.0";
        gGraphicsCaps.vendorID = 0x1234;
        gGraphicsCaps.deviceID = 0x5678;
        gGraphicsCaps.shaderLevel = 20;
        gGraphicsCaps.videoMemoryMB = 24.9f;
    }

    void NativeHooks_SetRenderTexturesEnabled(ScriptingBool enabled)
    {
        RenderTexture::SetEnabled(enabled != 0);
    }

    void RegisterTestHooks()
    {
        InternalCalls::Register("FenraEngineTests.NativeHooks::StepFrames", NativeHooks_StepFrames);
        InternalCalls::Register("FenraEngineTests.NativeHooks::CreateTextAsset", NativeHooks_CreateTextAsset);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetScreen", NativeHooks_SetScreen);
        InternalCalls::Register("FenraEngineTests.NativeHooks::ResolutionRequest", NativeHooks_ResolutionRequest);
        InternalCalls::Register("FenraEngineTests.NativeHooks::ScreenCanDarken", NativeHooks_ScreenCanDarken);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetGraphicsCaps", NativeHooks_SetGraphicsCaps);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetRenderTexturesEnabled",
                                NativeHooks_SetRenderTexturesEnabled);
        InternalCalls::Register("FenraEngineTests.NativeHooks::UseLevels", NativeHooks_UseLevels);
        InternalCalls::Register("FenraEngineTests.NativeHooks::DataFolder", NativeHooks_DataFolder);
        InternalCalls::Register("FenraEngineTests.NativeHooks::UseBuiltLevels", NativeHooks_UseBuiltLevels);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetLoadedLevel", NativeHooks_SetLoadedLevel);
        InternalCalls::Register("FenraEngineTests.NativeHooks::QueuedLevelLoads", NativeHooks_QueuedLevelLoads);
        InternalCalls::Register("FenraEngineTests.NativeHooks::QuitRequested", NativeHooks_QuitRequested);
        InternalCalls::Register("FenraEngineTests.NativeHooks::PauseState", NativeHooks_PauseState);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetPause", NativeHooks_SetPause);
        InternalCalls::Register("FenraEngineTests.NativeHooks::PendingScreenshot", NativeHooks_PendingScreenshot);
        InternalCalls::Register("FenraEngineTests.NativeHooks::RefusePreferenceWrites",
                                NativeHooks_RefusePreferenceWrites);
        InternalCalls::Register("FenraEngineTests.NativeHooks::RestartPreferences", NativeHooks_RestartPreferences);
        InternalCalls::Register("FenraEngineTests.NativeHooks::NativePreferenceInt", NativeHooks_NativePreferenceInt);
        InternalCalls::Register("FenraEngineTests.NativeHooks::NativePreferenceFloat",
                                NativeHooks_NativePreferenceFloat);
        InternalCalls::Register("FenraEngineTests.NativeHooks::NativePreferenceString",
                                NativeHooks_NativePreferenceString);
        InternalCalls::Register("FenraEngineTests.NativeHooks::RunPass", NativeHooks_RunPass);
        InternalCalls::Register("FenraEngineTests.NativeHooks::Phase", NativeHooks_Phase);
        InternalCalls::Register("FenraEngineTests.NativeHooks::Time", NativeHooks_Time);
        InternalCalls::Register("FenraEngineTests.NativeHooks::FrameCount", NativeHooks_FrameCount);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetFrameRate", NativeHooks_SetFrameRate);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetParent", NativeHooks_SetParent);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetTagNumber", NativeHooks_SetTagNumber);
        InternalCalls::Register("FenraEngineTests.NativeHooks::DetachComponent", NativeHooks_DetachComponent);
        InternalCalls::Register("FenraEngineTests.NativeHooks::IsKeptAcrossLoads", NativeHooks_IsKeptAcrossLoads);
        InternalCalls::Register("FenraEngineTests.NativeHooks::ChildCount", NativeHooks_ChildCount);
        InternalCalls::Register("FenraEngineTests.NativeHooks::Child", NativeHooks_Child);
        InternalCalls::Register("FenraEngineTests.NativeHooks::PositionOf", NativeHooks_PositionOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::ForwardOf", NativeHooks_ForwardOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetBuildSettings", NativeHooks_SetBuildSettings);
        InternalCalls::Register("FenraEngineTests.NativeHooks::AddStandInComponent", NativeHooks_AddStandInComponent);
        InternalCalls::Register("FenraEngineTests.NativeHooks::EventFromEngine", NativeHooks_EventFromEngine);
        InternalCalls::Register("FenraEngineTests.NativeHooks::IsEventUsed", NativeHooks_IsEventUsed);
        InternalCalls::Register("FenraEngineTests.NativeHooks::KeyCodeOf", NativeHooks_KeyCodeOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::CommandNameOf", NativeHooks_CommandNameOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SendGUIEvent", NativeHooks_SendGUIEvent);
        InternalCalls::Register("FenraEngineTests.NativeHooks::GUIKeyboardScriptInstanceID",
                                NativeHooks_GUIKeyboardScriptInstanceID);
        InternalCalls::Register("FenraEngineTests.NativeHooks::GUIHasKeyboardControl",
                                NativeHooks_GUIHasKeyboardControl);
        InternalCalls::Register("FenraEngineTests.NativeHooks::GUIWindowsAteLastEvent",
                                NativeHooks_GUIWindowsAteLastEvent);
        InternalCalls::Register("FenraEngineTests.NativeHooks::Nothing", NativeHooks_Nothing);
        InternalCalls::Register("FenraEngineTests.NativeHooks::KeyboardFlagsOf", NativeHooks_KeyboardFlagsOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::KeyboardType", NativeHooks_KeyboardType);
        InternalCalls::Register("FenraEngineTests.NativeHooks::KeyboardReturn", NativeHooks_KeyboardReturn);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetCompositionString", NativeHooks_SetCompositionString);
        InternalCalls::Register("FenraEngineTests.NativeHooks::DispatchKeyThroughGUIManager",
                                NativeHooks_DispatchKeyThroughGUIManager);
        InternalCalls::Register("FenraEngineTests.NativeHooks::DispatchThroughGUIManager",
                                NativeHooks_DispatchThroughGUIManager);
        InternalCalls::Register("FenraEngineTests.NativeHooks::AddLoadedScript", NativeHooks_AddLoadedScript);
        InternalCalls::Register("FenraEngineTests.NativeHooks::MakeGUISkinScript", NativeHooks_MakeGUISkinScript);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SendEngineMessage", NativeHooks_SendEngineMessage);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SendObjectMessage", NativeHooks_SendObjectMessage);
        InternalCalls::Register("FenraEngineTests.NativeHooks::IsInList", NativeHooks_IsInList);
        InternalCalls::Register("FenraEngineTests.NativeHooks::CreateScriptableObject",
                                NativeHooks_CreateScriptableObject);
        InternalCalls::Register("FenraEngineTests.NativeHooks::DestroyScriptAsset", NativeHooks_DestroyScriptAsset);
        InternalCalls::Register("FenraEngineTests.NativeHooks::LiveCoroutineCount", NativeHooks_LiveCoroutineCount);
        InternalCalls::Register("FenraEngineTests.NativeHooks::PendingReleaseCount", NativeHooks_PendingReleaseCount);
        InternalCalls::Register("FenraEngineTests.NativeHooks::GUIStyleRecord", NativeHooks_GUIStyleRecord);
        InternalCalls::Register("FenraEngineTests.NativeHooks::DrawGUIStyle", NativeHooks_DrawGUIStyle);
        InternalCalls::Register("FenraEngineTests.NativeHooks::CreateOperation", NativeHooks_CreateOperation);
        InternalCalls::Register("FenraEngineTests.NativeHooks::CompleteOperation", NativeHooks_CompleteOperation);
        InternalCalls::Register("FenraEngineTests.NativeHooks::OperationReferences", NativeHooks_OperationReferences);
        InternalCalls::Register("FenraEngineTests.NativeHooks::ReleaseOperation", NativeHooks_ReleaseOperation);
        InternalCalls::Register("FenraEngineTests.NativeHooks::TagOf", NativeHooks_TagOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::UseBuiltTags", NativeHooks_UseBuiltTags);
        InternalCalls::Register("FenraEngineTests.NativeHooks::BundleBytes", NativeHooks_BundleBytes);
        InternalCalls::Register("FenraEngineTests.NativeHooks::FileObjectID", NativeHooks_FileObjectID);
        InternalCalls::Register("FenraEngineTests.NativeHooks::IsLoaded", NativeHooks_IsLoaded);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetResources", NativeHooks_SetResources);
        InternalCalls::Register("FenraEngineTests.NativeHooks::UseBuiltResources", NativeHooks_UseBuiltResources);
        InternalCalls::Register("FenraEngineTests.NativeHooks::SetUpBuiltinResources",
                                NativeHooks_SetUpBuiltinResources);
        InternalCalls::Register("FenraEngineTests.NativeHooks::StartWebServer", NativeHooks_StartWebServer);
        InternalCalls::Register("FenraEngineTests.NativeHooks::StopWebServer", NativeHooks_StopWebServer);
        InternalCalls::Register("FenraEngineTests.NativeHooks::DocumentsFolder", NativeHooks_DocumentsFolder);
        InternalCalls::Register("FenraEngineTests.NativeHooks::CreateGameObject", NativeHooks_CreateGameObject);
        InternalCalls::Register("FenraEngineTests.NativeHooks::WrapperOf", NativeHooks_WrapperOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::GUIIDListOf", NativeHooks_GUIIDListOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::NativeGUIIDListOf", NativeHooks_NativeGUIIDListOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::UnlinkedHandleLike", NativeHooks_UnlinkedHandleLike);
        InternalCalls::Register("FenraEngineTests.NativeHooks::RaiseFenraException", NativeHooks_RaiseFenraException);
        InternalCalls::Register("FenraEngineTests.NativeHooks::RaiseNullReference", NativeHooks_RaiseNullReference);
        InternalCalls::Register("FenraEngineTests.NativeHooks::RoundTripString", NativeHooks_RoundTripString);
        InternalCalls::Register("FenraEngineTests.NativeHooks::StringFromNullText", NativeHooks_StringFromNullText);
    }

    // The script assets of the test scripts, as the player's data holds one for every script class.
    void CreateTestScriptAssets(MonoManager& manager)
    {
        MonoImage* image = manager.GetImage(2);
        const MonoTableInfo* types = image != nullptr ? mono_image_get_table_info(image, MONO_TABLE_TYPEDEF) : nullptr;
        const int rows = types != nullptr ? mono_table_info_get_rows(types) : 0;
        for (int row = 1; row <= rows; ++row)
        {
            MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | static_cast<uint32_t>(row));
            if (klass != nullptr && std::strcmp(mono_class_get_namespace(klass), "FenraEngineTests.Behaviours") == 0 &&
                ClassIDForScriptClass(klass) == MonoBehaviour::kClassID)
                CreateMonoScriptForClass(klass);
        }
    }

    void CreateDefaultLevelManagers()
    {
        const ManagerTable& table = GetGameManagerTable();
        for (int32_t slot = ManagerSlot::kGlobalManagerCount; slot < ManagerSlot::kManagerCount; ++slot)
        {
            if (table.expectedClassIDs[slot] != -1)
                SetGameManager(slot, CreateDefaultManager(table.expectedClassIDs[slot]));
        }
    }

    void DestroyLevelManagers()
    {
        for (int32_t slot = ManagerSlot::kGlobalManagerCount; slot < ManagerSlot::kManagerCount; ++slot)
        {
            if (Object* level = GetGameManager(slot))
                DestroyObjectImmediate(level);
            SetGameManager(slot, nullptr);
        }
    }

    int RunManagedTests(MonoManager& manager, const std::string& testClass)
    {
        MonoClass* runner = manager.FindClassInAssemblies("TestRunner", "FenraEngineTests");
        MonoMethod* run = runner != nullptr ? mono_class_get_method_from_name(runner, "Run", 1) : nullptr;
        if (run == nullptr)
        {
            PrintConsole("The test assembly has no FenraEngineTests.TestRunner.Run(string)\n");
            return 1;
        }
        void* arguments[] = {testClass.empty() ? nullptr : MonoStringNewFromStd(testClass)};
        MonoObject* failures = CallStaticMonoMethod(run, arguments);
        if (failures == nullptr)
            return 1;
        return *static_cast<int32_t*>(mono_object_unbox(failures)) == 0 ? 0 : 1;
    }
} // namespace

// The Mono runtime keeps its metadata, JIT and thread tables until the process ends and frees none of them at
// exit; only allocations made inside the runtime library are exempt from leak checking.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

int main(int argc, char** argv)
{
    std::string testClass;
    bool usage = argc < 2;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--optimize=", 11) == 0)
            MonoManager::SetJitOptimizations(argv[i] + 11);
        else if (std::strncmp(argv[i], "--tests=", 8) == 0)
            testClass = argv[i] + 8;
        else
            usage = true;
    }
    if (usage)
    {
        std::fprintf(stderr, "usage: %s <data folder> [--optimize=<JIT optimisations>] [--tests=<test class>]\n",
                     argv[0]);
        return 2;
    }
    // Absolute, as the player makes its data folder: files are named against it.
    std::error_code absoluteError;
    const std::filesystem::path absoluteData = std::filesystem::absolute(argv[1], absoluteError);
    const std::string dataFolder = absoluteError ? std::string(argv[1]) : absoluteData.lexically_normal().string();
    s_DataFolder = dataFolder;
    // A runtime crash is reported on standard error only, never as a report file in the working folder.
    setenv("MONO_CRASH_NOFILE", "1", 1);
    CurrentThread::RecordAsMainThread();
    SetConsoleReadyQuery(ConsoleAlwaysReady);
    // The engine's classes and messages, as start-up registers them (with stand-ins for classes without code),
    // the classes' post-init steps (the update lists, the script components' message handler) and the message
    // tables.
    ObjectTest::StartClassRegistry();
    Object::CallPostInitializeClasses();
    MessageHandler::BuildTables();
    NativeClassTables::FillFromEngine();
    // The managers the script passes need; the clock is fixed at 50 frames a second.
    Object* time = Object::CreateByClassID(TimeManager::kClassID);
    SetGameManager(ManagerSlot::kTimeManager, time);
    SetGameManager(ManagerSlot::kDelayedCallManager, Object::CreateByClassID(DelayedCallManager::kClassID));
    // As in the player: what watches a component (an animation's bindings) hears when it goes.
    SetGameManager(ManagerSlot::kNotificationManager, Object::CreateByClassID(NotificationManager::kClassID));
    GetTimeManager().SetCaptureFramerate(50);
    // The player's settings, its quality settings, its input manager with the default axes (also the quit
    // request), and a screen of the tests' size.
    SetGameManager(ManagerSlot::kPlayerSettings, Object::CreateByClassID(PlayerSettings::kClassID));
    SetGameManager(ManagerSlot::kNetworkManager, Object::CreateByClassID(NetworkManager::kClassID));
    auto* input = static_cast<InputManager*>(Object::CreateByClassID(InputManager::kClassID));
    input->Reset();
    SetGameManager(ManagerSlot::kInputManager, input);
    auto* quality = static_cast<QualitySettings*>(Object::CreateByClassID(QualitySettings::kClassID));
    quality->Reset();
    // The host has no display to keep pace with: without vertical sync on any level, frames run as fast as the
    // tests step them rather than at the display's rate.
    for (int32_t level = 0; level < QualitySettings::kLevelCount; ++level)
        quality->GetLevel(level).vSyncCount = 0;
    // Nor at the highest rate a script may leave unset (a thousand frames a second): the clock the scripts see is
    // the capture rate's, and a millisecond's sleep in each of the tests' tens of thousands of frames was most of
    // their time.
    SetScriptTargetFrameRate(0);
    SetGameManager(ManagerSlot::kQualitySettings, quality);
    CreateScreenManager();
    GetScreenManager().SetSize(kTestScreenWidth, kTestScreenHeight);
    InitializeTouchInput();
    // The engine makes the GUI manager before it reads its data.
    GUIManager::Create();
    GUIClip::InitializeGUIClip();
    CreateTestPhysicsManager();
    // The player's operations, with the test host watching the frame's script parts.
    InstallPlayerServices();
    SetPlayerLoopPhaseObserver(&EnterPhase);
    // The download cache lives in the Documents folder, which is the XDG data folder on this platform.
    char documents[] = "/tmp/fenra-managed-tests-XXXXXX";
    if (mkdtemp(documents) == nullptr)
    {
        std::fprintf(stderr, "no temporary folder for the run\n");
        return 1;
    }
    s_Documents = documents;
    setenv("XDG_DATA_HOME", documents, 1);
    setenv("HOME", documents, 1);
    PlayerPrefsLinux::SetFilePath(s_Documents + "/playerprefs");
    auto persistentManager = std::make_unique<PathNamePersistentManager>(2);

    // As the player does it: the one search folder is the data folder's "Managed".
    const std::string managedFolder = dataFolder + "/Managed";
    if (!MonoManager::InitializeDomain({managedFolder}))
    {
        PrintConsole("   mono intialization failed\n");
        return 1;
    }
    RegisterTestHooks();
    RegisterMathReferenceHooks();
    RegisterDeviceHooks();
    RegisterPhysicsHooks();
    RegisterAudioHooks();
    RegisterNetworkHooks();
    RegisterRenderingHooks();

    // A headless OpenGL ES 2.0 device with a framebuffer of the tests' screen size, for the tests that draw and read
    // pixels back; the shader library and the built-in textures start once it is there, as the player starts them.
    GLContext::Settings contextSettings;
    contextSettings.width = kTestScreenWidth;
    contextSettings.height = kTestScreenHeight;
    std::unique_ptr<GLContext> context = GLContext::CreateHeadless(contextSettings);
    const bool hasDevice = context != nullptr && CreateGfxDevice(context->GetApi()) != nullptr;
    if (hasDevice)
    {
        Tintforge::InitializeShaderLibrary();
        InitializeBuiltinTextures();
    }
    else
        PrintConsole("No OpenGL ES 2.0 device: the drawing tests fail\n");

    // The script manager of the built mainData: its after-load step loads the assemblies it lists, the test
    // assembly third.
    SetBaseDirectory(dataFolder);
    auto* manager = ReadBuiltManager<MonoManager>(ManagerSlot::kMonoManager);
    SetGameManager(ManagerSlot::kMonoManager, manager);
    // The animation manager drives the components the tests play.
    SetGameManager(ManagerSlot::kAnimationManager, ReadBuiltManager<AnimationManager>(ManagerSlot::kAnimationManager));
    // Its scene list, for the level tests; the tests start without build settings.
    if (auto* built = ReadBuiltManager<BuildSettings>(ManagerSlot::kBuildSettings))
        s_BuiltLevels = built->GetLevels();
    int status = 1;
    if (manager != nullptr && manager->GetEngineImage() != nullptr && manager->GetImage(2) != nullptr)
    {
        CreateTestScriptAssets(*manager);
        // The level managers of a scene that brings none of its own, made as the player makes them before its
        // first scene: the culling scene that renderers join, the render settings (fog, ambient light, skybox) and
        // the lightmap settings. Without the culling scene cameras clear and draw nothing.
        CreateDefaultLevelManagers();
        status = RunManagedTests(*manager, testClass);
        ManagedReleaseQueue::Drain();
    }
    else
        PrintConsole("The script manager of the data folder's mainData did not load the test assemblies\n");
    s_WebServer.reset();
    // A level load makes the global managers the data left out, the audio manager among them: its output device
    // closes here, before the sound library's own exit handler finds it open.
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->CloseAudioSystem();
    DeletePreloadManager();
    DestroyTestPhysicsManager();
    DestroyLevelManagers();
    DestroyObjectImmediate(manager);
    MonoManager::CleanupRuntime();
    ManagedReleaseQueue::DrainPlainMemory();
    if (hasDevice)
    {
        CleanupBuiltinTextures();
        Shader::ShutdownShaders();
        DestroyGfxDevice();
    }
    context.reset();
    GUIManager::Destroy();
    GUIClip::CleanupGUIClip();
    ShutdownPlatformInput();
    ReleaseScreenManager();
    persistentManager.reset();
    std::error_code ignored;
    std::filesystem::remove_all(s_Documents, ignored);
    return status;
}
