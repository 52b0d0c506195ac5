using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // The control IDs of one behaviour's GUI code. The engine makes one per behaviour with the address of its
    // native list (pairs of hint and ID, and a cursor), which hands back the same IDs to a pass that asks for the
    // same hints in the same order. The state objects and the named controls are shared by every list.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class IDList
    {
        // Stays the first field: the engine reads and clears it in place.
        internal IntPtr m_Ptr;
        // The keyboard-focusable controls the key-down passes met since the last layout pass, in asking order.
        internal readonly List<int> focusableIDs = new List<int>();

        private static readonly Dictionary<int, object> s_StateObjects = new Dictionary<int, object>();
        internal static readonly Dictionary<string, GUIFocusRecord> s_NamedControls =
            new Dictionary<string, GUIFocusRecord>();
        internal static string s_PendingControlName;

        public IDList(IntPtr nativeList)
        {
            m_Ptr = nativeList;
        }

        internal int GetNext(int hint, FocusKind focus)
        {
            return GetNext(hint, focus, GUIUtility.s_NoPosition);
        }

        internal int GetNext(int hint, FocusKind focus, Rect position)
        {
            Event e = Event.current;
            EventType type = e != null ? e.type : EventType.Ignore;
            if (type == EventType.Used)
                return -1;
            int id = CalculateNextFromHintList(hint);
            if (s_PendingControlName != null)
            {
                s_NamedControls[s_PendingControlName] =
                    new GUIFocusRecord(GUI.CurrentWindowID(), id, GUIUtility.currentScriptInstanceID);
                s_PendingControlName = null;
            }
            if (e != null && type != EventType.Layout && e.storedType == EventType.KeyDown && GUI.enabled)
            {
                if (GUIUtility.IsKeyboardFocusable(focus))
                {
                    focusableIDs.Add(id);
                    GUIUtility.AdvanceTabSearch(id);
                }
                if (position != GUIUtility.s_NoPosition)
                    GUIUtility.RecordControlRect(id, position);
            }
            return id;
        }

        internal void ResetForPass(bool clearFocusList)
        {
            ResetIdx();
            if (clearFocusList)
                focusableIDs.Clear();
        }

        internal void SkipToControlID(int id)
        {
            Internal_SkipToControlID(id);
        }

        // The state objects are one table shared by every list, so they are reachable outside a pass as well.
        // The object stored under the ID when it is exactly of the type; else a new one, replacing what was there.
        internal static object GetControlState(Type type, int id)
        {
            object state;
            if (s_StateObjects.TryGetValue(id, out state) && state != null && state.GetType() == type)
                return state;
            state = Activator.CreateInstance(type);
            s_StateObjects[id] = state;
            return state;
        }

        // The object stored under the ID when it is of the type or derived from it; nothing is made.
        internal static object FindControlState(Type type, int id)
        {
            object state;
            if (s_StateObjects.TryGetValue(id, out state) && type.IsInstanceOfType(state))
                return state;
            return null;
        }

        // Starts a run: the next request searches from the first control again.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void ResetIdx();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern int CalculateNextFromHintList(int hint);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_SkipToControlID(int id);
    }
}
