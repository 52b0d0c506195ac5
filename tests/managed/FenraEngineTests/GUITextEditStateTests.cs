using System;
using System.Collections.Generic;
using System.Reflection;
using FenraEngine;

namespace FenraEngineTests
{
    // The text editing state over small texts: focus and undo, editing, the word searches, every action's moves,
    // snapping drags, the copy buffer and the key table.
    public static class GUITextEditStateTests
    {
        private static GUITextEditState EditState(string text, int caret, int select)
        {
            GUITextEditState state = new GUITextEditState();
            state.content.text = text;
            state.caretIndex = caret;
            state.selectIndex = select;
            return state;
        }

        private static void ExpectState(GUITextEditState state, string text, int caret, int select, string what)
        {
            Assert.AreEqual(text, state.content.text, what + ": text");
            Assert.AreEqual(caret, state.caretIndex, what + ": caret");
            Assert.AreEqual(select, state.selectIndex, what + ": select index");
        }

        [Test]
        public static void FocusSelectsASingleLineFieldAndUndoReturnsToTheBackup()
        {
            GUITextEditState field = EditState("hello", 2, 2);
            field.FocusGained();
            ExpectState(field, "hello", 0, 5, "a field gaining focus");
            GUITextEditState area = EditState("hello", 2, 3);
            area.multiline = true;
            area.FocusGained();
            ExpectState(area, "hello", 0, 0, "an area gaining focus");

            area.scrollOffset = new Vector2(4, 9);
            area.FocusLost();
            Assert.AreEqual(Vector2.zero, area.scrollOffset, "losing focus scrolls back");

            GUITextEditState edited = EditState("hello", 1, 4);
            edited.SaveBackup();
            edited.ReplaceSelection("i");
            ExpectState(edited, "hio", 2, 2, "edited");
            edited.Undo();
            ExpectState(edited, "hello", 1, 4, "undone");

            GUITextEditState clamped = EditState("abc", 9, -2);
            clamped.altCaretIndex = 7;
            clamped.ClampPositions();
            ExpectState(clamped, "abc", 3, 0, "clamped");
            Assert.AreEqual(3, clamped.altCaretIndex, "the alternate caret lowered to the length");
            clamped.altCaretIndex = -1;
            clamped.ClampPositions();
            Assert.AreEqual(-1, clamped.altCaretIndex, "no alternate caret stays none");
        }

        [Test]
        public static void EditsDeleteTheSelectionFirstAndKeepTheIndicesAfterTheirChange()
        {
            GUITextEditState state = EditState("ab", 2, 2);
            Assert.IsTrue(state.DeleteBackward(), "backspace deletes");
            ExpectState(state, "a", 1, 1, "after backspace");
            Assert.IsFalse(state.DeleteForward(), "delete at the end");
            ExpectState(state, "a", 1, 1, "nothing deleted");
            GUITextEditState start = EditState("ab", 0, 0);
            Assert.IsFalse(start.DeleteBackward(), "backspace at the start");
            Assert.IsTrue(start.DeleteForward(), "delete at the start");
            ExpectState(start, "b", 0, 0, "after delete");

            Func<GUITextEditState, bool>[] deletes = {s => s.DeleteForward(), s => s.DeleteBackward(),
                                                      s => s.DeleteWordForward(), s => s.DeleteWordBackward(),
                                                      s => s.DeleteSelection()};
            foreach (Func<GUITextEditState, bool> delete in deletes)
            {
                GUITextEditState selected = EditState("one two", 5, 2);
                Assert.IsTrue(delete(selected), "a selection is deleted");
                ExpectState(selected, "onwo", 2, 2, "the selection alone");
            }

            GUITextEditState words = EditState("one two", 7, 7);
            Assert.IsTrue(words.DeleteWordBackward(), "a word backward");
            ExpectState(words, "one ", 4, 4, "the last word gone");
            words.caretIndex = words.selectIndex = 0;
            Assert.IsTrue(words.DeleteWordForward(), "a word forward");
            ExpectState(words, "", 0, 0, "the word and its blank gone");

            GUITextEditState replaced = EditState("hello", 4, 1);
            replaced.altCaretIndex = 2;
            replaced.ReplaceSelection("EY");
            ExpectState(replaced, "hEYo", 3, 3, "both indices after the insert");
            Assert.AreEqual(-1, replaced.altCaretIndex, "the caret memory reset");
            replaced.InsertChar('!');
            ExpectState(replaced, "hEY!o", 4, 4, "a character inserted");

            GUITextEditState moved = EditState("abcdef", 1, 3);
            moved.altCaretIndex = 5;
            moved.MoveSelectionToAltCaret();
            Assert.AreEqual("adebcf", moved.content.text, "moved forward");
            GUITextEditState back = EditState("abcdef", 4, 6);
            back.altCaretIndex = 1;
            back.MoveSelectionToAltCaret();
            ExpectState(back, "aefbcd", 1, 1, "moved backward, the caret at the drop");
            GUITextEditState none = EditState("abc", 0, 2);
            none.MoveSelectionToAltCaret();
            ExpectState(none, "abc", 0, 2, "no alternate caret moves nothing");

            GUITextEditState stale = EditState("abc", 8, 1);
            Assert.AreEqual("bc", stale.selectedText, "a stale caret is lowered to the length");
            Assert.AreEqual(3, stale.caretIndex, "and written");
        }

