using System;

namespace FenraEngine
{
    // The group of a scroll view: its content may be larger than the group, which then keeps room for the
    // scrollbars and tells the scroll view how large its content area is.
    public sealed class GUIAutoLayoutScrollGroup : GUIAutoLayoutGroup
    {
        // A scroll view can be squeezed to this size while its content keeps its own.
        private const float kSqueezedMinimum = 32;

        public GUIStyle horizontalBarStyle;
        public GUIStyle verticalBarStyle;
        public float measuredMinWidth;
        public float measuredMaxWidth;
        public float measuredMinHeight;
        public float measuredMaxHeight;
        public float viewWidth;
        public float viewHeight;
        public bool horizontalScrollAllowed = true;
        public bool showHorizontalBar;
        public bool showVerticalBar;

        public override void MeasureWidth()
        {
            float optionMin = minWidth;
            float optionMax = maxWidth;
            if (horizontalScrollAllowed)
                minWidth = maxWidth = 0;
            base.MeasureWidth();
            measuredMinWidth = minWidth;
            measuredMaxWidth = maxWidth;
            minWidth = Math.Min(minWidth, kSqueezedMinimum);
            if (horizontalScrollAllowed)
            {
                if (optionMin != 0)
                    minWidth = optionMin;
                if (optionMax != 0)
                {
                    maxWidth = optionMax;
                    stretchWidth = 0;
                }
            }
        }

        public override void MeasureHeight()
        {
            float optionMin = minHeight;
            float optionMax = maxHeight;
            minHeight = maxHeight = 0;
            base.MeasureHeight();
            measuredMinHeight = minHeight;
            measuredMaxHeight = maxHeight;
            if (showHorizontalBar)
            {
                GUIStyle bar = horizontalBarStyle ?? GUIStyle.none;
                float barHeight = bar.fixedHeight + bar.margin.m_Top;
                minHeight += barHeight;
                maxHeight += barHeight;
            }
            minHeight = Math.Min(minHeight, kSqueezedMinimum);
            if (optionMin != 0)
                minHeight = optionMin;
            if (optionMax != 0)
            {
                maxHeight = optionMax;
                stretchHeight = 0;
            }
        }

        public override void PlaceHorizontally(float x, float width)
        {
            float view = width;
            if (showVerticalBar)
                view -= VerticalBarWidth();
            if (horizontalScrollAllowed && view < measuredMinWidth)
            {
                showHorizontalBar = true;
                minWidth = measuredMinWidth;
                maxWidth = measuredMaxWidth;
                base.PlaceHorizontally(x, measuredMinWidth);
                rect.width = width;
                viewWidth = measuredMinWidth;
            }
            else
            {
                showHorizontalBar = false;
                if (horizontalScrollAllowed)
                {
                    minWidth = measuredMinWidth;
                    maxWidth = measuredMaxWidth;
                }
                base.PlaceHorizontally(x, view);
                rect.width = width;
                viewWidth = view;
            }
        }

        public override void PlaceVertically(float y, float height)
        {
            float view = height;
            if (showHorizontalBar)
            {
                GUIStyle bar = horizontalBarStyle ?? GUIStyle.none;
                view -= bar.fixedHeight + bar.margin.m_Top;
            }
            if (view < measuredMinHeight)
            {
                if (!showHorizontalBar && !showVerticalBar)
                {
                    // The vertical bar will show: the content narrows to make room for it, and wrapped text in
                    // it grows taller.
                    viewWidth = Math.Max(rect.width - VerticalBarWidth(), measuredMinWidth);
                    float keptWidth = rect.width;
                    PlaceHorizontally(rect.x, viewWidth);
                    MeasureHeight();
                    rect.width = keptWidth;
                }
                float keptMin = minHeight;
                float keptMax = maxHeight;
                minHeight = measuredMinHeight;
                maxHeight = measuredMaxHeight;
                base.PlaceVertically(y, measuredMinHeight);
                minHeight = keptMin;
                maxHeight = keptMax;
                rect.height = height;
                viewHeight = measuredMinHeight;
            }
            else
            {
                minHeight = measuredMinHeight;
                maxHeight = measuredMaxHeight;
                base.PlaceVertically(y, view);
                rect.height = height;
                viewHeight = view;
            }
        }

        private float VerticalBarWidth()
        {
            GUIStyle bar = verticalBarStyle ?? GUIStyle.none;
            return bar.fixedWidth + bar.margin.m_Left;
        }
    }

    // An entry that keeps its width divided by its height: its height follows the width it was placed at.
    public sealed class GUIAutoLayoutAspectSizer : GUIAutoLayoutEntry
    {
        private static bool s_WarnedOfBadAspect;

        public float aspect;

        public GUIAutoLayoutAspectSizer(float aspect, GUIAutoLayoutOption[] options) : base(0, 0, 0, 0, GUIStyle.none)
        {
            this.aspect = aspect;
            ApplyOptions(options);
        }

        public override void MeasureHeight()
        {
            // An aspect of 0 or below (or not a number) has no height to give; one warning names the first.
            if (!(aspect > 0))
            {
                if (!s_WarnedOfBadAspect)
                {
                    s_WarnedOfBadAspect = true;
                    Debug.LogWarning("A layout entry of aspect " + aspect + " is given no height: the aspect " +
                                     "must be above 0");
                }
                minHeight = maxHeight = 0;
                return;
            }
            minHeight = maxHeight = rect.width / aspect;
        }
    }

