using System;
using System.Collections.Generic;

namespace FenraEngine
{
    // One in-game window of one registry: what its last declaration said, where it is and how deep it lies.
    internal sealed class GUIWindowRecord : IComparable<GUIWindowRecord>
    {
        // The record whose window function runs, or null.
        internal static GUIWindowRecord s_Current;

        internal GUIStyle style;
        internal readonly GUIItemContent title = new GUIItemContent();
        internal GUI.WindowFunction function;
        internal GUISkin skin;
        internal Rect rect;
        // Smaller is nearer the front.
        internal int depth;
        internal readonly int id;
        internal bool used;
        internal bool moved;
        internal bool sizeFromRect;
        internal Color color;
        internal Color backgroundColor;
        internal Color contentColor;
        internal Matrix4x4 matrix;
        internal readonly int hint;
        internal bool enabled;

        internal GUIWindowRecord(int windowID, int depth)
        {
            id = windowID;
            this.depth = depth;
            hint = ("GUIWindow#" + windowID).GetHashCode();
            matrix = Matrix4x4.identity;
        }

        public int CompareTo(GUIWindowRecord other)
        {
            return depth - other.depth;
        }

        // The GUI state of the declaration, in an order where the skin becomes current and the matrix re-maps the
        // pointer.
        internal void LoadGUIState()
        {
            GUI.color = color;
            GUI.backgroundColor = backgroundColor;
            GUI.contentColor = contentColor;
            GUI.matrix = matrix;
            GUI.skin = skin;
            GUI.enabled = enabled;
        }

        internal void RunWindow()
        {
            // Moves the list's cursor past this window's own entry, so its controls search for their IDs from there.
            GUIUtility.NextControlID(hint, FocusKind.Unfocusable);
            s_Current = this;
            GUIClip.Push(rect, Vector2.zero);
            try
            {
                GUIStyle.showFocus = GUI.s_FocusedWindow == id;
                function(id);
            }
            finally
            {
                GUIStyle.showFocus = true;
                GUIClip.Pop();
                s_Current = null;
            }
        }
    }

    // The windows of one owner: the shared registry of owner 0, or one per behaviour that owns windows.
    internal sealed class GUIWindowRegistry
    {
        internal static GUIWindowRegistry s_Current = new GUIWindowRegistry();
        private static Dictionary<int, GUIWindowRegistry> s_ByOwner;

        internal Dictionary<int, GUIWindowRecord> windows = new Dictionary<int, GUIWindowRecord>();

        internal static GUIWindowRegistry OfOwner(int ownerInstanceID)
        {
            if (s_ByOwner == null)
                s_ByOwner = new Dictionary<int, GUIWindowRegistry>();
            GUIWindowRegistry registry;
            if (!s_ByOwner.TryGetValue(ownerInstanceID, out registry))
            {
                registry = new GUIWindowRegistry();
                s_ByOwner.Add(ownerInstanceID, registry);
            }
            return registry;
        }

        internal GUIWindowRecord Find(int windowID)
        {
            GUIWindowRecord record;
            if (windows.TryGetValue(windowID, out record))
                return record;
            Debug.Log("There is no GUI window with the ID " + windowID);
            return null;
        }
    }

    // Where a window drag began.
    internal sealed class GUIWindowDragState
    {
        internal Vector2 dragStartOffset;
        internal Rect dragStartRect;
    }

    // In-game windows: a script declares them in its handler; their functions run from the window handling before
    // the behaviours and from the window pass after them, in depth order.
    public partial class GUI
    {
        public delegate void WindowFunction(int id);