        private struct SearchCase
        {
            public string text;
            public string search;
            public int from;
            public int expected;

            public SearchCase(string text, string search, int from, int expected)
            {
                this.text = text;
                this.search = search;
                this.from = from;
                this.expected = expected;
            }
        }

        [Test]
        public static void WordAndSeparatorSearchesFollowTheCharacterClasses()
        {
            SearchCase[] cases = {
                new SearchCase("one two", "WordEndFrom", 0, 4),
                new SearchCase("one two", "WordStartBefore", 7, 4),
                new SearchCase("one two", "WordEndFrom", 3, 4),
                new SearchCase("one two", "WordEndFrom", 7, 7),
                new SearchCase("can't stop", "NextSeparatorFrom", 0, 5),
                new SearchCase("can't stop", "ClassRunEnd+", 0, 5),
                new SearchCase("can't stop", "ClassRunEnd-", 4, 0),
                new SearchCase("a\tb", "WordEndFrom", 1, 2),
                new SearchCase("a\nb", "WordEndFrom", 1, 2),
                new SearchCase("x\r\ny", "WordEndFrom", 1, 1),
                new SearchCase("a, b", "WordEndFrom", 1, 3),
                new SearchCase("ab  cd", "WordStartBefore", 4, 0),
                new SearchCase("ab..cd", "WordStartBefore", 4, 2),
                new SearchCase("one two", "PrevSeparatorFrom", 0, 0),
                new SearchCase("one two", "PrevSeparatorFrom", 7, 4),
                new SearchCase("one two", "PrevSeparatorFrom", 4, 0),
                new SearchCase("one, two", "NextSeparatorFrom", 3, 8),
                new SearchCase("abc", "ClassRunEnd+", -1, -1),
                new SearchCase("abc", "ClassRunEnd-", 3, 3),
                new SearchCase("a b", "ClassRunEnd-", 2, 2),
                new SearchCase("\u00e9t\u00e9 42", "NextSeparatorFrom", 0, 3),
                new SearchCase("x2\u00b2", "NextSeparatorFrom", 0, 2),
                new SearchCase("a\u0085b", "WordEndFrom", 1, 1),
                // Positions from scripts are clamped to the text before a character is read.
                new SearchCase("abc", "WordEndFrom", 99, 3),
                new SearchCase("abc", "WordStartBefore", -5, 0),
                new SearchCase("abc", "PrevSeparatorFrom", 42, 0),
                new SearchCase("one two", "NextSeparatorFrom", -3, 3),
            };
            foreach (SearchCase c in cases)
            {
                GUITextEditState state = EditState(c.text, 0, 0);
                int found;
                switch (c.search)
                {
                    case "WordEndFrom": found = state.WordEndFrom(c.from); break;
                    case "WordStartBefore": found = state.WordStartBefore(c.from); break;
                    case "NextSeparatorFrom": found = state.NextSeparatorFrom(c.from); break;
                    case "PrevSeparatorFrom": found = state.PrevSeparatorFrom(c.from); break;
                    case "ClassRunEnd+": found = state.ClassRunEnd(c.from, +1); break;
                    default: found = state.ClassRunEnd(c.from, -1); break;
                }
                Assert.AreEqual(c.expected, found, c.search + "(" + c.from + ") in \"" + c.text + "\"");
            }
            Assert.IsTrue(GUITextEditState.IsWordChar('\''), "the apostrophe is a word character");
            Assert.IsFalse(GUITextEditState.IsWordChar('_'), "the underscore is not");
        }

