namespace FenraEngine
{
    // Toolbars and selection grids: rows of cells of which one is selected. A toolbar is one row whose first,
    // middle and last segments may have styles of their own.
    public partial class GUI
    {
        public static int Toolbar(Rect position, int selected, string[] texts)
        {
            return Toolbar(position, selected, GUIItemContent.ContentArray(texts), s_Skin.button);
        }

        public static int Toolbar(Rect position, int selected, Texture[] images)
        {
            return Toolbar(position, selected, GUIItemContent.ContentArray(images), s_Skin.button);
        }

        public static int Toolbar(Rect position, int selected, GUIItemContent[] contents)
        {
            return Toolbar(position, selected, contents, s_Skin.button);
        }

        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style)
        {
            return Toolbar(position, selected, GUIItemContent.ContentArray(texts), style);
        }

        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style)
        {
            return Toolbar(position, selected, GUIItemContent.ContentArray(images), style);
        }

        public static int Toolbar(Rect position, int selected, GUIItemContent[] contents, GUIStyle style)
        {
            GUIStyle first, middle, last;
            FindSegmentStyles(ref style, out first, out middle, out last);
            return ButtonGridCore(position, selected, contents, contents.Length, style, first, middle, last);
        }

        // The segment styles of a toolbar: the skin's styles under the base name with the suffixes, else the
        // middle style (itself the style when the skin has none).
        internal static void FindSegmentStyles(ref GUIStyle style, out GUIStyle first, out GUIStyle middle,
                                               out GUIStyle last)
        {
            if (style == null)
                style = s_Skin.button;
            string baseName = style.name;
            middle = s_Skin.LookupStyle(baseName + kMiddleSegment) ?? style;
            first = s_Skin.LookupStyle(baseName + kFirstSegment) ?? middle;
            last = s_Skin.LookupStyle(baseName + kLastSegment) ?? middle;
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int columns)
        {
            return SelectionGrid(position, selected, GUIItemContent.ContentArray(texts), columns, null);
        }

        public static int SelectionGrid(Rect position, int selected, Texture[] images, int columns)
        {
            return SelectionGrid(position, selected, GUIItemContent.ContentArray(images), columns, null);
        }

        public static int SelectionGrid(Rect position, int selected, GUIItemContent[] contents, int columns)
        {
            return SelectionGrid(position, selected, contents, columns, null);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int columns, GUIStyle style)
        {
            return SelectionGrid(position, selected, GUIItemContent.ContentArray(texts), columns, style);
        }

        public static int SelectionGrid(Rect position, int selected, Texture[] images, int columns, GUIStyle style)
        {
            return SelectionGrid(position, selected, GUIItemContent.ContentArray(images), columns, style);
        }

        public static int SelectionGrid(Rect position, int selected, GUIItemContent[] contents, int columns,
                                        GUIStyle style)
        {
            if (style == null)
                style = s_Skin.button;
            return ButtonGridCore(position, selected, contents, columns, style, style, style, style);
        }

        internal static int ButtonGridCore(Rect position, int selected, GUIItemContent[] contents, int columns,
                                           GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            GUIUtility.RequireGUIPass();
            int count = contents.Length;
            if (count == 0)
                return selected;
            int id = GUIUtility.NextControlID(s_ButtonGridHint, FocusKind.PointerOnly, position);
            int rows = count / columns + (count % columns != 0 ? 1 : 0);
            float spacingX = GridHorizontalSpacing(columns, style, first, middle, last);
            float spacingY = Mathf.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float cellWidth = (position.width - spacingX) / columns;
            float cellHeight = (position.height - spacingY) / rows;
            if (style.fixedWidth != 0)
                cellWidth = style.fixedWidth;
            if (style.fixedHeight != 0)
                cellHeight = style.fixedHeight;
            Event e = Event.current;
            switch (e.TypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        Rect[] cells = GridCellRects(position, count, columns, cellWidth, cellHeight, style, first,
                                                     middle, last, false);
                        if (GridCellAt(cells, e.mousePosition, true) != -1)
                        {
                            GUIUtility.mouseControl = id;
                            e.Use();
                        }
                    }
                    return selected;
                case EventType.MouseDrag:
                    if (GUIUtility.mouseControl == id)
                        e.Use();
                    return selected;
                case EventType.MouseUp:
                    if (GUIUtility.mouseControl != id)
                        return selected;
                    {
                        GUIUtility.mouseControl = 0;
                        e.Use();
                        Rect[] cells = GridCellRects(position, count, columns, cellWidth, cellHeight, style, first,
                                                     middle, last, false);
                        s_Changed = true;
                        return GridCellAt(cells, e.mousePosition, true);
                    }
                case EventType.Repaint:
                    DrawGrid(position, selected, contents, columns, cellWidth, cellHeight, id, style, first, middle,
                             last);
                    return selected;
                default:
                    return selected;
            }
        }

        private static void DrawGrid(Rect position, int selected, GUIItemContent[] contents, int columns,
                                     float cellWidth, float cellHeight, int id, GUIStyle style, GUIStyle first,
                                     GUIStyle middle, GUIStyle last)
        {
            Event e = Event.current;
            int count = contents.Length;
            bool inside = position.Contains(e.mousePosition);
            GUIClip.Push(position);
            try
            {
                Rect local = new Rect(0, 0, position.width, position.height);
                Rect[] cells = GridCellRects(local, count, columns, cellWidth, cellHeight, style, first, middle, last,
                                             false);
                bool hot = GUIUtility.mouseControl == id;
                int hover = GridCellAt(cells, e.mousePosition, hot);
                GUIUtility.mouseUsed = GUIUtility.mouseUsed || inside;
                bool noneHot = GUIUtility.mouseControl == 0;
                for (int i = 0; i < count; ++i)
                {
                    if (i == selected)
                        continue;
                    bool isHover = i == hover && (hot || (GUIClip.enabled && noneHot));
                    CellStyle(i, count, style, first, middle, last)
                        .Draw(cells[i], contents[i], isHover, hot && enabled, false, false);
                }
                if (selected >= 0 && selected < count)
                {
                    bool isHover = selected == hover && (hot || (GUIClip.enabled && noneHot));
                    bool isActive = hot || (selected == hover && noneHot);
                    CellStyle(selected, count, style, first, middle, last)
                        .Draw(cells[selected], contents[selected], isHover, isActive, true, false);
                }
            }
            finally
            {
                GUIClip.Pop();
            }
        }

        private static GUIStyle CellStyle(int index, int count, GUIStyle style, GUIStyle first, GUIStyle middle,
                                          GUIStyle last)
        {
            if (count == 1)
                return style;
            if (index == 0)
                return first;
            return index == count - 1 ? last : middle;
        }

        internal static Rect[] GridCellRects(Rect position, int count, int columns, float cellWidth,
                                             float cellHeight, GUIStyle style, GUIStyle first, GUIStyle middle,
                                             GUIStyle last, bool addMargins)
        {
            Rect[] cells = new Rect[count];
            float x = position.x;
            float y = position.y;
            GUIStyle current = count == 1 ? style : first;
            int column = 0;
            for (int i = 0; i < count; ++i)
            {
                Rect cell = new Rect(x, y, cellWidth, cellHeight);
                if (addMargins)
                    cell = current.margin.Grow(cell);
                float left = NearestEven(cell.x);
                cell = new Rect(left, cell.y, NearestEven(cell.x + cell.width) - left, cell.height);
                cells[i] = cell;
                GUIStyle next = i + 1 == count - 1 ? last : middle;
                x += cellWidth + Mathf.Max(current.margin.right, next.margin.left);
                current = next;
                if (++column == columns)
                {
                    column = 0;
                    x = position.x;
                    y += cellHeight + Mathf.Max(style.margin.top, style.margin.bottom);
                }
            }
            return cells;
        }

        private static float NearestEven(float value)
        {
            return (float)System.Math.Round(value, System.MidpointRounding.ToEven);
        }

        // The cell containing the point; else, when allowed, the nearest (ties keep the earlier cell), else -1.
        internal static int GridCellAt(Rect[] cells, Vector2 point, bool nearestAllowed)
        {
            for (int i = 0; i < cells.Length; ++i)
            {
                if (cells[i].Contains(point))
                    return i;
            }
            if (!nearestAllowed)
                return -1;
            float best = 10000000;
            int found = -1;
            for (int i = 0; i < cells.Length; ++i)
            {
                Rect r = cells[i];
                float dx = point.x - Mathf.Clamp(point.x, r.xMin, r.xMax);
                float dy = point.y - Mathf.Clamp(point.y, r.yMin, r.yMax);
                float distance = dx * dx + dy * dy;
                if (distance < best)
                {
                    best = distance;
                    found = i;
                }
            }
            return found;
        }

        internal static float GridHorizontalSpacing(int columns, GUIStyle style, GUIStyle first, GUIStyle middle,
                                                    GUIStyle last)
        {
            if (columns < 2)
                return 0;
            if (columns == 2)
                return Mathf.Max(first.margin.right, last.margin.left);
            int inner = Mathf.Max(middle.margin.left, middle.margin.right);
            return Mathf.Max(first.margin.right, middle.margin.left) + Mathf.Max(middle.margin.right, last.margin.left) +
                   inner * (columns - 3);
        }
    }
}
