using System;
using System.Collections.Generic;

namespace FenraEngine
{
    // The layout state of one behaviour or one window: the group that takes (or hands out) entries, the open
    // groups with the root at the bottom, and the floating groups (windows and screen regions) of the pass.
    public sealed class GUIAutoLayoutCache
    {
        public GUIAutoLayoutGroup openGroup;
        public Stack<GUIAutoLayoutGroup> openStack;
        public GUIAutoLayoutGroup floatingGroups;

        internal GUIAutoLayoutCache()
        {
            openGroup = new GUIAutoLayoutGroup();
            openStack = new Stack<GUIAutoLayoutGroup>();
            openStack.Push(openGroup);
            floatingGroups = new GUIAutoLayoutGroup();
        }

        internal GUIAutoLayoutCache(GUIAutoLayoutCache other)
        {
            CopyFrom(other);
        }

        internal void CopyFrom(GUIAutoLayoutCache other)
        {
            openGroup = other.openGroup;
            openStack = other.openStack;
            floatingGroups = other.floatingGroups;
        }

        // A fresh tree: a new top group as the only open one and no floating groups.
        internal void Restart(GUIAutoLayoutGroup top)
        {
            openGroup = top;
            openStack.Clear();
            openStack.Push(top);
            floatingGroups = new GUIAutoLayoutGroup();
        }
    }

    // Automatic layout in two passes over the same GUI code. On the layout event every layout call records an
    // entry into a tree of groups and gets a placeholder; when the handler has returned the tree is measured
    // bottom-up and placed top-down. On the event that follows the same calls replay the tree, each taking the
    // next entry of its group and that entry's rectangle. Windows and screen regions are laid out by themselves.
    // Main thread only.
    public static class GUIAutoLayoutEngine
    {
        internal static readonly Dictionary<int, GUIAutoLayoutCache> cachesByOwner =
            new Dictionary<int, GUIAutoLayoutCache>();
        internal static readonly Dictionary<int, GUIAutoLayoutCache> cachesByWindow =
            new Dictionary<int, GUIAutoLayoutCache>();
        internal static readonly GUIAutoLayoutCache active = new GUIAutoLayoutCache();
        public static readonly Rect placeholderRect = new Rect(0, 0, 1, 1);
        internal static readonly GUIStyle s_GapStyle = new GUIStyle();

        public static GUIStyle gapStyle
        {
            get
            {
                if (s_GapStyle.stretchWidth)
                    s_GapStyle.stretchWidth = false;
                return s_GapStyle;
            }
        }

        internal static EventType CurrentEventType()
        {
            Event e = Event.current;
            return e != null ? e.type : EventType.Ignore;
        }

        // [SECTION] Selecting the state and starting passes

        internal static GUIAutoLayoutCache SelectCache(int instanceID, bool isWindow)
        {
            Dictionary<int, GUIAutoLayoutCache> caches = isWindow ? cachesByWindow : cachesByOwner;
            GUIAutoLayoutCache cache;
            if (!caches.TryGetValue(instanceID, out cache))
            {
                cache = new GUIAutoLayoutCache();
                caches.Add(instanceID, cache);
            }
            active.CopyFrom(cache);
            return cache;
        }

        // On a layout event starts a fresh tree under a vertical root; on any other event replays the last one.
        internal static void BeginPass(int instanceID)
        {
            GUIAutoLayoutCache cache = SelectCache(instanceID, false);
            if (CurrentEventType() == EventType.Layout)
            {
                cache.Restart(new GUIAutoLayoutGroup());
                active.CopyFrom(cache);
            }
        }

        // The top group of a window's layout; a window sized from its rectangle gets that size as fixed options.
        internal static void BeginWindowPass(int windowID, GUIStyle style, bool sizeFromRect, Rect rect)
        {
            GUIAutoLayoutOption[] options = null;
            if (sizeFromRect)
                options = new GUIAutoLayoutOption[] {GUIAutoLayout.Width(rect.width),
                                                     GUIAutoLayout.Height(rect.height)};
            BeginWindowPass(windowID, style, options);
        }

