using System;
using FenraEngine;

namespace FenraEngineTests
{
    // The text field, text area and password field cores over runs of passes: length limits, the on-screen
    // keyboard a press opens, its text on repaint, done, and the drawing of the editing state.
    public static class GUITextFieldTests
    {
        private static readonly Rect kFieldRect = new Rect(10, 10, 100, 20);
        private static readonly Rect kOtherFieldRect = new Rect(10, 40, 100, 20);

        private static T TextPass<T>(IDList list, EventType type, float x, float y, Func<T> control)
        {
            return GUIControlsScriptTests.InPass(list, type, x, y, control);
        }

        private static void WithTextList(string name, Action<IDList> test)
        {
            GUIControlsScriptTests.WithList(name, list =>
            {
                try
                {
                    test(list);
                }
                finally
                {
                    GUIPass.SetKeyboardControlQuietly(0);
                }
            });
        }

        // A field of the last text selection draw's record.
        private static object LastTextSelection(string field)
        {
            object record = GUIPass.Field(typeof(GUIStyle), "s_LastTextSelection");
            return record.GetType().GetField(field).GetValue(record);
        }

        private static GUITextEditState StateOf(int id)
        {
            return (GUITextEditState)GUIUtility.FindControlState(typeof(GUITextEditState), id);
        }

        [Test]
        public static void AMaximumLengthCutsTheTextAndEveryFormKeepsItsLineKind()
        {
            WithTextList("lengths", list => TextPass(list, EventType.Layout, 0, 0, () =>
            {
                GUIStyle style = new GUIStyle();
                Assert.AreEqual("abc", GUI.TextField(kFieldRect, "abcdef", 3), "cut to three");
                Assert.AreEqual("abcdef", GUI.TextField(kFieldRect, "abcdef"), "no limit");
                Assert.AreEqual("ab", GUI.TextArea(kFieldRect, "abcdef", 2, style), "an area too");
                Assert.AreEqual("abcdef", GUI.PasswordField(kFieldRect, "abcdef", '*', 3),
                                "a password comes back as given until its keyboard is done");
                Assert.AreEqual("", GUI.TextField(kFieldRect, null), "null is empty");
                return 0;
            }));

            // What each form hands the keyboard: text fields single-line, text areas multi-line.
            Func<int, string>[] forms = {
                i => GUI.TextField(kFieldRect, "t"), i => GUI.TextField(kFieldRect, "t", 5),
                i => GUI.TextField(kFieldRect, "t", GUI.skin.textField),
                i => GUI.TextField(kFieldRect, "t", 5, GUI.skin.textField), i => GUI.TextArea(kFieldRect, "t"),
                i => GUI.TextArea(kFieldRect, "t", 5), i => GUI.TextArea(kFieldRect, "t", GUI.skin.textArea),
                i => GUI.TextArea(kFieldRect, "t", 5, GUI.skin.textArea),
                i => GUI.TextArea(kFieldRect, new GUIItemContent("t"), 5, GUI.skin.textArea),
            };
            for (int form = 0; form < forms.Length; form++)
            {
                bool area = form >= 4;
                WithTextList("form" + form, list =>
                {
                    int id = 0;
                    TextPass(list, EventType.MouseDown, 20, 20, () =>
                    {
                        forms[form](0);
                        id = GUIUtility.keyboardControl;
                        return 0;
                    });
                    GUITextEditState state = StateOf(id);
                    Assert.IsTrue(state != null, form + ": the press took keyboard control");
                    Assert.AreEqual(area, state.multiline, form + ": the state's line kind");
                    Assert.AreEqual(area ? 1 : 0, NativeHooks.KeyboardFlagsOf(state.keyboard),
                                    form + ": the keyboard's line kind, not secure");
                    Assert.AreEqual(area ? 0 : 1, state.selectIndex, form + ": focus selects a field's text only");
                });
            }
        }

        [Test]
        public static void APressOpensTheKeyboardWhoseTextShowsOnRepaintUntilDone()
        {
            WithTextList("keyboard", list =>
            {
                string text = "start";
                bool changed = false;
                Func<string> field = () =>
                {
                    text = GUI.TextField(kFieldRect, text, 8);
                    changed = GUI.changed;
                    return text;
                };
                Func<string> other = () =>
                {
                    field();
                    return GUI.TextField(kOtherFieldRect, "other");
                };
                TextPass(list, EventType.MouseDown, 500, 500, field);
                Assert.AreEqual(0, GUIUtility.keyboardControl, "a press outside takes nothing");

                TextPass(list, EventType.MouseDown, 20, 20, field);
                int id = GUIUtility.keyboardControl;
                GUITextEditState state = StateOf(id);
                Assert.IsTrue(state != null && state.keyboard != null, "the press opened a keyboard");
                Assert.AreEqual(id, GUIUtility.mouseControl, "and took the mouse");
                Assert.AreEqual("start", state.keyboard.text, "with the field's text");
                Assert.AreEqual(0, NativeHooks.KeyboardFlagsOf(state.keyboard), "single-line, not secure");

                NativeHooks.KeyboardType(" and more");
                TextPass(list, EventType.Layout, 0, 0, field);
                Assert.AreEqual("start", text, "the keyboard's text waits for the repaint");
                TextPass(list, EventType.Repaint, 0, 0, field);
                Assert.AreEqual("start an", text, "shown on repaint, cut to the field's length");
                Assert.IsFalse(changed, "not done yet");
                NativeHooks.KeyboardReturn();
                TextPass(list, EventType.Repaint, 0, 0, field);
                Assert.IsTrue(changed, "done sets changed");
                Assert.IsTrue(state.keyboard == null, "and drops the keyboard");

                TextPass(list, EventType.MouseDown, 20, 20, field);
                Assert.IsTrue(state.keyboard != null, "pressed again");
                TextPass(list, EventType.MouseDown, 20, 50, other);
                Assert.IsTrue(state.keyboard == null, "another field's press takes the keyboard from it");
                GUITextEditState second = StateOf(GUIUtility.keyboardControl);
                Assert.IsTrue(second != null && second != state && second.keyboard != null, "the other field has it");
                Assert.AreEqual("other", second.keyboard.text, "with its own text");
            });
        }

