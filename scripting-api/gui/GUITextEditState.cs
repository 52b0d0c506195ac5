using System;
using System.Collections.Generic;
using System.Globalization;

namespace FenraEngine
{
    // The operations a key can be bound to. 8, 9, 24 and 25 are unassigned.
    public enum GUITextEditAction
    {
        CaretLeft = 0,
        CaretRight = 1,
        CaretUp = 2,
        CaretDown = 3,
        CaretToLineStart = 4,
        CaretToLineEnd = 5,
        CaretToTextStart = 6,
        CaretToTextEnd = 7,
        CaretToVisualLineStart = 10,
        CaretToVisualLineEnd = 11,
        CaretToPrevSeparator = 12,
        CaretToNextSeparator = 13,
        CaretToNextParagraph = 14,
        CaretToPrevParagraph = 15,
        CaretToWordEnd = 16,
        CaretToWordStart = 17,
        ExtendLeft = 18,
        ExtendRight = 19,
        ExtendUp = 20,
        ExtendDown = 21,
        ExtendToTextStart = 22,
        ExtendToTextEnd = 23,
        GrowToVisualLineStart = 26,
        GrowToVisualLineEnd = 27,
        ExtendToVisualLineStart = 28,
        ExtendToVisualLineEnd = 29,
        ExtendToPrevSeparator = 30,
        ExtendToNextSeparator = 31,
        ExtendToWordStart = 32,
        ExtendToWordEnd = 33,
        ExtendToPrevParagraph = 34,
        ExtendToNextParagraph = 35,
        DeleteForward = 36,
        DeleteBackward = 37,
        DeleteWordBackward = 38,
        DeleteWordForward = 39,
        CutSelection = 40,
        CopySelection = 41,
        PasteText = 42,
        SelectEverything = 43,
        ClearSelection = 44,
    }

    // The editing state of one text field or text area: its text, caret and selection, scroll offset and undo
    // backup. The text field core fetches one per control ID every pass; key handling, the mouse helpers and
    // DrawEditor serve scripts that edit text themselves.
    public class GUITextEditState : IKeyboardFocusHandler
    {
        public iPhoneKeyboard keyboard;
        public GUIItemContent content = new GUIItemContent();
        public GUIStyle style = GUIStyle.none;
        public string backupText;
        public int caretIndex;
        public int selectIndex;
        public int controlID;
        public Rect position;
        public bool multiline;
        public bool keepCaretPixels;
        public bool isPassword;
        public Vector2 scrollOffset;
        public Vector2 caretPixelPos;
        public Vector2 selectPixelPos;
        public bool snapping;
        public int snapOrigin;
        public bool snapByLines;
        public bool wordJustSelected;
        public int altCaretIndex = -1;
        public int backupCaretIndex;
        public int backupSelectIndex;

        private enum CharClass
        {
            WhiteSpace = 0,
            Word = 1,
            Other = 2,
        }

        // How far a vertical move looks below the caret: a line and a little, so that it lands inside the next one.
        private const float kLineStepSlack = 5;
        // Further right than any line reaches, to find a visual line's end.
        private const float kPastLineEnd = 5000;

        private string text
        {
            get { return content.text ?? ""; }
            set { content.text = value; }
        }

        private int length
        {
            get { return text.Length; }
        }

        private int min
        {
            get { return Math.Min(caretIndex, selectIndex); }
        }

        private int max
        {
            get { return Math.Max(caretIndex, selectIndex); }
        }

        // [SECTION] State, focus and undo

        public void FocusGained()
        {
            if (multiline)
            {
                caretIndex = 0;
                selectIndex = 0;
            }
            else
            {
                SelectEverything();
            }
        }

        public void FocusLost()
        {
            scrollOffset = Vector2.zero;
        }

        public void SaveBackup()
        {
            backupText = text;
            backupCaretIndex = caretIndex;
            backupSelectIndex = selectIndex;
        }

        public void Undo()
        {
            text = backupText;
            caretIndex = backupCaretIndex;
            selectIndex = backupSelectIndex;
        }

        public void ClampPositions()
        {
            int n = length;
            caretIndex = Mathf.Clamp(caretIndex, 0, n);
            selectIndex = Mathf.Clamp(selectIndex, 0, n);
            if (altCaretIndex > n)
                altCaretIndex = n;
        }

        public void ResetCaretMemory()
        {
            keepCaretPixels = false;
            altCaretIndex = -1;
        }

