using System.Runtime.CompilerServices;

namespace FenraEngineTests
{
    // Registered by the script test host (tests/managed/ScriptTestHost.cpp).
    internal static class NativeHooks
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseFenraException(string message);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseNullReference();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string RoundTripString(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string StringFromNullText();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.GameObject CreateGameObject(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.Object WrapperOf(int instanceID);

        // The wrapper of the behaviour's GUI control-ID list, as its OnGUI calls hand it to the GUI.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.IDList GUIIDListOf(FenraEngine.MonoBehaviour behaviour);

        // The address of the behaviour's native control-ID list itself.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern System.IntPtr NativeGUIIDListOf(FenraEngine.MonoBehaviour behaviour);

        // A second handle of the same class as `like`, carrying only the instance ID: as a handle made before its
        // object was loaded, it must be resolved by the engine.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.Object UnlinkedHandleLike(FenraEngine.Object like, int instanceID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TagOf(string name);

        // Reads the data folder's own tags and layers into the tag tables.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UseBuiltTags();

        // A tag number as it is, named or not.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetTagNumber(FenraEngine.GameObject gameObject, int tag);

        // Leaves the component without game object.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DetachComponent(FenraEngine.Component component);

        // Whether the object is in the set kept when a level replaces the scene.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsKeptAcrossLoads(FenraEngine.Object target);

        // The frame, on the host's fixed clock (50 frames a second unless a test sets another rate).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StepFrames(int count);

        // One pass on its own: "Update", "FixedUpdate", "LateUpdate" or "GUI".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RunPass(string pass);

        // The part of the frame running now: "FrameStart", "FixedUpdate", "FixedStep", "Update", "Frame",
        // "LateUpdate", "LateFrame", "GUI", "EndOfFrame", or "Idle" between frames.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string Phase();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double Time();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int FrameCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetFrameRate(int framesPerSecond);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetParent(FenraEngine.GameObject child, FenraEngine.GameObject parent);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ChildCount(FenraEngine.GameObject gameObject);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.GameObject Child(FenraEngine.GameObject gameObject, int index);

        // The world position and forward axis of the game object's transform.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PositionOf(FenraEngine.GameObject gameObject, out FenraEngine.Vector3 position);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ForwardOf(FenraEngine.GameObject gameObject, out FenraEngine.Vector3 forward);

        // 0 removes the build settings, 1 makes a debug build's, 2 a release build's.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetBuildSettings(int kind);

        // A component of an engine class that has no code of its own yet (a stand-in), added to the game object.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.Component AddStandInComponent(FenraEngine.GameObject gameObject, int classID);

        // A managed event made by the engine from a record with these fields.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.Event EventFromEngine(int type, float x, float y, int button, int clickCount,
                                                               char character, int keyCode, int modifiers,
                                                               string commandName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsEventUsed(FenraEngine.Event managedEvent);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int KeyCodeOf(FenraEngine.Event managedEvent);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string CommandNameOf(FenraEngine.Event managedEvent);

        // Delivers one event of the type at the position to every GUI script; whether any used it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SendGUIEvent(int type, float x, float y);

        // A script keyboard's opening settings: 1 multi-line, 2 secure; -1 for none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int KeyboardFlagsOf(FenraEngine.iPhoneKeyboard keyboard);

        // The window's keyboard typing into the open on-screen keyboard, and its Return.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void KeyboardType(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void KeyboardReturn();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetCompositionString(string text);

        // The GUI manager's record of which behaviour holds keyboard focus, and its has-keyboard-control flag.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GUIKeyboardScriptInstanceID();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GUIHasKeyboardControl();

        // Whether an in-game window ran for the last event the GUI manager dispatched.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GUIWindowsAteLastEvent();

        // An internal call that does nothing: the floor the GUI's calls are measured against.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Nothing();

        // A key-down of the character, key code and modifiers through the engine's GUI manager.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DispatchKeyThroughGUIManager(int character, int keyCode, int modifiers);

        // One event of the type at the position through the engine's GUI manager.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DispatchThroughGUIManager(int type, float x, float y);

        // A script component made as a loaded scene makes it (no adding rules); a null class name means no script.
        // Returns its instance ID.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int AddLoadedScript(FenraEngine.GameObject gameObject, string scriptName, string space,
                                                 string className);

        // Kind: 0 no value, 1 int, 2 bool, 3 float.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SendEngineMessage(FenraEngine.GameObject gameObject, string message, int kind,
                                                    double value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SendObjectMessage(FenraEngine.GameObject gameObject, string message, object value);

        // "Update", "FixedUpdate", "LateUpdate", "GUI" or "RenderObject".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsInList(FenraEngine.MonoBehaviour behaviour, string list);

        // A script component without game object running the scriptable-object class.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.ScriptableObject CreateScriptableObject(System.Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyScriptAsset(FenraEngine.MonoBehaviour behaviour);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LiveCoroutineCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PendingReleaseCount();

        // The script asset of FenraEngine.GUISkin, as the built-in resources would give it (made once).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void MakeGUISkinScript();

        // Draws the engine's copy of a style that many times over the rectangle, empty and in its normal state.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DrawGUIStyle(System.IntPtr style, ref FenraEngine.Rect position, int count);

        // The engine's copy of a style, flattened (ScriptTestHost.cpp says in which order).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float[] GUIStyleRecord(System.IntPtr style);

        // A background operation that finishes when CompleteOperation says so.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.AsyncOperation CreateOperation();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CompleteOperation(FenraEngine.AsyncOperation operation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int OperationReferences(FenraEngine.AsyncOperation operation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReleaseOperation(FenraEngine.AsyncOperation operation);

        // A streamed bundle of one file, named indexName, whose bundle names "hero" twice: the texture "Hero" (read
        // with the texture "Companion") and then the game object "Walker" with a box collider. With withMainAsset
        // the texture is the main asset.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] BundleBytes(string indexName, bool withMainAsset);

        // The instance ID of the object of an open file, without reading it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int FileObjectID(string file, int pathID);

        // Whether the object is in memory, without reading it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsLoaded(int instanceID);

        // The resource container: keys[i] names objects[i]. Null keys remove the container.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetResources(string[] keys, FenraEngine.Object[] objects);

        // The resource manager the content builder wrote into mainData, or (false) none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UseBuiltResources(bool use);

        // The built-in resources file holds the font and the texture named "Arial.ttf".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetUpBuiltinResources();

        // The loopback web server over the folder; its address ("/file?name=x" serves the file x).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string StartWebServer(string root);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopWebServer();

        // Reference results of a managed math member (by its sweep name) for count records: input holds count times
        // inputs floats, output receives count times outputs floats.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void MathReference(string member, int inputs, int outputs, float[] input, float[] output,
                                                int count);