        private struct MoveCase
        {
            public string text;
            public int caret;
            public int select;
            public GUITextEditAction action;
            public int expectedCaret;
            public int expectedSelect;
            public bool resetsMemory;

            public MoveCase(string text, int caret, int select, GUITextEditAction action, int expectedCaret,
                            int expectedSelect, bool resetsMemory)
            {
                this.text = text;
                this.caret = caret;
                this.select = select;
                this.action = action;
                this.expectedCaret = expectedCaret;
                this.expectedSelect = expectedSelect;
                this.resetsMemory = resetsMemory;
            }
        }

        // The moves that need no measuring: lines by line feeds, words, separators, paragraphs and the text.
        [Test]
        public static void EachActionMovesTheCaretAndSelectionAsItsRowSays()
        {
            const string lines = "ab\ncd\nef";
            MoveCase[] cases = {
                new MoveCase("hello", 3, 1, GUITextEditAction.CaretLeft, 1, 1, true),
                new MoveCase("hello", 3, 3, GUITextEditAction.CaretLeft, 2, 2, true),
                new MoveCase("hello", 0, 0, GUITextEditAction.CaretLeft, 0, 0, true),
                new MoveCase("hello", 3, 1, GUITextEditAction.CaretRight, 3, 3, true),
                new MoveCase("hello", 5, 5, GUITextEditAction.CaretRight, 5, 5, true),
                new MoveCase(lines, 4, 4, GUITextEditAction.CaretToLineStart, 3, 3, false),
                new MoveCase(lines, 4, 1, GUITextEditAction.CaretToLineStart, 0, 0, false),
                new MoveCase(lines, 99, 99, GUITextEditAction.CaretToLineStart, 6, 6, false),
                new MoveCase(lines, -4, -4, GUITextEditAction.CaretToNextSeparator, 2, 2, true),
                new MoveCase(lines, 1, 4, GUITextEditAction.CaretToLineEnd, 5, 5, false),
                new MoveCase(lines, 7, 7, GUITextEditAction.CaretToLineEnd, 8, 8, false),
                new MoveCase(lines, 4, 2, GUITextEditAction.CaretToTextStart, 0, 0, false),
                new MoveCase(lines, 4, 2, GUITextEditAction.CaretToTextEnd, 8, 8, false),
                new MoveCase("one two", 5, 5, GUITextEditAction.CaretToPrevSeparator, 4, 4, false),
                new MoveCase("one two", 1, 1, GUITextEditAction.CaretToNextSeparator, 3, 3, true),
                new MoveCase(lines, 1, 1, GUITextEditAction.CaretToNextParagraph, 2, 2, false),
                new MoveCase(lines, 6, 6, GUITextEditAction.CaretToNextParagraph, 8, 8, false),
                new MoveCase(lines, 8, 2, GUITextEditAction.CaretToNextParagraph, 8, 2, false),
                new MoveCase(lines, 1, 1, GUITextEditAction.CaretToPrevParagraph, 0, 0, false),
                new MoveCase(lines, 6, 6, GUITextEditAction.CaretToPrevParagraph, 3, 3, false),
                new MoveCase("one two", 0, 0, GUITextEditAction.CaretToWordEnd, 4, 4, true),
                new MoveCase("one two", 2, 5, GUITextEditAction.CaretToWordEnd, 5, 5, true),
                new MoveCase("one two", 7, 7, GUITextEditAction.CaretToWordStart, 4, 4, true),
                new MoveCase("one two", 2, 5, GUITextEditAction.CaretToWordStart, 2, 2, true),
                new MoveCase("hello", 3, 1, GUITextEditAction.ExtendLeft, 2, 1, false),
                new MoveCase("hello", 0, 1, GUITextEditAction.ExtendLeft, 0, 1, false),
                new MoveCase("hello", 3, 1, GUITextEditAction.ExtendRight, 4, 1, false),
                new MoveCase("hello", 5, 1, GUITextEditAction.ExtendRight, 5, 1, false),
                new MoveCase("hello", 3, 1, GUITextEditAction.ExtendToTextStart, 0, 1, false),
                new MoveCase("hello", 3, 1, GUITextEditAction.ExtendToTextEnd, 5, 1, false),
                new MoveCase("one two", 7, 2, GUITextEditAction.ExtendToPrevSeparator, 4, 2, true),
                new MoveCase("one two", 3, 2, GUITextEditAction.ExtendToPrevSeparator, 2, 2, true),
                new MoveCase("one two", 0, 5, GUITextEditAction.ExtendToNextSeparator, 3, 5, true),
                new MoveCase("one two", 4, 5, GUITextEditAction.ExtendToNextSeparator, 5, 5, true),
                new MoveCase("one two", 7, 7, GUITextEditAction.ExtendToWordStart, 4, 7, true),
                new MoveCase("one two", 0, 0, GUITextEditAction.ExtendToWordEnd, 4, 0, true),
                new MoveCase("hello", 1, 5, GUITextEditAction.ExtendToPrevParagraph, 0, 0, true),
                new MoveCase(lines, 7, 7, GUITextEditAction.ExtendToPrevParagraph, 6, 7, true),
                new MoveCase(lines, 5, 4, GUITextEditAction.ExtendToPrevParagraph, 4, 4, true),
                new MoveCase(lines, 0, 0, GUITextEditAction.ExtendToNextParagraph, 2, 0, true),
                new MoveCase(lines, 0, 1, GUITextEditAction.ExtendToNextParagraph, 1, 1, true),
                new MoveCase(lines, 8, 3, GUITextEditAction.ExtendToNextParagraph, 8, 3, true),
                new MoveCase("hello", 3, 3, GUITextEditAction.SelectEverything, 0, 5, true),
                new MoveCase("hello", 3, 1, GUITextEditAction.ClearSelection, 3, 3, true),
            };
            foreach (MoveCase c in cases)
            {
                GUITextEditState state = EditState(c.text, c.caret, c.select);
                state.keepCaretPixels = true;
                state.altCaretIndex = 1;
                Assert.IsFalse(state.PerformAction(c.action), c.action + ": a move changes no text");
                string what = c.action + " from " + c.caret + ", " + c.select + " in \"" + c.text + "\"";
                ExpectState(state, c.text, c.expectedCaret, c.expectedSelect, what);
                Assert.AreEqual(c.resetsMemory ? -1 : 1, state.altCaretIndex, what + ": caret memory");
                Assert.AreEqual(!c.resetsMemory, state.keepCaretPixels, what + ": kept pixels");
            }
        }