        public void RefreshCaretPixels()
        {
            if (keepCaretPixels)
                return;
            caretPixelPos = style.GetCursorPixelPosition(position, content, caretIndex);
            selectPixelPos = style.GetCursorPixelPosition(position, content, selectIndex);
        }

        // [SECTION] Queries

        public bool hasSelection
        {
            get { return caretIndex != selectIndex; }
        }

        public string selectedText
        {
            get
            {
                LowerIndicesToLength();
                if (caretIndex == selectIndex)
                    return "";
                return text.Substring(min, max - min);
            }
        }

        public bool CanPaste()
        {
            return !string.IsNullOrEmpty(GUIUtility.systemCopyBuffer);
        }

        public bool IsOverSelection(Vector2 point)
        {
            int i = IndexAt(point + scrollOffset);
            return min < i && i < max;
        }

        // [SECTION] Editing

        public bool DeleteSelection()
        {
            LowerIndicesToLength();
            if (caretIndex == selectIndex)
                return false;
            int from = min;
            text = text.Substring(0, from) + text.Substring(max);
            caretIndex = from;
            selectIndex = from;
            ResetCaretMemory();
            return true;
        }

        public void ReplaceSelection(string replacement)
        {
            replacement = replacement ?? "";
            DeleteSelection();
            ClampPositions();
            text = text.Insert(caretIndex, replacement);
            caretIndex += replacement.Length;
            selectIndex = caretIndex;
            ResetCaretMemory();
        }

        public void InsertChar(char c)
        {
            ReplaceSelection(c.ToString());
        }

        public bool DeleteForward()
        {
            if (hasSelection)
            {
                DeleteSelection();
                return true;
            }
            ClampPositions();
            if (caretIndex >= length)
                return false;
            text = text.Remove(caretIndex, 1);
            return true;
        }

        public bool DeleteBackward()
        {
            if (hasSelection)
            {
                DeleteSelection();
                return true;
            }
            ClampPositions();
            if (caretIndex <= 0)
                return false;
            text = text.Remove(caretIndex - 1, 1);
            caretIndex--;
            selectIndex = caretIndex;
            ResetCaretMemory();
            return true;
        }

        public bool DeleteWordBackward()
        {
            if (hasSelection)
            {
                DeleteSelection();
                return true;
            }
            ClampPositions();
            int start = WordStartBefore(caretIndex);
            if (start == caretIndex)
                return false;
            text = text.Remove(start, caretIndex - start);
            caretIndex = start;
            selectIndex = start;
            return true;
        }

        public bool DeleteWordForward()
        {
            if (hasSelection)
            {
                DeleteSelection();
                return true;
            }
            ClampPositions();
            if (caretIndex >= length)
                return false;
            int end = WordEndFrom(caretIndex);
            text = text.Remove(caretIndex, end - caretIndex);
            return true;
        }

        public void CopySelection()
        {
            if (!hasSelection || isPassword)
                return;
            GUIUtility.systemCopyBuffer = selectedText;
        }

        public bool CutSelection()
        {
            if (isPassword)
                return false;
            CopySelection();
            return DeleteSelection();
        }

        public bool PasteText()
        {
            string pasted = GUIUtility.systemCopyBuffer;
            if (string.IsNullOrEmpty(pasted))
                return false;
            ReplaceSelection(pasted);
            return true;
        }

        public void MoveSelectionToAltCaret()
        {
            if (altCaretIndex == -1)
                return;
            ClampPositions();
            int drop = altCaretIndex;
            string moved = selectedText;
            text = text.Insert(drop, moved);
            if (drop < caretIndex)
            {
                caretIndex += moved.Length;
                selectIndex += moved.Length;
            }
            DeleteSelection();
            caretIndex = drop;
            selectIndex = drop;
            ResetCaretMemory();
        }

        // [SECTION] Caret moves

        public void CaretLeft()
        {
            if (hasSelection)
                Collapse(min);
            else
                Collapse(Math.Max(caretIndex - 1, 0));
            ResetCaretMemory();
        }

        public void CaretRight()
        {
            if (hasSelection)
            {
                Collapse(max);
            }
            else
            {
                Collapse(caretIndex + 1);
                ClampPositions();
            }
            ResetCaretMemory();
        }

