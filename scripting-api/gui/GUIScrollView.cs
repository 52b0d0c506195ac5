using System.Collections.Generic;

namespace FenraEngine
{
    // What one scroll view keeps between events, under its control ID: where it is, what of its content shows, and
    // a scroll request that its next begin call hands to the script.
    internal sealed class GUIScrollRegionState
    {
        internal Rect position;
        internal Rect visibleRect;
        internal Vector2 scrollPosition;
        internal bool apply;
        internal bool hasTarget;
        internal Rect target;
        // Where the content's origin lay on the screen at the last begin call, to bring screen targets into the
        // content's coordinates.
        internal Vector2 contentOrigin;

        // Scrolls so that the target, in the content's coordinates, comes into view; a target wider than the view
        // moves by both overhangs.
        internal void ScrollTo(Rect targetRect)
        {
            hasTarget = true;
            target = targetRect;
            Rect r = new Rect(visibleRect.x + scrollPosition.x, visibleRect.y + scrollPosition.y, visibleRect.width,
                              visibleRect.height);
            if (targetRect.xMax > r.xMax)
                scrollPosition.x += targetRect.xMax - r.xMax;
            if (targetRect.x < r.x)
                scrollPosition.x -= r.x - targetRect.x;
            if (targetRect.yMax > r.yMax)
                scrollPosition.y += targetRect.yMax - r.yMax;
            if (targetRect.y < r.y)
                scrollPosition.y -= r.y - targetRect.y;
            apply = true;
            hasTarget = false;
        }
    }

    // Groups move the origin of what is drawn inside them and clip it; scroll views clip a larger content area and
    // show scrollbars where it does not fit.
    public partial class GUI
    {
        private static readonly int s_GroupHint = "BeginGroup".GetHashCode();
        private static readonly int s_ScrollViewHint = "scrollView".GetHashCode();
        // One wheel step scrolls this many points.
        private const float kWheelScroll = 20;
        // The open scroll views, innermost on top.
        internal static readonly Stack<GUIScrollRegionState> s_ScrollViewStates = new Stack<GUIScrollRegionState>();

        // [SECTION] Groups

        public static void BeginGroup(Rect position)
        {
            BeginGroup(position, GUIItemContent.none, GUIStyle.none);
        }

        public static void BeginGroup(Rect position, string text)
        {
            BeginGroup(position, GUIItemContent.Scratch(text), GUIStyle.none);
        }

        public static void BeginGroup(Rect position, Texture image)
        {
            BeginGroup(position, GUIItemContent.Scratch(image), GUIStyle.none);
        }

        public static void BeginGroup(Rect position, GUIItemContent content)
        {
            BeginGroup(position, content, GUIStyle.none);
        }

        public static void BeginGroup(Rect position, GUIStyle style)
        {
            BeginGroup(position, GUIItemContent.none, style);
        }

        public static void BeginGroup(Rect position, string text, GUIStyle style)
        {
            BeginGroup(position, GUIItemContent.Scratch(text), style);
        }

        public static void BeginGroup(Rect position, Texture image, GUIStyle style)
        {
            BeginGroup(position, GUIItemContent.Scratch(image), style);
        }

