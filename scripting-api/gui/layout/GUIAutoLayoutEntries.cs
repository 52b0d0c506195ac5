using System;
using System.Collections.Generic;
using System.Text;

namespace FenraEngine
{
    public enum GUIAutoLayoutOptionKind
    {
        FixedWidth = 0,
        FixedHeight = 1,
        MinWidth = 2,
        MaxWidth = 3,
        MinHeight = 4,
        MaxHeight = 5,
        StretchWidth = 6,
        StretchHeight = 7,
        // Kinds 8 to 12 and from 14 up are kept but change nothing.
        Spacing = 13,
    }

    // One size or stretch request of a layout call. The value is boxed as the kind expects it (a float for sizes,
    // an int for stretch shares and spacing); a value of another type is a cast error when the option is applied.
    public sealed class GUIAutoLayoutOption
    {
        public GUIAutoLayoutOptionKind kind;
        public object value;

        public GUIAutoLayoutOption(GUIAutoLayoutOptionKind kind, object value)
        {
            this.kind = kind;
            this.value = value;
        }
    }

    // One element of a layout tree: its size range, its stretch shares and, once placed, its rectangle. The
    // stretch shares are counts, not flags: extra space goes to the entries of a group in proportion to them.
    public class GUIAutoLayoutEntry
    {
        public static readonly Rect placeholderRect = new Rect(0, 0, 1, 1);
        internal static int debugIndent;

        public float minWidth;
        public float maxWidth;
        public float minHeight;
        public float maxHeight;
        public Rect rect;
        public int stretchWidth;
        public int stretchHeight;
        private GUIStyle m_Style = GUIStyle.none;

        public GUIAutoLayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style ?? GUIStyle.none;
        }