        public void CaretUp()
        {
            Collapse(max);
            RefreshCaretPixels();
            caretPixelPos.y -= 1;
            Collapse(IndexAt(caretPixelPos));
            if (caretIndex <= 0)
                ResetCaretMemory();
        }

        public void CaretDown()
        {
            Collapse(min);
            RefreshCaretPixels();
            caretPixelPos.y += style.lineHeight + kLineStepSlack;
            Collapse(IndexAt(caretPixelPos));
            if (caretIndex == length)
                ResetCaretMemory();
        }

        public void CaretToLineStart()
        {
            Collapse(LineStartOf(ClampIndex(min)));
        }

        public void CaretToLineEnd()
        {
            Collapse(LineEndOf(ClampIndex(max)));
        }

        public void CaretToTextStart()
        {
            Collapse(0);
        }

        public void CaretToTextEnd()
        {
            Collapse(length);
        }

        public void CaretToVisualLineStart()
        {
            Collapse(VisualLineStartOf(min));
        }

        public void CaretToVisualLineEnd()
        {
            Collapse(VisualLineEndOf(max));
        }

        public void CaretToPrevSeparator()
        {
            Collapse(PrevSeparatorFrom(ClampIndex(min)));
        }

        public void CaretToNextSeparator()
        {
            Collapse(NextSeparatorFrom(ClampIndex(max)));
            ResetCaretMemory();
        }

        public void CaretToNextParagraph()
        {
            caretIndex = ClampIndex(max);
            if (caretIndex < length)
                Collapse(NextLineFeedFrom(caretIndex + 1));
        }

        public void CaretToPrevParagraph()
        {
            Collapse(PrevParagraphStart(ClampIndex(min)));
        }

        public void CaretToWordEnd()
        {
            if (hasSelection)
            {
                CaretRight();
                return;
            }
            Collapse(WordEndFrom(ClampIndex(caretIndex)));
            ResetCaretMemory();
        }

        public void CaretToWordStart()
        {
            if (hasSelection)
            {
                CaretLeft();
                return;
            }
            Collapse(WordStartBefore(ClampIndex(caretIndex)));
            ResetCaretMemory();
        }

        // [SECTION] Selection changes

        public void ExtendLeft()
        {
            if (wordJustSelected && selectIndex < caretIndex)
                SwapEnds();
            wordJustSelected = false;
            caretIndex = Math.Max(caretIndex - 1, 0);
        }

        public void ExtendRight()
        {
            if (wordJustSelected && caretIndex < selectIndex)
                SwapEnds();
            wordJustSelected = false;
            caretIndex = Math.Min(caretIndex + 1, length);
        }

        public void ExtendUp()
        {
            RefreshCaretPixels();
            caretPixelPos.y -= 1;
            caretIndex = IndexAt(caretPixelPos);
        }

        public void ExtendDown()
        {
            RefreshCaretPixels();
            caretPixelPos.y += style.lineHeight + kLineStepSlack;
            caretIndex = IndexAt(caretPixelPos);
        }

        public void ExtendToTextStart()
        {
            caretIndex = 0;
        }

        public void ExtendToTextEnd()
        {
            caretIndex = length;
        }

        public void GrowToVisualLineStart()
        {
            if (caretIndex < selectIndex)
            {
                caretIndex = VisualLineStartOf(caretIndex);
            }
            else
            {
                int old = caretIndex;
                caretIndex = VisualLineStartOf(selectIndex);
                selectIndex = old;
            }
            ResetCaretMemory();
        }

        public void GrowToVisualLineEnd()
        {
            if (selectIndex < caretIndex)
            {
                caretIndex = VisualLineEndOf(caretIndex);
            }
            else
            {
                int old = caretIndex;
                caretIndex = VisualLineEndOf(selectIndex);
                selectIndex = old;
            }
            ResetCaretMemory();
        }

        public void ExtendToVisualLineStart()
        {
            caretIndex = VisualLineStartOf(caretIndex);
            ResetCaretMemory();
        }

        public void ExtendToVisualLineEnd()
        {
            caretIndex = VisualLineEndOf(caretIndex);
            ResetCaretMemory();
        }

        public void ExtendToPrevSeparator()
        {
            int old = ClampIndex(caretIndex);
            caretIndex = PrevSeparatorFrom(old);
            if (selectIndex < old && caretIndex < selectIndex)
                caretIndex = selectIndex;
            ResetCaretMemory();
        }