        internal static void BeginWindowPass(int windowID, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            GUIAutoLayoutCache cache = SelectCache(windowID, true);
            if (CurrentEventType() != EventType.Layout)
                return;
            GUIAutoLayoutGroup top = new GUIAutoLayoutGroup();
            top.style = style ?? GUIStyle.none;
            top.windowId = windowID;
            top.ApplyOptions(options);
            cache.Restart(top);
            active.CopyFrom(cache);
        }

        // What the window handling keeps around running windows and puts back afterwards.
        internal static object SaveActiveState()
        {
            return new GUIAutoLayoutCache(active);
        }

        internal static void RestoreActiveState(object state)
        {
            GUIAutoLayoutCache saved = state as GUIAutoLayoutCache;
            if (saved != null)
                active.CopyFrom(saved);
        }

        // [SECTION] Running the layout

        internal static void LayoutIfLayoutEvent()
        {
            if (CurrentEventType() == EventType.Layout)
                RunLayout();
        }

        internal static void RunLayout()
        {
            GUIAutoLayoutGroup top = active.openGroup;
            if (top.windowId == -1)
            {
                top.MeasureWidth();
                top.PlaceHorizontally(0, Math.Min(Screen.width, top.maxWidth));
                top.MeasureHeight();
                top.PlaceVertically(0, Math.Min(Screen.height, top.maxHeight));
            }
            else
                LayoutOneGroup(top);
            LayoutFloatingGroups(active.floatingGroups);
        }

        internal static void RunLayoutToScreen()
        {
            GUIAutoLayoutGroup top = active.openGroup;
            top.MeasureWidth();
            top.PlaceHorizontally(0, Screen.width);
            top.MeasureHeight();
            top.PlaceVertically(0, Screen.height);
            LayoutFloatingGroups(active.floatingGroups);
        }

        internal static float RunLayoutForWidth(float width)
        {
            GUIAutoLayoutGroup top = active.openGroup;
            if (top == null)
                return 0;
            if (top.windowId != -1)
            {
                LayoutOneGroup(top);
                return 0;
            }
            top.MeasureWidth();
            top.PlaceHorizontally(0, width);
            top.MeasureHeight();
            top.PlaceVertically(0, Math.Min(Screen.height, top.maxHeight));
            float height = top.minHeight;
            LayoutFloatingGroups(active.floatingGroups);
            return height;
        }

        internal static void LayoutFloatingGroups(GUIAutoLayoutGroup floating)
        {
            foreach (GUIAutoLayoutEntry entry in floating.entries)
                LayoutOneGroup((GUIAutoLayoutGroup)entry);
            floating.cursor = 0;
        }

        // A region keeps exactly the size its caller gave (its range is that one size); a window's top group
        // takes its record's rectangle within what its content allows and writes a changed one back.
        internal static void LayoutOneGroup(GUIAutoLayoutGroup group)
        {
            if (!group.windowGroup)
            {
                float lowWidth = group.minWidth;
                float highWidth = group.maxWidth;
                group.MeasureWidth();
                group.PlaceHorizontally(group.rect.x, Mathf.Clamp(group.maxWidth, lowWidth, highWidth));
                float lowHeight = group.minHeight;
                float highHeight = group.maxHeight;
                group.MeasureHeight();
                group.PlaceVertically(group.rect.y, Mathf.Clamp(group.maxHeight, lowHeight, highHeight));
                return;
            }
            GUIWindowRecord window = GUIWindowRegistry.s_Current.Find(group.windowId);
            if (window == null)
                return;
            group.MeasureWidth();
            group.PlaceHorizontally(window.rect.x, Mathf.Clamp(window.rect.width, group.minWidth, group.maxWidth));
            group.MeasureHeight();
            group.PlaceVertically(window.rect.y, Mathf.Clamp(window.rect.height, group.minHeight, group.maxHeight));
            if (group.rect != window.rect)
            {
                window.rect = group.rect;
                window.moved = true;
            }
        }