        // The windows must be renumbered at the next press.
        internal static bool s_LayersChanged;
        // The whole window, for a drag handle with no rectangle.
        private static readonly Rect s_WholeWindow = new Rect(0, 0, 10000, 10000);
        private const int kDragStateOffset = 100;

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            return WindowCore(id, clientRect, func, GUIItemContent.Scratch(text), s_Skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image)
        {
            return WindowCore(id, clientRect, func, GUIItemContent.Scratch(image), s_Skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIItemContent content)
        {
            return WindowCore(id, clientRect, func, content, s_Skin.window, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            return WindowCore(id, clientRect, func, GUIItemContent.Scratch(text), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style)
        {
            return WindowCore(id, clientRect, func, GUIItemContent.Scratch(image), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIItemContent content,
                                  GUIStyle style)
        {
            return WindowCore(id, clientRect, func, content, style, true);
        }

        // Registers the window for this event; a dragged window keeps its new rectangle once and hands it back.
        internal static Rect WindowCore(int id, Rect clientRect, WindowFunction func, GUIItemContent content,
                                        GUIStyle style, bool sizeFromRect)
        {
            GUIUtility.RequireGUIPass();
            Dictionary<int, GUIWindowRecord> table = GUIWindowRegistry.s_Current.windows;
            GUIWindowRecord record;
            if (!table.TryGetValue(id, out record))
            {
                // Behind every window there is: the count alone would tie with a window left deep by a dropped one.
                int depth = table.Count;
                foreach (GUIWindowRecord other in table.Values)
                    depth = Math.Max(depth, other.depth + 1);
                record = new GUIWindowRecord(id, depth);
                table.Add(id, record);
                s_LayersChanged = true;
            }
            if (!record.moved)
                record.rect = clientRect;
            record.moved = false;
            record.style = style;
            record.title.text = content.text;
            record.title.image = content.image;
            record.title.tooltip = content.tooltip;
            record.function = func;
            record.used = true;
            record.enabled = enabled;
            record.color = s_Color;
            record.backgroundColor = s_BackgroundColor;
            record.matrix = matrix;
            record.skin = s_Skin;
            record.contentColor = s_ContentColor;
            record.sizeFromRect = sizeFromRect;
            return record.rect;
        }

        public static void DragWindow()
        {
            DragWindow(s_WholeWindow);
        }

        // Makes that part of the current window, in its own coordinates, a handle that drags it in screen space.
        public static void DragWindow(Rect position)
        {
            GUIUtility.RequireGUIPass();
            GUIWindowRecord window = GUIWindowRecord.s_Current;
            if (window == null)
            {
                Debug.Log("GUI.DragWindow can only be called from inside a window function");
                return;
            }
            int id = GUIUtility.NextControlID(FocusKind.Unfocusable);
            GUIWindowDragState state =
                (GUIWindowDragState)GUIUtility.GetControlState(typeof(GUIWindowDragState), id + kDragStateOffset);
            Event e = Event.current;
            switch (e.TypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition) && GUIUtility.mouseControl == 0)
                    {
                        GUIUtility.mouseControl = id;
                        e.Use();
                        Vector3 corner = window.matrix.MultiplyPoint(new Vector3(window.rect.x, window.rect.y, 0));
                        state.dragStartOffset = GUIClip.GetAbsoluteMousePosition() - new Vector2(corner.x, corner.y);
                        state.dragStartRect = window.rect;
                    }
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.mouseControl == id)
                    {
                        GUIUtility.mouseControl = 0;
                        e.Use();
                    }
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.mouseControl == id)
                    {
                        Vector2 screen = GUIClip.GetAbsoluteMousePosition() - state.dragStartOffset;
                        Vector3 p = window.matrix.inverse.MultiplyPoint(new Vector3(screen.x, screen.y, 0));
                        window.rect = new Rect(p.x, p.y, state.dragStartRect.width, state.dragStartRect.height);
                        window.moved = true;
                        e.Use();
                    }
                    break;
            }
        }

        public static void BringWindowToFront(int windowID)
        {
            MoveWindowInDepth(windowID, true);
        }

        public static void BringWindowToBack(int windowID)
        {
            MoveWindowInDepth(windowID, false);
        }

        // In front of the front-most window, or behind the back-most; depths may go below 0 until the next press
        // renumbers them.
        private static void MoveWindowInDepth(int windowID, bool toFront)
        {
            GUIUtility.RequireGUIPass();
            GUIWindowRecord record = GUIWindowRegistry.s_Current.Find(windowID);
            if (record == null)
                return;
            int edge = 0;
            foreach (GUIWindowRecord other in GUIWindowRegistry.s_Current.windows.Values)
                edge = toFront ? Math.Min(edge, other.depth) : Math.Max(edge, other.depth);
            record.depth = toFront ? edge - 1 : edge + 1;
            s_LayersChanged = true;
        }

        // The ID of the window whose function runs, -1 outside windows.
        internal static int CurrentWindowID()
        {
            return GUIWindowRecord.s_Current != null ? GUIWindowRecord.s_Current.id : -1;
        }

        // The current registry's windows, front-most first.
        internal static List<GUIWindowRecord> SortedWindows()
        {
            List<GUIWindowRecord> sorted = new List<GUIWindowRecord>(GUIWindowRegistry.s_Current.windows.Values);
            sorted.Sort();
            return sorted;
        }

        // Leaves the GUI matrix at the last window tested.
        internal static GUIWindowRecord WindowUnderPointer()
        {
            Event e = Event.current;
            foreach (GUIWindowRecord window in SortedWindows())
            {
                matrix = window.matrix;
                if (window.rect.Contains(e.mousePosition))
                    return window;
            }
            return null;
        }

        private static void RenumberWindows()
        {
            List<GUIWindowRecord> sorted = SortedWindows();
            for (int i = 0; i < sorted.Count; ++i)
                sorted[i].depth = i;
            s_LayersChanged = false;
        }

