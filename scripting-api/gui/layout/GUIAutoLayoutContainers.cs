using System;

namespace FenraEngine
{
    // Rows, columns, screen regions, scroll views, windows and spaces of the automatic layout.
    public static partial class GUIAutoLayout
    {
        // The skin's styles for the bars of a scroll view given only its background style: the style's name with
        // these suffixes, else the skin's own scrollbars.
        internal const string kVerticalBarSuffix = "__scroll_vertical";
        internal const string kHorizontalBarSuffix = "__scroll_horizontal";
        // The share of a flexible space: it takes nearly all extra space from ordinary stretching neighbours.
        private const int kStretchGapShare = 10000;

        // [SECTION] Rows and columns

        public static void BeginRow(params GUIAutoLayoutOption[] options)
        {
            OpenLine(GUIItemContent.none, GUIStyle.none, options, false);
        }

        public static void BeginRow(GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            OpenLine(GUIItemContent.none, style, options, false);
        }

        public static void BeginRow(string text, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            OpenLine(GUIItemContent.Scratch(text), style, options, false);
        }

        public static void BeginRow(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            OpenLine(GUIItemContent.Scratch(image), style, options, false);
        }

        public static void BeginRow(GUIItemContent content, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            OpenLine(content, style, options, false);
        }

        public static void EndRow()
        {
            GUIAutoLayoutEngine.CloseGroup();
        }

        public static void BeginColumn(params GUIAutoLayoutOption[] options)
        {
            OpenLine(GUIItemContent.none, GUIStyle.none, options, true);
        }

        public static void BeginColumn(GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            OpenLine(GUIItemContent.none, style, options, true);
        }

        public static void BeginColumn(string text, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            OpenLine(GUIItemContent.Scratch(text), style, options, true);
        }

        public static void BeginColumn(Texture image, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            OpenLine(GUIItemContent.Scratch(image), style, options, true);
        }

        public static void BeginColumn(GUIItemContent content, GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            OpenLine(content, style, options, true);
        }

        public static void EndColumn()
        {
            GUIAutoLayoutEngine.CloseGroup();
        }

        // A styled row or column draws its style as a box behind its content.
        private static void OpenLine(GUIItemContent content, GUIStyle style, GUIAutoLayoutOption[] options,
                                     bool vertical)
        {
            GUIAutoLayoutGroup group = GUIAutoLayoutEngine.OpenGroup(style, options, typeof(GUIAutoLayoutGroup));
            group.vertical = vertical;
            if (style != null && !object.ReferenceEquals(style, GUIStyle.none))
                GUI.Box(group.rect, content, style);
        }

        // [SECTION] Screen regions

        public static void BeginRegion(Rect screenRect)
        {
            BeginRegion(screenRect, GUIItemContent.none, GUIStyle.none);
        }

        public static void BeginRegion(Rect screenRect, string text)
        {
            BeginRegion(screenRect, GUIItemContent.Scratch(text), GUIStyle.none);
        }

        public static void BeginRegion(Rect screenRect, Texture image)
        {
            BeginRegion(screenRect, GUIItemContent.Scratch(image), GUIStyle.none);
        }

        public static void BeginRegion(Rect screenRect, GUIItemContent content)
        {
            BeginRegion(screenRect, content, GUIStyle.none);
        }

        public static void BeginRegion(Rect screenRect, GUIStyle style)
        {
            BeginRegion(screenRect, GUIItemContent.none, style);
        }

        public static void BeginRegion(Rect screenRect, string text, GUIStyle style)
        {
            BeginRegion(screenRect, GUIItemContent.Scratch(text), style);
        }

        public static void BeginRegion(Rect screenRect, Texture image, GUIStyle style)
        {
            BeginRegion(screenRect, GUIItemContent.Scratch(image), style);
        }

        // A floating group of exactly the given size, laid out from (0, 0) inside a clipping group there.
        public static void BeginRegion(Rect screenRect, GUIItemContent content, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            GUIAutoLayoutGroup group = GUIAutoLayoutEngine.OpenFloatingGroup(style, typeof(GUIAutoLayoutGroup));
            if (GUIAutoLayoutEngine.CurrentEventType() == EventType.Layout)
            {
                group.localOrigin = true;
                group.minWidth = group.maxWidth = screenRect.width;
                group.minHeight = group.maxHeight = screenRect.height;
                group.rect = Rect.MinMaxRect(screenRect.x, screenRect.y, group.rect.xMax, group.rect.yMax);
            }
            GUI.BeginGroup(group.rect, content, style ?? GUIStyle.none);
        }

        // Undoes what BeginRegion did on every event, a used one too, so the group and the clip stay balanced.
        public static void EndRegion()
        {
            GUIUtility.RequireGUIPass();
            GUIAutoLayoutEngine.CloseGroup();
            GUI.EndGroup();
        }

        // [SECTION] Scroll views