        public void ExtendToNextSeparator()
        {
            int old = ClampIndex(caretIndex);
            caretIndex = NextSeparatorFrom(old);
            if (old < selectIndex && caretIndex > selectIndex)
                caretIndex = selectIndex;
            ResetCaretMemory();
        }

        public void ExtendToWordStart()
        {
            caretIndex = WordStartBefore(ClampIndex(caretIndex));
            ResetCaretMemory();
        }

        public void ExtendToWordEnd()
        {
            caretIndex = WordEndFrom(ClampIndex(caretIndex));
            ResetCaretMemory();
        }

        public void ExtendToPrevParagraph()
        {
            int old = ClampIndex(caretIndex);
            if (old < 2)
            {
                caretIndex = 0;
                selectIndex = 0;
            }
            else
            {
                caretIndex = PrevParagraphStart(old);
                if (selectIndex < old && caretIndex < selectIndex)
                    caretIndex = selectIndex;
            }
            ResetCaretMemory();
        }

        public void ExtendToNextParagraph()
        {
            int old = ClampIndex(caretIndex);
            if (old < length)
            {
                caretIndex = NextLineFeedFrom(old + 1);
                if (old < selectIndex && caretIndex > selectIndex)
                    caretIndex = selectIndex;
            }
            ResetCaretMemory();
        }

        public void SelectEverything()
        {
            caretIndex = 0;
            selectIndex = length;
            ResetCaretMemory();
        }

        public void ClearSelection()
        {
            selectIndex = caretIndex;
            ResetCaretMemory();
        }

        // [SECTION] Mouse helpers

        public void MoveCaretToPoint(Vector2 point)
        {
            selectIndex = IndexAt(point + scrollOffset);
            Event e = Event.current;
            if (e == null || (e.modifiers & ModifierKeys.Shift) == 0)
                caretIndex = selectIndex;
            ClampPositions();
        }

        public void MoveAltCaretToPoint(Vector2 point)
        {
            altCaretIndex = IndexAt(point + scrollOffset);
            ClampPositions();
        }

        public void ExtendToPoint(Vector2 point)
        {
            ExtendToIndex(IndexAt(point + scrollOffset));
        }

        // The drag's step once the point is an index: the caret goes there, or by snapping to the word or line
        // at it with the unit under the origin kept selected.
        internal void ExtendToIndex(int i)
        {
            i = ClampIndex(i);
            int origin = ClampIndex(snapOrigin);
            if (!snapping)
            {
                caretIndex = i;
                return;
            }
            if (!snapByLines)
            {
                if (i < origin)
                {
                    caretIndex = ClassRunEnd(i, -1);
                    selectIndex = ClassRunEnd(origin, +1);
                }
                else
                {
                    if (i >= length)
                        i = length - 1;
                    caretIndex = ClassRunEnd(i, +1);
                    selectIndex = ClassRunEnd(origin - 1, -1);
                }
                // An empty text or an origin at the start leaves an end at -1.
                ClampPositions();
                return;
            }
            if (i < origin)
            {
                // Upward: the whole paragraph of the origin stays selected, so the anchor is its end.
                caretIndex = PrevParagraphStart(i);
                selectIndex = ParagraphEndOf(origin);
            }
            else
            {
                caretIndex = i < length ? NextLineFeedFrom(i + 1) : length;
                selectIndex = PrevParagraphStart(origin);
            }
        }

        public void SetSnapping(bool value)
        {
            snapping = value;
            snapOrigin = caretIndex;
        }

        public void SetSnapByLines(bool value)
        {
            snapByLines = value;
        }

        public void SelectWordAtCaret()
        {
            ResetCaretMemory();
            selectIndex = caretIndex;
            int n = length;
            if (n == 0)
                return;
            caretIndex = Mathf.Clamp(caretIndex, 0, n - 1);
            selectIndex = caretIndex;
            int at = caretIndex;
            caretIndex = ClassRunEnd(at, +1);
            selectIndex = ClassRunEnd(at, -1);
            wordJustSelected = true;
        }

        public void SelectParagraphAtCaret()
        {
            ResetCaretMemory();
            ClampPositions();
            if (caretIndex < length)
            {
                int feed = text.IndexOf('\n', caretIndex);
                caretIndex = feed < 0 ? length : feed + 1;
            }
            if (selectIndex != 0)
            {
                int feed = text.LastIndexOf('\n', selectIndex - 1);
                selectIndex = feed < 0 ? 0 : feed + 1;
            }
        }