        // The run's Documents folder, which holds the download cache.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string DocumentsFolder();

        // Build settings listing the scene paths, over a data folder of the run's own with a file for every level;
        // null goes back to no build settings. Either way what the loader had queued is dropped, never loaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UseLevels(string[] scenes);

        // The build settings the content builder wrote into the data folder's mainData (its two scenes, first
        // "Scenes/Start.yaml" in mainData, then "Scenes/Main.yaml" in level0), over that folder. What the loader had
        // queued is dropped, never loaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UseBuiltLevels();

        // The folder the host was started over ("<bundle>/Data").
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string DataFolder();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetLoadedLevel(int index);

        // The queued level loads, oldest first: "<file> <index> <Replace|Additive> <NextFrame|Background>", joined
        // by "; ".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string QueuedLevelLoads();

        // The input manager's quit request.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool QuitRequested();

        // The player's pause state: 0 running, 1 paused quietly, 2 paused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PauseState();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetPause(int pause);

        // The file the waiting screenshot goes to; empty when none waits.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string PendingScreenshot();

        // A text asset holding the bytes, as a loaded file would make it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.TextAsset CreateTextAsset(string name, byte[] bytes);

        // The screen turned to the orientation, then sized.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetScreen(int width, int height, int orientation);

        // "<width> <height> <refresh rate>" of the waiting resolution request; width and height -1 when none waits.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string ResolutionRequest();

        // The system's idle-dimming switch.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ScreenCanDarken();

        // The graphics device's capability record: render textures, one flag per format in the low eight bits,
        // shadows (and vertex programs), the non-power-of-two level and the renderer name; fixed test values for
        // the rest.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGraphicsCaps(bool renderToTexture, int formats, bool shadows, int npotLevel,
                                                  string renderer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetRenderTexturesEnabled(bool enabled);

        // While set, the preferences store refuses every write.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RefusePreferenceWrites(bool refuse);

        // The store saved, forgotten and read back from its file, as a player restart does.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RestartPreferences();

        // The store read natively, past the bindings.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NativePreferenceInt(string key, int defaultValue);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float NativePreferenceFloat(string key, float defaultValue);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string NativePreferenceString(string key, string defaultValue);
    }

    // Declared and never registered: the internal-call self-test must name it.
    internal static class Unbound
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void NotRegistered(int value);
    }
}