        [Test]
        public static void VerticalMovesCollapseToOppositeEndsAndWordSelectionSwapsOnTheNextExtend()
        {
            // Without a font every point measures to the same index, so only the collapsing shows here; the
            // player's text field run measures with the game skin's font.
            GUITextEditState up = EditState("hello", 1, 4);
            up.CaretUp();
            Assert.AreEqual(up.caretIndex, up.selectIndex, "up ends without a selection");
            GUITextEditState down = EditState("hello", 1, 4);
            down.CaretDown();
            Assert.AreEqual(down.caretIndex, down.selectIndex, "down ends without a selection");

            GUITextEditState word = EditState("foo bar", 5, 5);
            word.SelectWordAtCaret();
            ExpectState(word, "foo bar", 7, 4, "the word under the caret");
            Assert.IsTrue(word.wordJustSelected, "remembered as a word selection");
            word.ExtendLeft();
            ExpectState(word, "foo bar", 3, 7, "the ends swapped, then one left");
            Assert.IsFalse(word.wordJustSelected, "only once");

            GUITextEditState atEnd = EditState("foo bar", 7, 7);
            atEnd.SelectWordAtCaret();
            ExpectState(atEnd, "foo bar", 7, 4, "at the end, the last word");
            GUITextEditState empty = EditState("", 3, 0);
            empty.SelectWordAtCaret();
            ExpectState(empty, "", 3, 3, "an empty text selects nothing");

            GUITextEditState paragraph = EditState("ab\ncd\nef", 4, 4);
            paragraph.SelectParagraphAtCaret();
            ExpectState(paragraph, "ab\ncd\nef", 6, 3, "the line with its line feed");
        }