        // The window handling of one event before the behaviours: at most one window function runs, the one under
        // the pointer or the focused one.
        internal static void BeginWindows(Event evt, int skinMode, IDList idList, int ownerInstanceID)
        {
            object layoutState = GUIAutoLayoutEngine.SaveActiveState();
            GUIWindowRegistry.s_Current =
                ownerInstanceID == 0 ? GUIWindowRegistry.OfOwner(0) : GUIWindowRegistry.OfOwner(ownerInstanceID);
            Matrix4x4 keptMatrix = matrix;
            Event e = Event.current;
            EventType type = e.type;
            GUIWindowRecord chosen = null;
            switch (type)
            {
                case EventType.Layout:
                    foreach (GUIWindowRecord window in GUIWindowRegistry.s_Current.windows.Values)
                        window.used = false;
                    break;
                case EventType.MouseDown:
                    s_FocusedWindow = -1;
                    foreach (GUIWindowRecord window in SortedWindows())
                    {
                        matrix = window.matrix;
                        if (window.rect.Contains(e.mousePosition))
                        {
                            s_FocusedWindow = window.id;
                            window.depth = -1;
                            chosen = window;
                            break;
                        }
                    }
                    if (chosen != null || s_LayersChanged)
                        RenumberWindows();
                    break;
                case EventType.MouseUp:
                case EventType.MouseDrag:
                    chosen = GUIUtility.mouseControl == 0 ? WindowUnderPointer() : FocusedWindow();
                    break;
                case (EventType)9:
                case (EventType)10:
                case (EventType)15:
                    chosen = WindowUnderPointer();
                    break;
                case EventType.Repaint:
                    return;
                default:
                    chosen = FocusedWindow();
                    break;
            }
            try
            {
                if (chosen != null)
                {
                    chosen.LoadGUIState();
                    IDList kept = GUIUtility.currentIDList;
                    GUIUtility.MakeIDListCurrent(idList, chosen.id, true, type == EventType.Layout, true);
                    try
                    {
                        chosen.RunWindow();
                    }
                    finally
                    {
                        GUIUtility.MakeIDListCurrent(kept, 0, false, type == EventType.Layout, false);
                    }
                    GUIUtility.SetDidGUIWindowsEatLastEvent(true);
                }
            }
            finally
            {
                matrix = keptMatrix;
                GUIAutoLayoutEngine.RestoreActiveState(layoutState);
            }
        }

        private static GUIWindowRecord FocusedWindow()
        {
            GUIWindowRecord record;
            return GUIWindowRegistry.s_Current.windows.TryGetValue(s_FocusedWindow, out record) ? record : null;
        }

        // The in-game window pass at the end of the last behaviour's pass: a layout event keeps only the windows
        // declared since the last one, a repaint draws them back to front.
        internal static void EndWindows(IDList idList)
        {
            object layoutState = GUIAutoLayoutEngine.SaveActiveState();
            ResetState();
            try
            {
                Event e = Event.current;
                if (e.type == EventType.Layout)
                {
                    Dictionary<int, GUIWindowRecord> kept = new Dictionary<int, GUIWindowRecord>();
                    IDList keptList = GUIUtility.currentIDList;
                    try
                    {
                        foreach (GUIWindowRecord window in GUIWindowRegistry.s_Current.windows.Values)
                        {
                            if (!window.used)
                                continue;
                            GUIAutoLayoutEngine.BeginWindowPass(window.id, window.style, window.sizeFromRect,
                                                                window.rect);
                            window.LoadGUIState();
                            GUIUtility.MakeIDListCurrent(idList, window.id, true, e.type == EventType.Layout, true);
                            window.RunWindow();
                            GUIAutoLayoutEngine.RunLayout();
                            kept.Add(window.id, window);
                        }
                    }
                    finally
                    {
                        GUIUtility.MakeIDListCurrent(keptList, 0, false, e.type == EventType.Layout, false);
                    }
                    GUIWindowRegistry.s_Current.windows = kept;
                }
                else if (e.type == EventType.Repaint)
                {
                    List<GUIWindowRecord> backToFront = SortedWindows();
                    backToFront.Reverse();
                    IDList keptList = GUIUtility.currentIDList;
                    try
                    {
                        foreach (GUIWindowRecord window in backToFront)
                        {
                            window.LoadGUIState();
                            bool hover = window.rect.Contains(e.mousePosition);
                            if (window.style != null && !object.ReferenceEquals(window.style, GUIStyle.none))
                                window.style.Draw(window.rect, window.title, hover, false,
                                                  window.id == s_FocusedWindow, false);
                            if (hover)
                                GUIUtility.mouseUsed = true;
                            GUIUtility.MakeIDListCurrent(idList, window.id, true, e.type == EventType.Layout, true);
                            window.RunWindow();
                        }
                    }
                    finally
                    {
                        GUIUtility.MakeIDListCurrent(keptList, 0, false, e.type == EventType.Layout, false);
                    }
                }
            }
            finally
            {
                GUIAutoLayoutEngine.RestoreActiveState(layoutState);
            }
        }
    }
}