        // [SECTION] Groups

        internal static GUIAutoLayoutGroup CreateGroup(Type groupClass)
        {
            if (groupClass == typeof(GUIAutoLayoutGroup))
                return new GUIAutoLayoutGroup();
            if (groupClass == typeof(GUIAutoLayoutScrollGroup))
                return new GUIAutoLayoutScrollGroup();
            if (groupClass == null || !typeof(GUIAutoLayoutGroup).IsAssignableFrom(groupClass))
                throw new ArgumentException("A layout group must be made of a layout group class, not of " +
                                            (groupClass != null ? groupClass.Name : "nothing"));
            return (GUIAutoLayoutGroup)Activator.CreateInstance(groupClass);
        }

        internal static GUIAutoLayoutGroup OpenGroup(GUIStyle style, GUIAutoLayoutOption[] options, Type groupClass)
        {
            GUIAutoLayoutGroup group;
            EventType type = CurrentEventType();
            if (type == EventType.Layout || type == EventType.Used)
            {
                group = CreateGroup(groupClass);
                group.style = style ?? GUIStyle.none;
                group.ApplyOptions(options);
                active.openGroup.Add(group);
            }
            else
                group = ReplayedGroup(active.openGroup);
            active.openStack.Push(group);
            active.openGroup = group;
            return group;
        }

        internal static void CloseGroup()
        {
            // The root stays: closing it would leave nothing to record into.
            if (active.openStack.Count <= 1)
                throw new ArgumentException("A layout group is closed that was never opened, in event type " +
                                            (int)CurrentEventType());
            active.openStack.Pop();
            active.openGroup = active.openStack.Peek();
        }

        // Laid out by itself from its own position (screen regions), not by the group it was opened in.
        internal static GUIAutoLayoutGroup OpenFloatingGroup(GUIStyle style, Type groupClass)
        {
            GUIAutoLayoutGroup group;
            EventType type = CurrentEventType();
            if (type == EventType.Layout || type == EventType.Used)
            {
                group = CreateGroup(groupClass);
                group.style = style ?? GUIStyle.none;
                active.floatingGroups.Add(group);
            }
            else
                group = ReplayedGroup(active.floatingGroups);
            active.openStack.Push(group);
            active.openGroup = group;
            return group;
        }

        private static GUIAutoLayoutGroup ReplayedGroup(GUIAutoLayoutGroup parent)
        {
            GUIAutoLayoutGroup group = parent.NextEntry() as GUIAutoLayoutGroup;
            if (group == null)
                throw new ArgumentException("A layout group is opened where the layout event recorded a control, " +
                                            "in event type " + (int)CurrentEventType());
            group.cursor = 0;
            return group;
        }

        public static GUIAutoLayoutGroup CurrentGroup()
        {
            return active.openGroup;
        }

        // [SECTION] Requests

        public static Rect RequestRect(GUIItemContent content, GUIStyle style)
        {
            return RequestContentRect(content, style, null);
        }

        public static Rect RequestRect(GUIItemContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            return RequestContentRect(content, style, options);
        }

        public static Rect RequestRect(float width, float height)
        {
            return RequestSizedRect(width, width, height, height, GUIStyle.none, null);
        }

        public static Rect RequestRect(float width, float height, GUIStyle style)
        {
            return RequestSizedRect(width, width, height, height, style, null);
        }

        public static Rect RequestRect(float width, float height, GUIAutoLayoutOption[] options)
        {
            return RequestSizedRect(width, width, height, height, GUIStyle.none, options);
        }

        public static Rect RequestRect(float width, float height, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            return RequestSizedRect(width, width, height, height, style, options);
        }

        public static Rect RequestRect(float minWidth, float maxWidth, float minHeight, float maxHeight)
        {
            return RequestSizedRect(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, null);
        }

        public static Rect RequestRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                       GUIStyle style)
        {
            return RequestSizedRect(minWidth, maxWidth, minHeight, maxHeight, style, null);
        }