        [Test]
        public static void UnassignedActionsLogTheirValueAndOnlyEditsReportAChange()
        {
            foreach (int value in new int[] {8, 9, 24, 25, 45})
            {
                using (TestScene scene = new TestScene())
                {
                    GUITextEditState state = EditState("abc", 1, 2);
                    Assert.IsFalse(state.PerformAction((GUITextEditAction)value), value + ": false");
                    Assert.AreEqual(1, scene.Log.Count, value + ": one log line: " + scene.LogText());
                    Assert.IsTrue(scene.LogText().Contains(value.ToString()), value + ": names the value");
                    ExpectState(state, "abc", 1, 2, value + ": nothing changed");
                }
            }

            string kept = GUIUtility.systemCopyBuffer;
            try
            {
                GUIUtility.systemCopyBuffer = "zz";
                HashSet<GUITextEditAction> edits = new HashSet<GUITextEditAction> {
                    GUITextEditAction.DeleteForward, GUITextEditAction.DeleteBackward,
                    GUITextEditAction.DeleteWordBackward, GUITextEditAction.DeleteWordForward,
                    GUITextEditAction.CutSelection, GUITextEditAction.PasteText};
                foreach (GUITextEditAction action in Enum.GetValues(typeof(GUITextEditAction)))
                {
                    if (action == GUITextEditAction.CaretUp || action == GUITextEditAction.CaretDown ||
                        action == GUITextEditAction.ExtendUp || action == GUITextEditAction.ExtendDown)
                        continue;
                    GUITextEditState state = EditState("one two", 2, 5);
                    Assert.AreEqual(edits.Contains(action), state.PerformAction(action), action + ": result");
                }
            }
            finally
            {
                GUIUtility.systemCopyBuffer = kept;
            }
        }

        [Test]
        public static void SnappingDragsSelectWholeWordsAndLinesInBothDirections()
        {
            const string text = "ab cd\nef gh\nij";
            GUITextEditState words = EditState(text, 4, 4);
            words.SetSnapping(true);
            Assert.AreEqual(4, words.snapOrigin, "the origin is the caret");
            // Without a font every point is index 0: a drag to the start.
            words.ExtendToPoint(Vector2.zero);
            ExpectState(words, text, 0, 5, "a word drag back: from the run at the point to the origin's word end");
            words.SetSnapping(false);
            words.ExtendToPoint(Vector2.zero);
            Assert.AreEqual(0, words.caretIndex, "no snapping: the caret goes to the point");

            for (int origin = 0; origin <= text.Length; origin++)
            {
                GUITextEditState lines = EditState(text, origin, origin);
                lines.SetSnapping(true);
                lines.SetSnapByLines(true);
                lines.ExtendToPoint(Vector2.zero);
                int feed = text.IndexOf('\n', origin);
                int end = feed < 0 ? text.Length : feed;
                if (origin > 0)
                    ExpectState(lines, text, 0, end, "a line drag up from " + origin + " keeps the origin's line");
                else
                    Assert.AreEqual(0, lines.selectIndex, "from the start: the first line's start");
                Assert.IsTrue(lines.selectIndex >= 0 && lines.selectIndex <= text.Length, origin + ": in the text");
            }

            // Downward, by words: from the run under the origin's start to the end of the run at the point.
            GUITextEditState wordsDown = EditState(text, 4, 4);
            wordsDown.SetSnapping(true);
            DragTo(wordsDown, 7);
            ExpectState(wordsDown, text, 8, 3, "a word drag forward selects from the origin's word start");
            DragTo(wordsDown, text.Length);
            ExpectState(wordsDown, text, text.Length, 3, "past the end: the last run");
            DragTo(wordsDown, 1);
            ExpectState(wordsDown, text, 0, 5, "and back before the origin");

            // Downward, by lines, from every origin: from the start of the line holding origin - 1 (the line before
            // when the origin starts one) to the end of the point's line.
            for (int origin = 0; origin <= text.Length; origin++)
            {
                int lineStart = origin < 2 ? 0 : text.LastIndexOf('\n', origin - 2) + 1;
                for (int point = origin; point <= text.Length; point++)
                {
                    GUITextEditState lines = EditState(text, origin, origin);
                    lines.SetSnapping(true);
                    lines.SetSnapByLines(true);
                    DragTo(lines, point);
                    int feed = point < text.Length ? text.IndexOf('\n', point + 1) : -1;
                    int end = feed < 0 ? text.Length : feed;
                    ExpectState(lines, text, end, lineStart, "a line drag down from " + origin + " to " + point);
                }
            }

            GUITextEditState emptyDrag = EditState("", 0, 0);
            emptyDrag.SetSnapping(true);
            emptyDrag.ExtendToPoint(Vector2.zero);
            ExpectState(emptyDrag, "", 0, 0, "an empty text keeps both ends inside it");
        }