        // [SECTION] Text measuring helpers

        public static bool IsWordChar(char c)
        {
            return char.IsLetter(c) || char.IsDigit(c) || c == '\'';
        }

        private static CharClass ClassifyChar(char c)
        {
            if (char.IsWhiteSpace(c))
                return CharClass.WhiteSpace;
            if (IsWordChar(c))
                return CharClass.Word;
            return CharClass.Other;
        }

        public int NextSeparatorFrom(int p)
        {
            string t = text;
            p = Mathf.Clamp(p, 0, t.Length);
            while (p < t.Length && !IsWordChar(t[p]))
                p++;
            while (p < t.Length && IsWordChar(t[p]))
                p++;
            return p;
        }

        public int PrevSeparatorFrom(int p)
        {
            string t = text;
            p = Mathf.Clamp(p, 0, t.Length);
            if (p == 0)
                return 0;
            p--;
            while (p > 0 && !IsWordChar(t[p]))
                p--;
            while (p >= 0 && IsWordChar(t[p]))
                p--;
            return p + 1;
        }

        public int WordEndFrom(int p)
        {
            string t = text;
            int n = t.Length;
            p = Mathf.Clamp(p, 0, n);
            if (p == n)
                return n;
            char c = t[p];
            CharClass kind = ClassifyChar(c);
            if (kind != CharClass.WhiteSpace)
            {
                while (p < n && ClassifyChar(t[p]) == kind)
                    p++;
            }
            else if (c == '\t' || c == '\n')
            {
                return p + 1;
            }
            if (p == n || t[p] != ' ')
                return p;
            while (p < n && char.IsWhiteSpace(t[p]))
                p++;
            return p;
        }

        public int WordStartBefore(int p)
        {
            string t = text;
            p = Mathf.Clamp(p, 0, t.Length);
            if (p == 0)
                return 0;
            p--;
            while (p > 0 && t[p] == ' ')
                p--;
            CharClass kind = ClassifyChar(t[p]);
            if (kind != CharClass.WhiteSpace)
            {
                while (p > 0 && ClassifyChar(t[p - 1]) == kind)
                    p--;
            }
            return p;
        }

        public int ClassRunEnd(int p, int direction)
        {
            string t = text;
            int n = t.Length;
            if (p < 0 || p >= n)
                return p;
            CharClass kind = ClassifyChar(t[p]);
            int step = direction < 0 ? -1 : 1;
            for (;;)
            {
                p += step;
                if (p < 0)
                    return 0;
                if (p >= n)
                    return n;
                if (ClassifyChar(t[p]) != kind)
                    return step > 0 ? p : p + 1;
            }
        }

        public int VisualLineStartOf(int p)
        {
            Vector2 pixel = style.GetCursorPixelPosition(position, content, ClampIndex(p));
            pixel.x = 0;
            return ClampIndex(IndexAt(pixel));
        }

        public int VisualLineEndOf(int p)
        {
            Vector2 pixel = style.GetCursorPixelPosition(position, content, ClampIndex(p));
            pixel.x += kPastLineEnd;
            return ClampIndex(IndexAt(pixel));
        }

        // [SECTION] Keys

        public bool HandleKey(Event e)
        {
            InitKeyTable();
            ModifierKeys held = e.modifiers;
            e.modifiers &= ~ModifierKeys.CapsLock;
            GUITextEditAction action;
            bool found = s_KeyTable.TryGetValue(e, out action);
            if (found)
                PerformAction(action);
            e.modifiers = held;
            return found;
        }