        [Test]
        public static void APasswordFieldDrawsOneMaskPerCharacterAndReturnsThePasswordUntilDone()
        {
            WithTextList("password", list =>
            {
                string password = "abc";
                Assert.AreEqual("abc", TextPass(list, EventType.Layout, 0, 0, () =>
                                                    (string)GUIPass.Call(typeof(GUI), "MaskedPasswordText", "abc", '#')),
                                "other events see the password");
                Assert.AreEqual("###", TextPass(list, EventType.Repaint, 0, 0, () =>
                                                    (string)GUIPass.Call(typeof(GUI), "MaskedPasswordText", "abc", '#')),
                                "a repaint sees the mask");
                Assert.AreEqual("##", TextPass(list, EventType.MouseDown, 0, 0, () =>
                                                   (string)GUIPass.Call(typeof(GUI), "MaskedPasswordText", "ab", '#')),
                                "and so does a press");

                bool changed = true;
                Func<string> field = () =>
                {
                    GUI.changed = false;
                    string result = GUI.PasswordField(kFieldRect, password, '*');
                    changed = GUI.changed;
                    return result;
                };
                Assert.AreEqual("abc", TextPass(list, EventType.Repaint, 0, 0, field), "the password, not its mask");
                Assert.AreEqual("***", GUIPass.Field(typeof(GUI), "s_MaskedContent") is GUIItemContent
                                           ? ((GUIItemContent)GUIPass.Field(typeof(GUI), "s_MaskedContent")).text
                                           : null,
                                "drawn as one mask character per character");
                Assert.IsFalse(changed, "unchanged");

                TextPass(list, EventType.MouseDown, 20, 20, field);
                GUITextEditState state = StateOf(GUIUtility.keyboardControl);
                Assert.AreEqual(2, NativeHooks.KeyboardFlagsOf(state.keyboard), "a secure single-line keyboard");
                Assert.AreEqual("abc", state.keyboard.text, "opened on the password itself");
                Assert.IsTrue(state.isPassword, "the state refuses copy and cut");

                NativeHooks.KeyboardType("de");
                Assert.AreEqual("abc", TextPass(list, EventType.Repaint, 0, 0, field), "typing: still the password");
                Assert.AreEqual("*****", ((GUIItemContent)GUIPass.Field(typeof(GUI), "s_MaskedContent")).text,
                                "the typed text drawn as mask");
                NativeHooks.KeyboardReturn();
                Assert.AreEqual("abcde", TextPass(list, EventType.Repaint, 0, 0, field), "done: the keyboard's text");
                Assert.IsTrue(changed, "and changed");
            });
        }

        [Test]
        public static void TheEditorPlacesTheInputMethodAndLeavesTheStyleAndTextAsTheyWere()
        {
            WithTextList("editor", list => TextPass(list, EventType.Repaint, 0, 0, () =>
            {
                GUIStyle style = new GUIStyle();
                style.contentOffset = new Vector2(3, 4);
                GUITextEditState state = new GUITextEditState();
                state.style = style;
                state.position = new Rect(30, 40, 200, 20);
                state.content.text = "kept";
                state.caretIndex = 2;
                state.selectIndex = 2;
                Vector2 caret = style.GetCursorPixelPosition(new Rect(0, 0, 200, 20), new GUIItemContent("shown"), 2);

                state.DrawEditor("shown");
                Assert.AreEqual(caret + new Vector2(30, 40 + style.lineHeight), GUIUtility.textFieldCursorPos,
                                "the caret plus the field's origin and one line");
                Assert.AreEqual(Vector2.zero, style.contentOffset, "the content offset back to zero");
                Assert.AreEqual(Vector2.zero, style.clipOffset, "and the clip offset");
                Assert.AreEqual("kept", state.content.text, "the state's own text back");
                Assert.AreEqual(Vector2.zero, state.scrollOffset, "a short text does not scroll");

                Assert.AreEqual("shown", LastTextSelection("text"), "the shown text is drawn");
                Assert.AreEqual(2, LastTextSelection("selectionStart"), "from the caret");
                Assert.AreEqual(2, LastTextSelection("selectionEnd"), "to the select index");
                Assert.IsFalse((bool)GUIPass.Field(typeof(GUIStyle), "s_LastDrawnAsComposition"), "as a selection");

                NativeHooks.SetCompositionString("ka");
                try
                {
                    Assert.AreEqual("ka", GUIUtility.compositionString, "composing");
                    state.selectIndex = 3;
                    state.DrawEditor("shown");
                    Assert.AreEqual("shkawn", LastTextSelection("text"), "the composition in place of the selection");
                    Assert.AreEqual(2, LastTextSelection("selectionStart"), "underlined from the caret");
                    Assert.AreEqual(4, LastTextSelection("selectionEnd"), "over the composition's length");
                    Assert.IsTrue((bool)GUIPass.Field(typeof(GUIStyle), "s_LastDrawnAsComposition"),
                                  "drawn as a composition");
                    Assert.AreEqual("kept", state.content.text, "the composition is removed again");
                }
                finally
                {
                    NativeHooks.SetCompositionString("");
                }
                return 0;
            }));
        }
    }
}