        public static Rect RequestRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                       GUIAutoLayoutOption[] options)
        {
            return RequestSizedRect(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, options);
        }

        public static Rect RequestRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                       GUIStyle style, GUIAutoLayoutOption[] options)
        {
            return RequestSizedRect(minWidth, maxWidth, minHeight, maxHeight, style, options);
        }

        // Text that wraps gets an entry whose height follows its width; anything else is measured once here.
        public static Rect RequestContentRect(GUIItemContent content, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            GUIUtility.RequireGUIPass();
            EventType type = CurrentEventType();
            if (type == EventType.Layout)
            {
                if (style.heightFollowsWidth)
                    active.openGroup.Add(new GUIAutoLayoutWordWrapSizer(style, content, options));
                else
                {
                    Vector2 size = style.CalcSize(content);
                    active.openGroup.Add(new GUIAutoLayoutEntry(size.x, size.x, size.y, size.y, style, options));
                }
                return placeholderRect;
            }
            if (type == EventType.Used)
                return placeholderRect;
            return active.openGroup.NextEntry().rect;
        }

        public static Rect RequestSizedRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                            GUIStyle style, GUIAutoLayoutOption[] options)
        {
            EventType type = CurrentEventType();
            if (type == EventType.Layout)
            {
                active.openGroup.Add(new GUIAutoLayoutEntry(minWidth, maxWidth, minHeight, maxHeight, style, options));
                return placeholderRect;
            }
            if (type == EventType.Used)
                return placeholderRect;
            return active.openGroup.NextEntry().rect;
        }

        public static Rect RequestAspectRect(float aspect)
        {
            return RequestAspectRect(aspect, GUIStyle.none, null);
        }

        public static Rect RequestAspectRect(float aspect, GUIStyle style)
        {
            return RequestAspectRect(aspect, style, null);
        }

        public static Rect RequestAspectRect(float aspect, GUIAutoLayoutOption[] options)
        {
            return RequestAspectRect(aspect, GUIStyle.none, options);
        }

        // The style takes no part: the entry keeps the empty style.
        public static Rect RequestAspectRect(float aspect, GUIStyle style, GUIAutoLayoutOption[] options)
        {
            EventType type = CurrentEventType();
            if (type == EventType.Layout)
            {
                active.openGroup.Add(new GUIAutoLayoutAspectSizer(aspect, options));
                return placeholderRect;
            }
            if (type == EventType.Used)
                return placeholderRect;
            return active.openGroup.NextEntry().rect;
        }

        // The rectangle of the control just laid out in the open group.
        public static Rect LastRect()
        {
            EventType type = CurrentEventType();
            if (type == EventType.Layout || type == EventType.Used)
                return placeholderRect;
            return active.openGroup.LastEntryRect();
        }
    }

    // The window function that a layout window hands to the window core: it sets up the window's top group
    // (on the layout event) or rewinds it (on the others) and then runs the script's own function.
    public sealed class GUIAutoLayoutWindowWrapper
    {
        private readonly GUI.WindowFunction m_Function;
        private readonly GUIAutoLayoutOption[] m_Options;
        private readonly Rect m_ScreenRect;

        public GUIAutoLayoutWindowWrapper(GUI.WindowFunction function, GUIAutoLayoutOption[] options, Rect screenRect)
        {
            m_Function = function;
            m_Options = options;
            m_ScreenRect = screenRect;
        }

        public void Invoke(int windowID)
        {
            GUIAutoLayoutGroup top = GUIAutoLayoutEngine.active.openGroup;
            if (GUIAutoLayoutEngine.CurrentEventType() == EventType.Layout)
            {
                top.localOrigin = true;
                top.rect = m_ScreenRect;
                top.ApplyOptions(m_Options);
                top.windowGroup = true;
                top.windowId = windowID;
                GUIWindowRecord record = GUIWindowRecord.s_Current;
                top.style = record != null && record.style != null ? record.style : GUIStyle.none;
            }
            else
                top.cursor = 0;
            if (m_Function != null)
                m_Function(windowID);
        }
    }
}