        public bool PerformAction(GUITextEditAction action)
        {
            switch (action)
            {
                case GUITextEditAction.CaretLeft: CaretLeft(); break;
                case GUITextEditAction.CaretRight: CaretRight(); break;
                case GUITextEditAction.CaretUp: CaretUp(); break;
                case GUITextEditAction.CaretDown: CaretDown(); break;
                case GUITextEditAction.CaretToLineStart: CaretToLineStart(); break;
                case GUITextEditAction.CaretToLineEnd: CaretToLineEnd(); break;
                case GUITextEditAction.CaretToTextStart: CaretToTextStart(); break;
                case GUITextEditAction.CaretToTextEnd: CaretToTextEnd(); break;
                case GUITextEditAction.CaretToVisualLineStart: CaretToVisualLineStart(); break;
                case GUITextEditAction.CaretToVisualLineEnd: CaretToVisualLineEnd(); break;
                case GUITextEditAction.CaretToPrevSeparator: CaretToPrevSeparator(); break;
                case GUITextEditAction.CaretToNextSeparator: CaretToNextSeparator(); break;
                case GUITextEditAction.CaretToNextParagraph: CaretToNextParagraph(); break;
                case GUITextEditAction.CaretToPrevParagraph: CaretToPrevParagraph(); break;
                case GUITextEditAction.CaretToWordEnd: CaretToWordEnd(); break;
                case GUITextEditAction.CaretToWordStart: CaretToWordStart(); break;
                case GUITextEditAction.ExtendLeft: ExtendLeft(); break;
                case GUITextEditAction.ExtendRight: ExtendRight(); break;
                case GUITextEditAction.ExtendUp: ExtendUp(); break;
                case GUITextEditAction.ExtendDown: ExtendDown(); break;
                case GUITextEditAction.ExtendToTextStart: ExtendToTextStart(); break;
                case GUITextEditAction.ExtendToTextEnd: ExtendToTextEnd(); break;
                case GUITextEditAction.GrowToVisualLineStart: GrowToVisualLineStart(); break;
                case GUITextEditAction.GrowToVisualLineEnd: GrowToVisualLineEnd(); break;
                case GUITextEditAction.ExtendToVisualLineStart: ExtendToVisualLineStart(); break;
                case GUITextEditAction.ExtendToVisualLineEnd: ExtendToVisualLineEnd(); break;
                case GUITextEditAction.ExtendToPrevSeparator: ExtendToPrevSeparator(); break;
                case GUITextEditAction.ExtendToNextSeparator: ExtendToNextSeparator(); break;
                case GUITextEditAction.ExtendToWordStart: ExtendToWordStart(); break;
                case GUITextEditAction.ExtendToWordEnd: ExtendToWordEnd(); break;
                case GUITextEditAction.ExtendToPrevParagraph: ExtendToPrevParagraph(); break;
                case GUITextEditAction.ExtendToNextParagraph: ExtendToNextParagraph(); break;
                case GUITextEditAction.DeleteForward: return DeleteForward();
                case GUITextEditAction.DeleteBackward: return DeleteBackward();
                case GUITextEditAction.DeleteWordBackward: return DeleteWordBackward();
                case GUITextEditAction.DeleteWordForward: return DeleteWordForward();
                case GUITextEditAction.CutSelection: return CutSelection();
                case GUITextEditAction.CopySelection: CopySelection(); break;
                case GUITextEditAction.PasteText: return PasteText();
                case GUITextEditAction.SelectEverything: SelectEverything(); break;
                case GUITextEditAction.ClearSelection: ClearSelection(); break;
                default:
                    Debug.LogError("GUITextEditState: no text edit action has the value " +
                                   ((int)action).ToString(CultureInfo.InvariantCulture));
                    return false;
            }
            return false;
        }

        // The binding for a key string; a later binding of an equal event replaces the earlier one.
        public static void MapKey(string key, GUITextEditAction action)
        {
            if (s_KeyTable == null)
                s_KeyTable = new Dictionary<Event, GUITextEditAction>();
            s_KeyTable[Event.FromKeyString(key)] = action;
        }

        public static void InitKeyTable()
        {
            if (s_KeyTable != null)
                return;
            BuildKeyTable((int)Application.platform);
        }

        private static Dictionary<Event, GUITextEditAction> s_KeyTable;

        internal static Dictionary<Event, GUITextEditAction> keyTable
        {
            get { return s_KeyTable; }
        }

        // Replaces the table with the common bindings and the platform's set: desktops (2, 5 and 7) edit with
        // the desktop keys, every other platform with the device keys.
        internal static void BuildKeyTable(int platform)
        {
            s_KeyTable = new Dictionary<Event, GUITextEditAction>();
            foreach (KeyValuePair<string, GUITextEditAction> row in GUITextEditKeys.Rows(platform))
                MapKey(row.Key, row.Value);
        }

        // [SECTION] Drawing