        // The style's stretch settings first, so that the options override them. A missing style is the caller's
        // mistake here and fails on the first read of it.
        public GUIAutoLayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                  GUIAutoLayoutOption[] options)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style;
            ApplyOptions(options);
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set { ApplyStyle(value); }
        }

        public virtual void ApplyOptions(GUIAutoLayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUIAutoLayoutOption option in options)
            {
                switch (option.kind)
                {
                    case GUIAutoLayoutOptionKind.FixedWidth:
                        minWidth = maxWidth = (float)option.value;
                        stretchWidth = 0;
                        break;
                    case GUIAutoLayoutOptionKind.FixedHeight:
                        minHeight = maxHeight = (float)option.value;
                        stretchHeight = 0;
                        break;
                    case GUIAutoLayoutOptionKind.MinWidth:
                        minWidth = (float)option.value;
                        if (maxWidth < minWidth)
                            maxWidth = minWidth;
                        break;
                    case GUIAutoLayoutOptionKind.MaxWidth:
                        maxWidth = (float)option.value;
                        if (maxWidth < minWidth)
                            minWidth = maxWidth;
                        stretchWidth = 0;
                        break;
                    case GUIAutoLayoutOptionKind.MinHeight:
                        minHeight = (float)option.value;
                        if (maxHeight < minHeight)
                            maxHeight = minHeight;
                        break;
                    case GUIAutoLayoutOptionKind.MaxHeight:
                        maxHeight = (float)option.value;
                        if (maxHeight < minHeight)
                            minHeight = maxHeight;
                        stretchHeight = 0;
                        break;
                    case GUIAutoLayoutOptionKind.StretchWidth:
                        stretchWidth = (int)option.value;
                        break;
                    case GUIAutoLayoutOptionKind.StretchHeight:
                        stretchHeight = (int)option.value;
                        break;
                }
            }
            if (maxWidth != 0 && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0 && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        public virtual void ApplyStyle(GUIStyle style)
        {
            stretchWidth = style.fixedWidth == 0 && style.stretchWidth ? 1 : 0;
            stretchHeight = style.fixedHeight == 0 && style.stretchHeight ? 1 : 0;
            m_Style = style;
        }

        public virtual void PlaceVertically(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        public virtual void PlaceHorizontally(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void MeasureHeight()
        {
        }

        public virtual void MeasureWidth()
        {
        }

        public virtual RectInsets Margin()
        {
            return m_Style.margin;
        }

        // A space of GUIAutoLayout.Gap or StretchGap: no spacing or margins are counted around it.
        internal bool isGap
        {
            get { return object.ReferenceEquals(m_Style, GUIAutoLayoutEngine.s_GapStyle); }
        }

        internal bool hasEmptyStyle
        {
            get { return object.ReferenceEquals(m_Style, GUIStyle.none); }
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder();
            AppendIndent(text);
            AppendDescription(text);
            return text.ToString();
        }

        internal static void AppendIndent(StringBuilder text)
        {
            for (int i = 0; i < debugIndent; ++i)
                text.Append(' ');
        }

        internal void AppendDescription(StringBuilder text)
        {
            string name = m_Style != null ? m_Style.name : "(no style)";
            if (!string.IsNullOrEmpty(name))
                text.Append(name).Append(' ');
            text.Append(GetType().Name);
            text.Append(" [").Append(rect.xMin).Append(", ").Append(rect.xMax).Append(", ").Append(rect.yMin);
            text.Append(", ").Append(rect.yMax).Append("] w ").Append(minWidth).Append('-').Append(maxWidth);
            if (stretchWidth != 0)
                text.Append(" stretches");
            text.Append(", h ").Append(minHeight).Append('-').Append(maxHeight);
            if (stretchHeight != 0)
                text.Append(" stretches");
        }
    }

    // A row or a column of entries, itself an entry of its parent. Measuring goes bottom-up, one axis at a time;
    // placing goes top-down and hands every child a share of the range between the children's minima and maxima
    // (one fraction for all), then the space above all maxima by stretch share.
    public class GUIAutoLayoutGroup : GUIAutoLayoutEntry
    {
        public List<GUIAutoLayoutEntry> entries = new List<GUIAutoLayoutEntry>();
        // The group's margin as its parent sees it: the style's, or without a style its children's outer margins.
        public RectInsets ownMargin = new RectInsets();
        public bool vertical = true;
        // Children are placed from 0 rather than from the group's own corner (areas, windows, scroll views).
        public bool localOrigin;
        public float spacing;
        public bool windowGroup;
        public int windowId = -1;
        public int cursor;
        public int widthStretchSum = 100;
        public int heightStretchSum = 100;
        public bool heightOptionSet;
        public bool widthOptionSet;
        public float contentMinWidth = 100;
        public float contentMaxWidth = 100;
        public float contentMinHeight = 100;
        public float contentMaxHeight = 100;

        public GUIAutoLayoutGroup() : base(0, 0, 0, 0, GUIStyle.none)
        {
        }

        public override void ApplyOptions(GUIAutoLayoutOption[] options)
        {
            if (options == null)
                return;
            base.ApplyOptions(options);
            foreach (GUIAutoLayoutOption option in options)
            {
                switch (option.kind)
                {
                    case GUIAutoLayoutOptionKind.FixedWidth:
                    case GUIAutoLayoutOptionKind.MinWidth:
                    case GUIAutoLayoutOptionKind.MaxWidth:
                        widthOptionSet = true;
                        break;
                    case GUIAutoLayoutOptionKind.FixedHeight:
                    case GUIAutoLayoutOptionKind.MinHeight:
                    case GUIAutoLayoutOptionKind.MaxHeight:
                        heightOptionSet = true;
                        break;
                    case GUIAutoLayoutOptionKind.Spacing:
                        spacing = (int)option.value;
                        break;
                }
            }
        }

        public override void ApplyStyle(GUIStyle style)
        {
            base.ApplyStyle(style);
            RectInsets margin = style.margin;
            ownMargin.m_Left = margin.m_Left;
            ownMargin.m_Right = margin.m_Right;
            ownMargin.m_Top = margin.m_Top;
            ownMargin.m_Bottom = margin.m_Bottom;
        }

        public override RectInsets Margin()
        {
            return ownMargin;
        }

        public void Add(GUIAutoLayoutEntry entry)
        {
            entries.Add(entry);
        }

        public GUIAutoLayoutEntry NextEntry()
        {
            if (cursor < entries.Count)
                return entries[cursor++];
            throw PastTheEnd();
        }

        public Rect PeekEntryRect()
        {
            if (cursor < entries.Count)
                return entries[cursor].rect;
            throw PastTheEnd();
        }

        public Rect LastEntryRect()
        {
            if (cursor == 0)
            {
                Debug.Log("LastRect was asked for before any control of its layout group");
                return placeholderRect;
            }
            if (cursor <= entries.Count)
                return entries[cursor - 1].rect;
            Debug.Log("LastRect was asked for at cursor " + cursor + " of a layout group of " + entries.Count +
                      " entries in event type " + (int)GUIAutoLayoutEngine.CurrentEventType());
            return placeholderRect;
        }

        public void RewindCursor()
        {
            cursor = 0;
        }

        private Exception PastTheEnd()
        {
            return new ArgumentException("The layout replay reached entry " + cursor + " of a group of " +
                                         entries.Count + " entries in event type " +
                                         (int)GUIAutoLayoutEngine.CurrentEventType() +
                                         ": this event makes more layout calls than the layout event before it");
        }

        // [SECTION] Measuring

        public override void MeasureWidth()
        {
            RectInsets padding = style.padding;
            if (entries.Count == 0)
            {
                minWidth = maxWidth = padding.m_Left + padding.m_Right;
                return;
            }
            contentMinWidth = contentMaxWidth = 0;
            int outerLeft = 0;
            int outerRight = 0;
            widthStretchSum = 0;
            bool first = true;
            if (vertical)
            {
                foreach (GUIAutoLayoutEntry child in entries)
                {
                    child.MeasureWidth();
                    RectInsets m = child.Margin();
                    if (!child.isGap)
                    {
                        if (first)
                        {
                            outerLeft = m.m_Left;
                            outerRight = m.m_Right;
                            first = false;
                        }
                        else
                        {
                            outerLeft = Math.Min(outerLeft, m.m_Left);
                            outerRight = Math.Min(outerRight, m.m_Right);
                        }
                        contentMinWidth = Math.Max(contentMinWidth, child.minWidth + m.m_Left + m.m_Right);
                        contentMaxWidth = Math.Max(contentMaxWidth, child.maxWidth + m.m_Left + m.m_Right);
                    }
                    widthStretchSum += child.stretchWidth;
                }
                contentMinWidth -= outerLeft + outerRight;
                contentMaxWidth -= outerLeft + outerRight;
            }
            else
            {
                int last = 0;
                foreach (GUIAutoLayoutEntry child in entries)
                {
                    child.MeasureWidth();
                    RectInsets m = child.Margin();
                    if (!child.isGap)
                    {
                        int between = first ? 0 : Math.Max(last, m.m_Left);
                        first = false;
                        contentMinWidth += child.minWidth + spacing + between;
                        contentMaxWidth += child.maxWidth + spacing + between;
                        last = m.m_Right;
                    }
                    else
                    {
                        contentMinWidth += child.minWidth;
                        contentMaxWidth += child.maxWidth;
                    }
                    widthStretchSum += child.stretchWidth;
                }
                contentMinWidth -= spacing;
                contentMaxWidth -= spacing;
                outerLeft = entries[0].Margin().m_Left;
                outerRight = last;
            }

            float padLeft = 0;
            float padRight = 0;
            if (!hasEmptyStyle || heightOptionSet)
            {
                padLeft = Math.Max(padding.m_Left, outerLeft);
                padRight = Math.Max(padding.m_Right, outerRight);
            }
            else
            {
                ownMargin.m_Left = outerLeft;
                ownMargin.m_Right = outerRight;
            }
            minWidth = Math.Max(minWidth, contentMinWidth + padLeft + padRight);
            if (maxWidth == 0)
            {
                stretchWidth += widthStretchSum + (style.stretchWidth ? 1 : 0);
                maxWidth = contentMaxWidth + padLeft + padRight;
            }
            else
                stretchWidth = 0;
            maxWidth = Math.Max(maxWidth, minWidth);
            if (style.fixedWidth != 0)
                minWidth = maxWidth = style.fixedWidth;
        }

        public override void MeasureHeight()
        {
            RectInsets padding = style.padding;
            if (entries.Count == 0)
            {
                minHeight = maxHeight = padding.m_Top + padding.m_Bottom;
                return;
            }
            contentMinHeight = contentMaxHeight = 0;
            int outerTop = 0;
            int outerBottom = 0;
            heightStretchSum = 0;
            bool first = true;
            if (vertical)
            {
                int last = 0;
                foreach (GUIAutoLayoutEntry child in entries)
                {
                    child.MeasureHeight();
                    RectInsets m = child.Margin();
                    if (!child.isGap)
                    {
                        int between = first ? 0 : Math.Max(last, m.m_Top);
                        first = false;
                        contentMinHeight += child.minHeight + spacing + between;
                        contentMaxHeight += child.maxHeight + spacing + between;
                        last = m.m_Bottom;
                    }
                    else
                    {
                        contentMinHeight += child.minHeight;
                        contentMaxHeight += child.maxHeight;
                    }
                    heightStretchSum += child.stretchHeight;
                }
                contentMinHeight -= spacing;
                contentMaxHeight -= spacing;
                outerTop = entries[0].Margin().m_Top;
                outerBottom = last;
            }
            else
            {
                // Unlike the width of a column, the height of a row does not count its children's margins.
                foreach (GUIAutoLayoutEntry child in entries)
                {
                    child.MeasureHeight();
                    RectInsets m = child.Margin();
                    if (!child.isGap)
                    {
                        if (first)
                        {
                            outerTop = m.m_Top;
                            outerBottom = m.m_Bottom;
                            first = false;
                        }
                        else
                        {
                            outerTop = Math.Min(outerTop, m.m_Top);
                            outerBottom = Math.Min(outerBottom, m.m_Bottom);
                        }
                        contentMinHeight = Math.Max(contentMinHeight, child.minHeight);
                        contentMaxHeight = Math.Max(contentMaxHeight, child.maxHeight);
                    }
                    heightStretchSum += child.stretchHeight;
                }
            }

            float padTop = 0;
            float padBottom = 0;
            if (!hasEmptyStyle || widthOptionSet)
            {
                padTop = Math.Max(padding.m_Top, outerTop);
                padBottom = Math.Max(padding.m_Bottom, outerBottom);
            }
            else
            {
                ownMargin.m_Top = outerTop;
                ownMargin.m_Bottom = outerBottom;
            }
            minHeight = Math.Max(minHeight, contentMinHeight + padTop + padBottom);
            if (maxHeight == 0)
            {
                stretchHeight += heightStretchSum + (style.stretchHeight ? 1 : 0);
                maxHeight = contentMaxHeight + padTop + padBottom;
            }
            else
                stretchHeight = 0;
            maxHeight = Math.Max(maxHeight, minHeight);
            if (style.fixedHeight != 0)
                minHeight = maxHeight = style.fixedHeight;
        }

        // [SECTION] Placing

        public override void PlaceHorizontally(float x, float width)
        {
            base.PlaceHorizontally(x, width);
            if (localOrigin)
                x = 0;
            if (vertical)
                PlaceAcross(false, x, width);
            else
                PlaceAlong(false, x, width);
        }

        public override void PlaceVertically(float y, float height)
        {
            base.PlaceVertically(y, height);
            if (entries.Count == 0)
                return;
            if (localOrigin)
                y = 0;
            if (vertical)
                PlaceAlong(true, y, height);
            else
                PlaceAcross(true, y, height);
        }

        // Every child spans the group across its stacking direction, inside the larger of its margin and the
        // padding; without a style the group's own margin is its children's, so they sit at their own margins.
        private void PlaceAcross(bool heights, float start, float size)
        {
            RectInsets padding = style.padding;
            bool styled = !hasEmptyStyle;
            float start0 = start - Lead(ownMargin, heights);
            float size0 = size + Lead(ownMargin, heights) + Trail(ownMargin, heights);
            foreach (GUIAutoLayoutEntry child in entries)
            {
                RectInsets m = child.Margin();
                float childStart;
                float childSize;
                if (styled)
                {
                    float lead = Math.Max(Lead(m, heights), Lead(padding, heights));
                    childStart = start + lead;
                    childSize = size - Math.Max(Trail(m, heights), Trail(padding, heights)) - lead;
                }
                else
                {
                    childStart = start0 + Lead(m, heights);
                    childSize = size0 - Lead(m, heights) - Trail(m, heights);
                }
                if ((heights ? child.stretchHeight : child.stretchWidth) == 0)
                    childSize = heights ? Mathf.Clamp(childSize, child.minHeight, child.maxHeight)
                                        : Mathf.Clamp(childSize, child.minWidth, child.maxWidth);
                Place(child, heights, childStart, childSize);
            }
        }

        // The children one after the other: each gets min + (max - min) * t with one t for all, and the space
        // above every maximum by stretch share; neighbouring margins collapse to the larger one.
        private void PlaceAlong(bool heights, float start, float size)
        {
            if (!hasEmptyStyle && entries.Count > 0)
            {
                RectInsets padding = style.padding;
                float padLead = Math.Max(Lead(padding, heights), Lead(entries[0].Margin(), heights));
                float padTrail = Math.Max(Trail(padding, heights), Trail(entries[entries.Count - 1].Margin(), heights));
                start += padLead;
                size -= padLead + padTrail;
            }
            float contentMin = heights ? contentMinHeight : contentMinWidth;
            float contentMax = heights ? contentMaxHeight : contentMaxWidth;
            int stretchSum = heights ? heightStretchSum : widthStretchSum;
            float available = size - spacing * (entries.Count - 1);
            float t = 0;
            if (contentMin != contentMax)
                t = Mathf.Clamp((available - contentMin) / (contentMax - contentMin), 0, 1);
            float extra = 0;
            if (available > contentMax && stretchSum > 0)
                extra = (available - contentMax) / stretchSum;
            int last = 0;
            bool first = true;
            float at = start;
            foreach (GUIAutoLayoutEntry child in entries)
            {
                float childSize = heights
                                      ? Mathf.Lerp(child.minHeight, child.maxHeight, t) + extra * child.stretchHeight
                                      : Mathf.Lerp(child.minWidth, child.maxWidth, t) + extra * child.stretchWidth;
                if (!child.isGap)
                {
                    RectInsets m = child.Margin();
                    int lead = first ? 0 : Lead(m, heights);
                    first = false;
                    at += Math.Max(last, lead);
                    last = Trail(m, heights);
                }
                Place(child, heights, Mathf.Round(at), Mathf.Round(childSize));
                at += childSize + spacing;
            }
        }

        private static int Lead(RectInsets insets, bool heights)
        {
            return heights ? insets.m_Top : insets.m_Left;
        }

        private static int Trail(RectInsets insets, bool heights)
        {
            return heights ? insets.m_Bottom : insets.m_Right;
        }

        private static void Place(GUIAutoLayoutEntry child, bool heights, float start, float size)
        {
            if (heights)
                child.PlaceVertically(start, size);
            else
                child.PlaceHorizontally(start, size);
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder();
            AppendIndent(text);
            AppendDescription(text);
            text.Append(" { content h ").Append(contentMinHeight).Append(" }\n");
            debugIndent += 4;
            foreach (GUIAutoLayoutEntry child in entries)
                text.Append(child.ToString()).Append('\n');
            AppendIndent(text);
            text.Append('}');
            debugIndent -= 4;
            return text.ToString();
        }
    }
}