        public static void BeginGroup(Rect position, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(s_GroupHint, FocusKind.Unfocusable);
            Event e = Event.current;
            if (!object.ReferenceEquals(content, GUIItemContent.none) || !object.ReferenceEquals(style, GUIStyle.none))
            {
                if (e.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (position.Contains(e.mousePosition))
                    GUIUtility.mouseUsed = true;
            }
            GUIClip.Push(position, Vector2.zero);
        }

        public static void EndGroup()
        {
            GUIClip.Pop();
        }

        // [SECTION] Scroll views

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, s_Skin.horizontalScrollbar,
                                   s_Skin.verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   s_Skin.horizontalScrollbar, s_Skin.verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar,
                                   verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   horizontalScrollbar, verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              GUIStyle background)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(s_ScrollViewHint, FocusKind.Unfocusable);
            GUIScrollRegionState state =
                (GUIScrollRegionState)GUIUtility.GetControlState(typeof(GUIScrollRegionState), id);
            if (state.apply)
            {
                scrollPosition = state.scrollPosition;
                state.apply = false;
            }
            state.position = position;
            state.scrollPosition = scrollPosition;
            GUIStyle h = horizontalScrollbar ?? GUIStyle.none;
            GUIStyle v = verticalScrollbar ?? GUIStyle.none;
            state.visibleRect = new Rect(viewRect.x, viewRect.y, position.width - v.fixedWidth + v.margin.left,
                                         position.height - h.fixedHeight + h.margin.top);
            s_ScrollViewStates.Push(state);
            Rect clip = position;
            Event e = Event.current;
            EventType type = e.type;
            if (type == EventType.Layout)
            {
                ReserveScrollbarIDs();
                ReserveScrollbarIDs();
            }
            else if (type != EventType.Used)
            {
                bool needsHorizontal = alwaysShowHorizontal;
                bool needsVertical = alwaysShowVertical;
                if (needsHorizontal || viewRect.width > clip.width)
                {
                    clip.height -= h.fixedHeight + h.margin.top;
                    needsHorizontal = true;
                }
                if (needsVertical || viewRect.height > clip.height)
                {
                    clip.width -= v.fixedWidth + v.margin.left;
                    needsVertical = true;
                    if (!needsHorizontal && viewRect.width > clip.width)
                    {
                        clip.height -= h.fixedHeight + h.margin.top;
                        needsHorizontal = true;
                    }
                }
                if (type == EventType.Repaint && background != null &&
                    !object.ReferenceEquals(background, GUIStyle.none))
                    background.Draw(position, GUIItemContent.none, position.Contains(e.mousePosition), false,
                                    needsHorizontal && needsVertical, false);
                if (needsHorizontal && horizontalScrollbar != null &&
                    !object.ReferenceEquals(horizontalScrollbar, GUIStyle.none))
                    scrollPosition.x = HorizontalScrollbar(
                        new Rect(position.x, position.yMax - h.fixedHeight, clip.width, h.fixedHeight),
                        scrollPosition.x, clip.width, 0, viewRect.width, horizontalScrollbar);
                else
                {
                    ReserveScrollbarIDs();
                    scrollPosition.x = 0;
                }
                if (needsVertical)
                    scrollPosition.y = VerticalScrollbar(
                        new Rect(clip.xMax + v.margin.left, clip.y, v.fixedWidth, clip.height), scrollPosition.y,
                        clip.height, 0, viewRect.height, verticalScrollbar);
                else
                {
                    ReserveScrollbarIDs();
                    scrollPosition.y = 0;
                }
            }
            GUIClip.Push(clip, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x),
                                           Mathf.Round(-scrollPosition.y - viewRect.y)));
            state.contentOrigin = GUIClip.Unclip(Vector2.zero);
            return scrollPosition;
        }

        // The IDs one scrollbar takes, for an axis that shows none, so the controls after it keep theirs.
        private static void ReserveScrollbarIDs()
        {
            GUIUtility.NextControlID(s_SliderHint, FocusKind.Unfocusable);
            GUIUtility.NextControlID(s_RepeatButtonHint, FocusKind.Unfocusable);
            GUIUtility.NextControlID(s_RepeatButtonHint, FocusKind.Unfocusable);
        }

        public static void EndScrollView()
        {
            GUIScrollRegionState state = s_ScrollViewStates.Peek();
            GUIUtility.RequireGUIPass();
            GUIClip.Pop();
            s_ScrollViewStates.Pop();
            Event e = Event.current;
            if (e.type == EventType.ScrollWheel && state.position.Contains(e.mousePosition))
            {
                state.scrollPosition += e.delta * kWheelScroll;
                state.apply = true;
                e.Use();
            }
        }

        // Asks the innermost open scroll view to bring the rectangle, in the current clip's coordinates, into view
        // at its next begin call.
        public static void ScrollTo(Rect position)
        {
            if (s_ScrollViewStates.Count == 0)
                return;
            GUIScrollRegionState state = s_ScrollViewStates.Peek();
            Rect screen = GUIClip.Unclip(position);
            state.ScrollTo(new Rect(screen.x - state.contentOrigin.x, screen.y - state.contentOrigin.y, screen.width,
                                    screen.height));
        }

        // The scroll view being drawn innermost, or null.
        internal static object TopScrollViewState()
        {
            return s_ScrollViewStates.Count != 0 ? s_ScrollViewStates.Peek() : null;
        }
    }
}