    // Word-wrapped text, whose height depends on the width it is given; the heights the options set are kept.
    public sealed class GUIAutoLayoutWordWrapSizer : GUIAutoLayoutEntry
    {
        public GUIItemContent content;
        public float optionMinHeight;
        public float optionMaxHeight;

        public GUIAutoLayoutWordWrapSizer(GUIStyle style, GUIItemContent content, GUIAutoLayoutOption[] options)
            : base(0, 0, 0, 0, style)
        {
            this.content = new GUIItemContent(content);
            ApplyOptions(options);
            optionMinHeight = minHeight;
            optionMaxHeight = maxHeight;
        }

        public override void MeasureWidth()
        {
            if (minWidth != 0 && maxWidth != 0)
                return;
            float textMin;
            float textMax;
            style.CalcMinMaxWidth(content, out textMin, out textMax);
            if (minWidth == 0)
                minWidth = textMin;
            if (maxWidth == 0)
                maxWidth = textMax;
        }

        public override void MeasureHeight()
        {
            if (optionMinHeight != 0 && optionMaxHeight != 0)
                return;
            float height = style.CalcHeight(content, rect.width);
            minHeight = optionMinHeight != 0 ? optionMinHeight : height;
            maxHeight = optionMaxHeight != 0 ? optionMaxHeight : height;
        }
    }

    // A whole selection grid as one entry: its cells are as large as the widest and tallest content (or as the
    // style and options say), with the style's margins between them. Its sizes are final once made.
    public sealed class GUIAutoLayoutGridSizer : GUIAutoLayoutEntry
    {
        private static readonly Rect s_LayoutRect = new Rect(0, 0, 0, 0);

        public int count;
        public int columns;
        public float minCellWidth = -1;
        public float maxCellWidth = -1;
        public float minCellHeight = -1;
        public float maxCellHeight = -1;

        public GUIAutoLayoutGridSizer(GUIItemContent[] contents, int columns, GUIStyle style,
                                      GUIAutoLayoutOption[] options) : base(0, 0, 0, 0, GUIStyle.none)
        {
            count = contents.Length;
            this.columns = columns;
            this.style = style;
            ApplyOptions(options);
            if (columns == 0 || count == 0)
                return;
            int rows = Rows();
            RectInsets margin = style.margin;
            int horizontalGaps = Math.Max(margin.m_Left, margin.m_Right) * (columns - 1);
            int verticalGaps = Math.Max(margin.m_Top, margin.m_Bottom) * (rows - 1);
            if (style.fixedWidth != 0)
                minCellWidth = maxCellWidth = style.fixedWidth;
            if (style.fixedHeight != 0)
                minCellHeight = maxCellHeight = style.fixedHeight;
            if (minCellWidth == -1)
            {
                if (minWidth != 0)
                    minCellWidth = (minWidth - horizontalGaps) / columns;
                if (maxWidth != 0)
                    maxCellWidth = (maxWidth - horizontalGaps) / columns;
            }
            if (minCellHeight == -1)
            {
                if (minHeight != 0)
                    minCellHeight = (minHeight - verticalGaps) / rows;
                if (maxHeight != 0)
                    maxCellHeight = (maxHeight - verticalGaps) / rows;
            }
            if (minCellWidth == -1 || maxCellWidth == -1 || minCellHeight == -1 || maxCellHeight == -1)
            {
                float widest = 0;
                float tallest = 0;
                foreach (GUIItemContent content in contents)
                {
                    Vector2 size = style.CalcSize(content);
                    widest = Math.Max(widest, size.x);
                    tallest = Math.Max(tallest, size.y);
                }
                if (minCellWidth == -1)
                    minCellWidth = maxCellWidth != -1 ? Math.Min(widest, maxCellWidth) : widest;
                if (maxCellWidth == -1)
                    maxCellWidth = minCellWidth != -1 ? Math.Max(widest, minCellWidth) : widest;
                if (minCellHeight == -1)
                    minCellHeight = maxCellHeight != -1 ? Math.Min(tallest, maxCellHeight) : tallest;
                if (maxCellHeight == -1)
                {
                    // The options' max height, not the tallest content: without a max-height option the cells
                    // are as tall as their minimum.
                    if (minCellHeight != -1)
                        maxHeight = Math.Max(maxHeight, minCellHeight);
                    maxCellHeight = maxHeight;
                }
            }
            minWidth = minCellWidth * columns + horizontalGaps;
            maxWidth = maxCellWidth * columns + horizontalGaps;
            minHeight = minCellHeight * rows + verticalGaps;
            maxHeight = maxCellHeight * rows + verticalGaps;
        }

        public int Rows()
        {
            return count / columns + (count % columns != 0 ? 1 : 0);
        }

        public static Rect RequestRect(GUIItemContent[] contents, int columns, GUIStyle style,
                                       GUIAutoLayoutOption[] options)
        {
            EventType type = GUIAutoLayoutEngine.CurrentEventType();
            if (type == EventType.Layout)
            {
                GUIAutoLayoutEngine.active.openGroup.Add(new GUIAutoLayoutGridSizer(contents, columns, style, options));
                return s_LayoutRect;
            }
            if (type == EventType.Used)
                return placeholderRect;
            return GUIAutoLayoutEngine.active.openGroup.NextEntry().rect;
        }
    }
}
