using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // Raised by GUIUtility.ExitGUI: leaves the GUI handler at once, and the pass closes cleanly.
    public sealed class GUIAbortException : Exception
    {
    }

    // How a control takes part in keyboard focus; values from 3 up are keyboard-focusable too.
    public enum FocusKind
    {
        PointerOnly = 0,
        Keyboard = 1,
        Unfocusable = 2,
    }

    // A state object that wants to hear when its control gains or loses keyboard focus.
    public interface IKeyboardFocusHandler
    {
        void FocusGained();
        void FocusLost();
    }

    // Where a named control lives, so that focusing it by name can reach its window and behaviour.
    internal sealed class GUIFocusRecord
    {
        internal readonly int windowID;
        internal readonly int controlID;
        internal readonly int scriptInstanceID;

        internal GUIFocusRecord(int windowID, int controlID, int scriptInstanceID)
        {
            this.windowID = windowID;
            this.controlID = controlID;
            this.scriptInstanceID = scriptInstanceID;
        }

        internal void Focus()
        {
            GUIUtility.keyboardControl = controlID;
            GUI.s_FocusedWindow = windowID;
            GUIUtility.SetKeyboardScriptInstanceID(scriptInstanceID);
        }
    }

    // The frame of every GUI pass: the engine opens it with BeginGUI, runs one behaviour's OnGUI on one event and
    // closes it with EndGUI (or EndGUIFromException). Inside, controls take control IDs that stay the same from
    // pass to pass, compete for the pointer and the keyboard, and keep state objects. Main thread only.
    public static class GUIUtility
    {
        internal const string kNoPassMessage = "GUI functions can only be called while a GUI pass runs (from OnGUI)";

        // The Tab search across behaviours: idle, searching, the keyboard control met, the control after it met.
        private const int kTabIdle = 0;
        private const int kTabSearching = 1;
        private const int kTabPassedCurrent = 2;
        private const int kTabFoundNext = 3;

        private static int s_MouseControl;
        private static int s_KeyboardControl;
        private static IDList s_CurrentIDList;
        private static bool s_InsidePass;
        internal static int s_SkinMode;
        private static int s_CurrentScriptInstanceID;
        // Stands for a control that gave no position.
        internal static readonly Rect s_NoPosition = new Rect(0, 0, 1, 1);
        internal static readonly Dictionary<int, Rect> s_ControlRects = new Dictionary<int, Rect>();
        // The scroll view around the keyboard control, which scrolls to it when Tab moves the focus.
        internal static object s_ScrollTarget;
        private static int s_TabState;
        private static int s_TabFirst;
        private static int s_TabPrevious;
        private static int s_TabNext;
        private static int s_TabLast;

        // [SECTION] The pass, as the engine calls it by name

        internal static void BeginGUI(Event e, int skinMode, int instanceID, bool useLayout, IDList idList)
        {
            s_InsidePass = true;
            s_SkinMode = skinMode;
            s_CurrentScriptInstanceID = instanceID;
            Event.current = e;
            GUI.skin = null;
            GUI.s_CapturedTooltip = "";
            GUI.ResetState();
            EventType type = e != null ? e.type : EventType.Ignore;
            GUIClip.Begin(e, type);
            MakeIDListCurrent(idList, instanceID, false, type == EventType.Layout, true);
            if (useLayout)
                GUIAutoLayoutEngine.BeginPass(instanceID);
            GUI.changed = false;
        }

        internal static void EndGUI(bool runLayout, bool drawWindows, IDList idList)
        {
            try
            {
                s_CurrentIDList = idList;
                Event e = Event.current;
                EventType type = e != null ? e.type : EventType.Ignore;
                if (runLayout && type == EventType.Layout)
                    GUIAutoLayoutEngine.LayoutIfLayoutEvent();
                if (drawWindows && e != null)
                    GUI.EndWindows(GetInGameWindowsIDList());
                MakeIDListCurrent(idList, s_CurrentScriptInstanceID, false, false, true);
                GUIClip.End(type);
            }
            finally
            {
                Event.current = null;
                ClosePass();
            }
        }

        // Whether the handler left through ExitGUI (the runtime may wrap the abort once) and the pass is closed. Any
        // other exception is the engine's to log; the pass is closed as well, so that GUI calls made after it
        // outside any pass still fail.
        internal static bool EndGUIFromException(Exception exception)
        {
            if (exception == null)
                return false;
            GUIClip.EndThroughException();
            // Scroll views left open by the handler would otherwise stay on the stack for every later pass.
            GUI.s_ScrollViewStates.Clear();
            ClosePass();
            return exception is GUIAbortException || exception.InnerException is GUIAbortException;
        }

        private static void ClosePass()
        {
            Internal_ExitGUI();
            s_InsidePass = false;
            s_CurrentIDList = null;
        }

        // Outside a pass raises the one error every GUI function that needs a pass raises, and changes nothing.
        public static void RequireGUIPass()
        {
            if (!s_InsidePass)
                throw new ArgumentException(kNoPassMessage);
        }

        public static void ExitGUI()
        {
            throw new GUIAbortException();
        }

        internal static bool insidePass
        {
            get { return s_InsidePass; }
        }

        internal static IDList currentIDList
        {
            get { return s_CurrentIDList; }
        }

        public static int currentScriptInstanceID
        {
            get { return s_CurrentScriptInstanceID; }
        }

        internal static void MakeIDListCurrent(IDList idList, int instanceID, bool isWindow, bool clearFocusList,
                                               bool reset)
        {
            s_CurrentIDList = idList;
            GUIAutoLayoutEngine.SelectCache(instanceID, isWindow);
            if (reset && idList != null)
                idList.ResetForPass(clearFocusList);
        }

        public static void ResetControlRects()
        {
            s_ControlRects.Clear();
            s_ScrollTarget = null;
        }

        // [SECTION] Control IDs

        public static int NextControlID(FocusKind focus)
        {
            return CurrentList().GetNext(0, focus, s_NoPosition);
        }

        public static int NextControlID(int hint, FocusKind focus)
        {
            return CurrentList().GetNext(hint, focus, s_NoPosition);
        }

        public static int NextControlID(GUIItemContent contents, FocusKind focus)
        {
            return CurrentList().GetNext(contents.hash, focus, s_NoPosition);
        }

        public static int NextControlID(FocusKind focus, Rect position)
        {
            return CurrentList().GetNext(0, focus, position);
        }

        public static int NextControlID(int hint, FocusKind focus, Rect position)
        {
            return CurrentList().GetNext(hint, focus, position);
        }

        public static int NextControlID(GUIItemContent contents, FocusKind focus, Rect position)
        {
            return CurrentList().GetNext(contents.hash, focus, position);
        }

        public static void SkipToControlID(int controlID)
        {
            CurrentList().SkipToControlID(controlID);
        }

        // The list of the behaviour whose handler runs; none outside a pass, which raises the pass error.
        private static IDList CurrentList()
        {
            IDList list = s_CurrentIDList;
            if (list == null)
                throw new ArgumentException(kNoPassMessage);
            return list;
        }

        internal static bool IsKeyboardFocusable(FocusKind focus)
        {
            return focus != FocusKind.PointerOnly && focus != FocusKind.Unfocusable;
        }

        internal static void AdvanceTabSearch(int id)
        {
            switch (s_TabState)
            {
                case kTabSearching:
                    if (s_TabFirst == 0)
                        s_TabFirst = id;
                    if (id == s_KeyboardControl)
                        s_TabState = kTabPassedCurrent;
                    else
                        s_TabPrevious = id;
                    break;
                case kTabPassedCurrent:
                    s_TabNext = id;
                    s_TabState = kTabFoundNext;
                    break;
                case kTabFoundNext:
                    s_TabLast = id;
                    break;
            }
        }

        internal static void RecordControlRect(int id, Rect position)
        {
            if (id == s_KeyboardControl)
                s_ScrollTarget = GUI.TopScrollViewState();
            s_ControlRects[id] = position;
        }

        // [SECTION] Pointer and keyboard control

        public static int mouseControl
        {
            get { return s_MouseControl; }
            set { s_MouseControl = value; }
        }

        // Setting it tells the state objects of the old and the new control, even when the value stays the same.
        public static int keyboardControl
        {
            get { return s_KeyboardControl; }
            set
            {
                IKeyboardFocusHandler old = FindFocusHandler(s_KeyboardControl);
                if (old != null)
                    old.FocusLost();
                s_KeyboardControl = value;
                SetKeyboardScriptInstanceID(s_CurrentScriptInstanceID);
                IKeyboardFocusHandler gained = FindFocusHandler(value);
                if (gained != null)
                    gained.FocusGained();
            }
        }

        private static IKeyboardFocusHandler FindFocusHandler(int id)
        {
            return FindControlState(typeof(IKeyboardFocusHandler), id) as IKeyboardFocusHandler;
        }

        internal static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        // The engine's write: no state object hears of it.
        internal static void Internal_SetKeyboardControl(int control)
        {
            s_KeyboardControl = control;
        }

        public static object GetControlState(Type type, int controlID)
        {
            return IDList.GetControlState(type, controlID);
        }

        public static object FindControlState(Type type, int controlID)
        {
            return IDList.FindControlState(type, controlID);
        }

        public static void NameNextControl(string name)
        {
            IDList.s_PendingControlName = name;
        }

        public static void FocusNamedControl(string name)
        {
            GUIFocusRecord record;
            if (name != null && IDList.s_NamedControls.TryGetValue(name, out record) &&
                record.controlID != s_KeyboardControl)
                record.Focus();
        }

        public static string FocusedControlName()
        {
            if (s_KeyboardControl < 0)
                return "";
            foreach (KeyValuePair<string, GUIFocusRecord> pair in IDList.s_NamedControls)
            {
                if (pair.Value.controlID == s_KeyboardControl)
                    return pair.Key;
            }
            return "";
        }

        // [SECTION] Keyboard navigation

        internal static void BeginTabControlSearch()
        {
            s_TabFirst = 0;
            s_TabPrevious = 0;
            s_TabNext = 0;
            s_TabLast = 0;
            s_TabState = kTabSearching;
        }

        // Moves the keyboard control straight, without telling any state object: the behaviours' own lists are
        // not in reach here.
        internal static void EndTabControlSearch(int direction)
        {
            if (s_TabState == kTabIdle)
            {
                Debug.Log("GUIUtility.EndTabControlSearch(" + direction + ") without a search begun");
                return;
            }
            if (direction == 1)
                s_KeyboardControl = s_TabState == kTabFoundNext ? s_TabNext : s_TabFirst;
            else if (direction == -1)
                s_KeyboardControl = s_TabState == kTabSearching || s_TabPrevious == 0 ? s_TabLast : s_TabPrevious;
        }

        // Within the current behaviour's focusable controls; at either end, with handOver, the focus leaves for the
        // neighbouring behaviour, else it wraps round.
        public static void MoveFocus(int fromID, bool forward, bool handOver)
        {
            List<int> ids = CurrentList().focusableIDs;
            int i = fromID == -1 ? -1 : ids.IndexOf(fromID);
            if (i == -1)
                i = forward ? -1 : ids.Count;
            i += forward ? 1 : -1;
            if (i >= 0 && i < ids.Count)
            {
                keyboardControl = ids[i];
                return;
            }
            if (handOver)
            {
                SetKeyboardDirection(i < 0 ? -1 : 1);
                return;
            }
            if (ids.Count != 0)
                keyboardControl = i < 0 ? ids[ids.Count - 1] : ids[0];
        }

        public static void MoveFocusAndScroll(bool forward)
        {
            int before = s_KeyboardControl;
            MoveFocus(before, forward, true);
            // The scroll view around the newly focused control brings it into view at its next begin call.
            GUIScrollRegionState target = s_ScrollTarget as GUIScrollRegionState;
            Rect position;
            if (target != null && s_KeyboardControl != before && s_ControlRects.TryGetValue(s_KeyboardControl,
                                                                                              out position))
                target.ScrollTo(position);
        }

        // Tab and Shift-Tab move the focus among this behaviour's controls; the event stays unused.
        public static void HandleTabKey()
        {
            Event e = Event.current;
            if (e == null || e.type != EventType.KeyDown || e.keyCode != KeyCode.Tab)
                return;
            IDList list = CurrentList();
            if (list.focusableIDs.Contains(s_KeyboardControl))
                MoveFocus(s_KeyboardControl, !e.shift, false);
        }

        // [SECTION] Coordinates and the GUI matrix

        public static Vector2 GUIPointToScreen(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint);
        }

        public static Vector2 ScreenPointToGUI(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint);
        }

        // The pivot is taken without the current matrix, unlike ScaleAboutPivot's.
        public static void RotateAboutPivot(float angle, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            GUI.matrix = Matrix4x4.identity;
            Vector2 p = GUIClip.Unclip(pivotPoint);
            Matrix4x4 turn = Matrix4x4.TRS(p, Quaternion.Euler(0, 0, angle), Vector3.one) *
                             Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
            GUI.matrix = turn * m;
        }

        public static void ScaleAboutPivot(Vector2 scale, Vector2 pivotPoint)
        {
            Matrix4x4 m = GUI.matrix;
            Vector2 p = GUIClip.Unclip(pivotPoint);
            Matrix4x4 stretch = Matrix4x4.TRS(p, Quaternion.identity, new Vector3(scale.x, scale.y, 1)) *
                                Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
            GUI.matrix = stretch * m;
        }

        // [SECTION] The engine's GUI state

        // Whether a control under the pointer was drawn in this repaint; the engine keeps a write only then.
        public static bool mouseUsed
        {
            get { return GetMouseUsed(); }
            set { SetMouseUsed(value); }
        }

        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string compositionString
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static Vector2 textFieldCursorPos
        {
            get
            {
                Vector2 position;
                INTERNAL_get_textFieldCursorPos(out position);
                return position;
            }
            set { INTERNAL_set_textFieldCursorPos(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool GetMouseUsed();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetMouseUsed(bool used);

        // Any argument marks that a script holds keyboard control; the engine clears it before each script.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetHasKeyboardControl(bool hasControl);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardDirection(int direction);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetKeyboardDirection();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool CurrentScriptHasKeyboardFocus();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardScriptInstanceID(int instanceID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDidGUIWindowsEatLastEvent(bool eaten);

        // The ID list of the in-game windows, which belong to no script.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern IDList GetInGameWindowsIDList();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ExitGUI();

        // [SECTION] Built-in skins

        private static GUISkin s_StandInSkin;

        // The built-in skin of the skin mode; the game skin for mode 0, null for any other.
        public static GUISkin LoadBuiltinSkin(int skinMode)
        {
            return Internal_LoadSkin(skinMode, typeof(GUISkin)) as GUISkin;
        }

        // The built-in skin of the current pass's mode; a plain skin made here when the data holds none (a data
        // folder built without the built-in resources), so that controls still draw.
        internal static GUISkin LoadDefaultSkin()
        {
            GUISkin skin = LoadBuiltinSkin(s_SkinMode);
            if (skin != null)
                return skin;
            if (object.ReferenceEquals(s_StandInSkin, null) || !s_StandInSkin.isLive)
            {
                s_StandInSkin = ScriptableObject.CreateInstance<GUISkin>();
                // Without the built-in resources there is no script asset to make one with either.
                if (object.ReferenceEquals(s_StandInSkin, null))
                {
                    s_StandInSkin = new GUISkin();
                    s_StandInSkin.m_StandIn = true;
                }
            }
            return s_StandInSkin;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern ScriptableObject Internal_LoadSkin(int skinMode, Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_textFieldCursorPos(out Vector2 position);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_set_textFieldCursorPos(ref Vector2 position);
    }
}