        private static void DragTo(GUITextEditState state, int index)
        {
            typeof(GUITextEditState)
                .GetMethod("ExtendToIndex", BindingFlags.Instance | BindingFlags.NonPublic)
                .Invoke(state, new object[] {index});
        }

        [Test]
        public static void TheCopyBufferIsLeftAloneWithoutASelectionAndInPasswordFields()
        {
            string kept = GUIUtility.systemCopyBuffer;
            try
            {
                GUIUtility.systemCopyBuffer = "";
                GUITextEditState state = EditState("abc", 1, 1);
                Assert.IsFalse(state.CanPaste(), "an empty buffer");
                Assert.IsFalse(state.PasteText(), "pasting nothing");
                ExpectState(state, "abc", 1, 1, "unchanged");

                GUIUtility.systemCopyBuffer = "kept";
                state.CopySelection();
                Assert.AreEqual("kept", GUIUtility.systemCopyBuffer, "no selection copies nothing");
                state.selectIndex = 3;
                state.CopySelection();
                Assert.AreEqual("bc", GUIUtility.systemCopyBuffer, "a selection is copied");
                Assert.IsTrue(state.CutSelection(), "cut");
                ExpectState(state, "a", 1, 1, "cut out");
                Assert.IsTrue(state.PasteText(), "paste");
                ExpectState(state, "abc", 3, 3, "pasted back");

                GUITextEditState password = EditState("secret", 0, 6);
                password.isPassword = true;
                GUIUtility.systemCopyBuffer = "x";
                password.CopySelection();
                Assert.IsFalse(password.CutSelection(), "a password is not cut");
                Assert.AreEqual("x", GUIUtility.systemCopyBuffer, "nor copied");
                ExpectState(password, "secret", 0, 6, "and stays");
                Assert.IsTrue(password.PasteText(), "pasting works");
                ExpectState(password, "x", 1, 1, "over the selection");
            }
            finally
            {
                GUIUtility.systemCopyBuffer = kept;
            }
        }

        private static Dictionary<Event, GUITextEditAction> KeyTableFor(int platform)
        {
            GUIPass.Call(typeof(GUITextEditState), "BuildKeyTable", platform);
            return CurrentKeyTable();
        }

        private static GUITextEditAction Bound(Dictionary<Event, GUITextEditAction> table, string key)
        {
            GUITextEditAction action;
            Assert.IsTrue(table.TryGetValue(Event.FromKeyString(key), out action), key + " is bound");
            return action;
        }