        public static Vector2 BeginScrollView(Vector2 scrollPosition, params GUIAutoLayoutOption[] options)
        {
            GUISkin skin = GUI.skin;
            return BeginScrollView(scrollPosition, false, false, skin.horizontalScrollbar, skin.verticalScrollbar,
                                   skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, params GUIAutoLayoutOption[] options)
        {
            GUISkin skin = GUI.skin;
            return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, skin.horizontalScrollbar,
                                   skin.verticalScrollbar, skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, params GUIAutoLayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, false, false, horizontalScrollbar, verticalScrollbar,
                                   GUI.skin.scrollView, options);
        }

        // The bars are the skin's styles named after the background style, or the skin's scrollbars.
        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle style)
        {
            GUISkin skin = GUI.skin;
            string name = style != null ? style.name : "";
            GUIStyle vertical = skin.LookupStyle(name + kVerticalBarSuffix) ?? skin.verticalScrollbar;
            GUIStyle horizontal = skin.LookupStyle(name + kHorizontalBarSuffix) ?? skin.horizontalScrollbar;
            return BeginScrollView(scrollPosition, false, false, horizontal, vertical, style,
                                   new GUIAutoLayoutOption[0]);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, params GUIAutoLayoutOption[] options)
        {
            return BeginScrollView(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar,
                                   verticalScrollbar, GUI.skin.scrollView, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, GUIStyle background,
                                              params GUIAutoLayoutOption[] options)
        {
            GUIUtility.RequireGUIPass();
            GUIAutoLayoutScrollGroup group = (GUIAutoLayoutScrollGroup)GUIAutoLayoutEngine.OpenGroup(
                background, null, typeof(GUIAutoLayoutScrollGroup));
            if (GUIAutoLayoutEngine.CurrentEventType() == EventType.Layout)
            {
                group.localOrigin = true;
                group.vertical = true;
                group.stretchWidth = 1;
                group.stretchHeight = 1;
                group.verticalBarStyle = verticalScrollbar;
                group.horizontalBarStyle = horizontalScrollbar;
                group.showVerticalBar = alwaysShowVertical;
                group.showHorizontalBar = alwaysShowHorizontal;
                group.ApplyOptions(options);
            }
            return GUI.BeginScrollView(group.rect, scrollPosition, new Rect(0, 0, group.viewWidth, group.viewHeight),
                                       alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar,
                                       verticalScrollbar, background);
        }

        public static void EndScrollView()
        {
            GUIAutoLayoutEngine.CloseGroup();
            GUI.EndScrollView();
        }

        // [SECTION] Windows

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction function, string text,
                                  params GUIAutoLayoutOption[] options)
        {
            return WindowCore(id, screenRect, function, GUIItemContent.Scratch(text), GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction function, Texture image,
                                  params GUIAutoLayoutOption[] options)
        {
            return WindowCore(id, screenRect, function, GUIItemContent.Scratch(image), GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction function, GUIItemContent content,
                                  params GUIAutoLayoutOption[] options)
        {
            return WindowCore(id, screenRect, function, content, GUI.skin.window, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction function, string text, GUIStyle style,
                                  params GUIAutoLayoutOption[] options)
        {
            return WindowCore(id, screenRect, function, GUIItemContent.Scratch(text), style, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction function, Texture image,
                                  GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return WindowCore(id, screenRect, function, GUIItemContent.Scratch(image), style, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction function, GUIItemContent content,
                                  GUIStyle style, params GUIAutoLayoutOption[] options)
        {
            return WindowCore(id, screenRect, function, content, style, options);
        }

        // The window's size comes from its content (within the options), not from the rectangle given.
        private static Rect WindowCore(int id, Rect screenRect, GUI.WindowFunction function, GUIItemContent content,
                                       GUIStyle style, GUIAutoLayoutOption[] options)
        {
            GUIUtility.RequireGUIPass();
            GUIAutoLayoutWindowWrapper wrapper = new GUIAutoLayoutWindowWrapper(function, options, screenRect);
            return GUI.WindowCore(id, screenRect, wrapper.Invoke, content, style, false);
        }

        // [SECTION] Spaces

        // A fixed space along the open group's direction.
        public static void Gap(float pixels)
        {
            GUIUtility.RequireGUIPass();
            if (GUIAutoLayoutEngine.active.openGroup.vertical)
                GUIAutoLayoutEngine.RequestRect(0, pixels, GUIAutoLayoutEngine.gapStyle,
                                                new GUIAutoLayoutOption[] {Height(pixels)});
            else
                GUIAutoLayoutEngine.RequestRect(pixels, 0, GUIAutoLayoutEngine.gapStyle,
                                                new GUIAutoLayoutOption[] {Width(pixels)});
        }

        // A flexible space along the open group's direction; two of them split the extra space evenly.
        public static void StretchGap()
        {
            GUIUtility.RequireGUIPass();
            GUIAutoLayoutOption option =
                GUIAutoLayoutEngine.active.openGroup.vertical ? StretchHeight(true) : StretchWidth(true);
            option.value = kStretchGapShare;
            GUIAutoLayoutEngine.RequestRect(0, 0, GUIAutoLayoutEngine.gapStyle, new GUIAutoLayoutOption[] {option});
        }
    }
}