        public void DrawEditor(string shownText)
        {
            string kept = content.text;
            string composition = GUIUtility.compositionString;
            bool composing = !string.IsNullOrEmpty(composition);
            shownText = shownText ?? "";
            ClampPositions();
            if (composing)
            {
                int cut = Math.Min(caretIndex, shownText.Length);
                int rest = Math.Min(selectIndex, shownText.Length);
                content.text = shownText.Substring(0, cut) + composition + shownText.Substring(rest);
            }
            else
            {
                content.text = shownText;
            }

            Rect local = new Rect(0, 0, position.width, position.height);
            caretPixelPos = style.GetCursorPixelPosition(local, content, caretIndex);
            float line = style.lineHeight;
            GUIUtility.textFieldCursorPos = caretPixelPos + new Vector2(position.x, position.y + line);

            RectInsets pad = style.padding;
            Rect visible = pad.Shrink(position);
            Vector2 size = style.CalcSize(content);
            scrollOffset = ScrollToShow(scrollOffset, caretPixelPos, size, visible, pad.left, pad.top, pad.bottom, line);

            style.contentOffset = -scrollOffset;
            style.Internal_clipOffset = scrollOffset;
            try
            {
                if (composing)
                    style.DrawWithTextSelection(position, content, controlID, caretIndex,
                                                caretIndex + composition.Length, true);
                else
                    style.DrawWithTextSelection(position, content, controlID, caretIndex, selectIndex, false);
                if (altCaretIndex != -1)
                    style.DrawCursor(position, content, controlID, altCaretIndex);
            }
            finally
            {
                style.contentOffset = Vector2.zero;
                style.Internal_clipOffset = Vector2.zero;
                content.text = kept;
            }
        }

        // The scroll offset that keeps the caret inside the visible area: the text scrolls only when it is larger
        // than the area, and a text area whose text shrank scrolls back, never above its start.
        internal static Vector2 ScrollToShow(Vector2 offset, Vector2 caret, Vector2 size, Rect visible, int padLeft,
                                             int padTop, int padBottom, float lineHeight)
        {
            if (size.x < visible.width)
            {
                offset.x = 0;
            }
            else
            {
                if (offset.x + visible.width < caret.x + 1)
                    offset.x = caret.x - visible.width;
                if (caret.x < offset.x + padLeft)
                    offset.x = caret.x - padLeft;
            }
            if (size.y < visible.height)
            {
                offset.y = 0;
            }
            else
            {
                if (offset.y + visible.height + padTop < caret.y + lineHeight)
                    offset.y = caret.y - visible.height - padTop + lineHeight;
                if (caret.y < offset.y + padTop)
                    offset.y = caret.y - padTop;
            }
            if (offset.y > 0 && size.y - offset.y < visible.height)
                offset.y = size.y - visible.height - padTop - padBottom;
            if (offset.y < 0)
                offset.y = 0;
            return offset;
        }

        // [SECTION] Helpers

        private int IndexAt(Vector2 pixel)
        {
            return style.GetCursorStringIndex(position, content, pixel);
        }

        private int ClampIndex(int p)
        {
            return Mathf.Clamp(p, 0, length);
        }

        private void Collapse(int p)
        {
            caretIndex = p;
            selectIndex = p;
        }

        private void SwapEnds()
        {
            int kept = caretIndex;
            caretIndex = selectIndex;
            selectIndex = kept;
        }

        private void LowerIndicesToLength()
        {
            int n = length;
            if (caretIndex > n)
                caretIndex = n;
            if (selectIndex > n)
                selectIndex = n;
        }

        private int LineStartOf(int p)
        {
            string t = text;
            while (p > 0 && t[p - 1] != '\n')
                p--;
            return p;
        }

        private int LineEndOf(int p)
        {
            int feed = text.IndexOf('\n', p);
            return feed < 0 ? length : feed;
        }

        // The next line feed at or after p, or the length.
        private int NextLineFeedFrom(int p)
        {
            if (p >= length)
                return length;
            int feed = text.IndexOf('\n', p);
            return feed < 0 ? length : feed;
        }

        // The start of the paragraph before the one holding p: one past the last line feed at or before p - 2.
        private int PrevParagraphStart(int p)
        {
            if (p < 2)
                return 0;
            int feed = text.LastIndexOf('\n', Math.Min(p - 2, length - 1));
            return feed < 0 ? 0 : feed + 1;
        }

        // The end of the paragraph holding p: the next line feed at or after p, or the length.
        private int ParagraphEndOf(int p)
        {
            if (p >= length)
                return length;
            int feed = text.IndexOf('\n', p);
            return feed < 0 ? length : feed;
        }
    }
}