        [Test]
        public static void ThePlatformNumberChoosesTheKeySetAndLaterBindingsReplaceEarlierOnes()
        {
            try
            {
                foreach (int desktop in new int[] {2, 5, 7})
                {
                    Dictionary<Event, GUITextEditAction> table = KeyTableFor(desktop);
                    Assert.AreEqual(GUITextEditAction.SelectEverything, Bound(table, "^a"), desktop + ": ^a");
                    Assert.AreEqual(GUITextEditAction.CaretToVisualLineStart, Bound(table, "home"), desktop + ": home");
                    Assert.AreEqual(GUITextEditAction.CaretToPrevSeparator, Bound(table, "^left"), desktop + ": ^left");
                    Assert.AreEqual(GUITextEditAction.CaretLeft, Bound(table, "left"), desktop + ": common");
                    Assert.AreEqual(11 + 25, table.Count, desktop + ": common and desktop rows, one per key");
                }
                foreach (int device in new int[] {0, 8, 6})
                {
                    Dictionary<Event, GUITextEditAction> table = KeyTableFor(device);
                    Assert.AreEqual(GUITextEditAction.CaretToLineStart, Bound(table, "^a"), device + ": ^a");
                    Assert.AreEqual(GUITextEditAction.CaretToVisualLineStart, Bound(table, "^left"), device + ": ^left");
                    Assert.AreEqual(GUITextEditAction.DeleteWordBackward, Bound(table, "&backspace"), device + ": &backspace");
                    Assert.IsFalse(table.ContainsKey(Event.FromKeyString("home")), device + ": no plain home");
                    Assert.AreEqual(11 + 36, table.Count, device + ": common and device rows");
                }

                GUITextEditState.MapKey("^a", GUITextEditAction.ClearSelection);
                Assert.AreEqual(GUITextEditAction.ClearSelection, Bound(CurrentKeyTable(), "^a"),
                                "a later equal event replaces the binding");
            }
            finally
            {
                KeyTableFor((int)Application.platform);
            }
        }

        private static Dictionary<Event, GUITextEditAction> CurrentKeyTable()
        {
            return (Dictionary<Event, GUITextEditAction>)typeof(GUITextEditState)
                .GetProperty("keyTable", BindingFlags.Static | BindingFlags.NonPublic)
                .GetValue(null, null);
        }

        [Test]
        public static void EveryKeyStringHasItsLengthAndOneStringServesBothSets()
        {
            Type keys = typeof(GUITextEditState).Assembly.GetType("FenraEngine.GUITextEditKeys");
            object[,] lengths = {
                {"ShiftLeft", 5}, {"ShiftRight", 6}, {"ShiftUp", 3}, {"ShiftDown", 5}, {"ShiftBackspace", 10},
                {"CommandLeft", 5}, {"CommandRight", 6}, {"AltLeft", 5}, {"AltRight", 6}, {"AltUp", 3},
                {"AltDown", 5}, {"ControlLeft", 5}, {"ControlRight", 6}, {"CommandUp", 3}, {"CommandDown", 5},
                {"ShiftHome", 5}, {"ShiftAltEnd", 6}, {"ShiftCommandLeft", 6}, {"ShiftCommandRight", 7},
                {"ShiftAltUp", 4}, {"ShiftAltDown", 6}, {"ShiftAltLeft", 6}, {"ShiftAltRight", 7},
                {"ShiftCommandUp", 4}, {"ShiftCommandDown", 6}, {"ShiftControlLeft", 6}, {"ShiftControlRight", 7},
                {"ShiftControlUp", 4}, {"ShiftControlDown", 6}, {"CommandA", 2}, {"CommandX", 2}, {"CommandC", 2},
                {"CommandV", 2}, {"ControlD", 2}, {"ControlH", 2}, {"ControlB", 2}, {"ControlF", 2},
                {"ControlA", 2}, {"ControlE", 2}, {"AltDelete", 7}, {"AltBackspace", 10}, {"ControlUp", 3},
                {"ControlDown", 5}, {"ControlDelete", 7}, {"ControlBackspace", 10}, {"ControlX", 2},
                {"ControlC", 2}, {"ControlV", 2}, {"ShiftDelete", 7}, {"ControlInsert", 7},
            };
            HashSet<string> seen = new HashSet<string>();
            using (TestScene scene = new TestScene())
            {
                for (int i = 0; i < lengths.GetLength(0); i++)
                {
                    string name = (string)lengths[i, 0];
                    string key = (string)keys.GetField(name, BindingFlags.Static | BindingFlags.NonPublic)
                                     .GetValue(null);
                    Assert.AreEqual((int)lengths[i, 1], key.Length, name + " \"" + key + "\"");
                    Assert.IsTrue(seen.Add(key), name + ": one string per label");
                    Assert.IsTrue(Event.FromKeyString(key).keyCode != KeyCode.None, name + " names a key");
                }
                Assert.AreEqual(0, scene.Log.Count, "every key string parses: " + scene.LogText());
            }
        }

        [Test]
        public static void CapsLockFindsTheSameBindingAndTheModifiersComeBack()
        {
            GUITextEditState.InitKeyTable();
            GUITextEditState state = EditState("hello", 3, 3);
            Event left = Event.FromKeyString("#left");
            left.modifiers |= ModifierKeys.CapsLock;
            ModifierKeys before = left.modifiers;
            Assert.IsTrue(state.HandleKey(left), "bound with caps lock held");
            Assert.AreEqual(before, left.modifiers, "the modifiers restored");
            ExpectState(state, "hello", 2, 3, "extended left");

            Event unbound = Event.FromKeyString("f5");
            unbound.modifiers |= ModifierKeys.CapsLock;
            before = unbound.modifiers;
            Assert.IsFalse(state.HandleKey(unbound), "an unbound key");
            Assert.AreEqual(before, unbound.modifiers, "its modifiers restored too");
            ExpectState(state, "hello", 2, 3, "nothing done");

            Assert.IsTrue(state.HandleKey(Event.FromKeyString("backspace")), "backspace");
            ExpectState(state, "helo", 2, 2, "the selection deleted");
        }

        [Test]
        public static void TheScrollKeepsTheCaretInsideAndNeverLeavesTheTextAbove()
        {
            Rect visible = new Rect(2, 2, 100, 20);
            Vector2 none = Vector2.zero;
            Assert.AreEqual(0f, GUITextEditStateScroll(new Vector2(30, 0), new Vector2(500, 0), new Vector2(90, 18),
                                                       visible).x,
                            "a text narrower than the view never scrolls");
            Assert.AreEqual(0f, GUITextEditStateScroll(none, new Vector2(99, 0), new Vector2(300, 18), visible).x,
                            "the caret still inside");
            Assert.AreEqual(50f, GUITextEditStateScroll(none, new Vector2(150, 0), new Vector2(300, 18), visible).x,
                            "past the right edge: caret x minus the visible width");
            Assert.AreEqual(38f, GUITextEditStateScroll(new Vector2(80, 0), new Vector2(40, 0), new Vector2(300, 18),
                                                        visible).x,
                            "left of the view: caret x minus the left padding");

            Rect area = new Rect(0, 0, 100, 40);
            Vector2 shrunk = GUITextEditStateScroll(new Vector2(0, 70), new Vector2(0, 50), new Vector2(90, 60), area);
            Assert.AreEqual(16f, shrunk.y, "a text that shrank pulls the view back to its end");
            Vector2 gone = GUITextEditStateScroll(new Vector2(0, 70), new Vector2(0, 30), new Vector2(90, 42), area);
            Assert.AreEqual(0f, gone.y, "never above the start");
            Vector2 below = GUITextEditStateScroll(none, new Vector2(0, 50), new Vector2(90, 100), area);
            Assert.AreEqual(20f, below.y, "a caret below the view: its line's bottom at the view's bottom");
        }

        // The scroll with padding 2 left, 2 top, 2 bottom and a 12-pixel line.
        private static Vector2 GUITextEditStateScroll(Vector2 offset, Vector2 caret, Vector2 size, Rect visible)
        {
            return (Vector2)GUIPass.Call(typeof(GUITextEditState), "ScrollToShow", offset, caret, size, visible, 2,
                                         2, 2, 12f);
        }
    }
}
