using FenraEngine;

namespace FenraEngineTests
{
    // The GUI's internal calls as the managed GUI reaches them: the copy buffer, the text-field state, the GUI
    // manager's flags and the fixed answers.
    public static class GUIBindingTests
    {
        [Test]
        public static void TheCopyBufferStartsEmptyAndKeepsTheLastText()
        {
            Assert.AreEqual("", GUIUtility.systemCopyBuffer, "empty before any set");
            GUIUtility.systemCopyBuffer = "copied caf\u00e9";
            Assert.AreEqual("copied caf\u00e9", GUIUtility.systemCopyBuffer, "the last text set");
            GUIUtility.systemCopyBuffer = null;
            Assert.AreEqual("", GUIUtility.systemCopyBuffer, "null empties it");
        }

        [Test]
        public static void TheFixedAnswers()
        {
            Assert.AreEqual(2.0f, GUIPass.Call(typeof(GUISettings), "Internal_GetCursorFlashSpeed"), "cursor blinks");
            Assert.AreEqual(true, typeof(GUI).GetProperty("usePageScrollbars", System.Reflection.BindingFlags.Static |
                                                          System.Reflection.BindingFlags.NonPublic).GetValue(null, null),
                            "a press on a track pages");
            GUIPass.Call(typeof(GUI), "InternalRepaintEditorWindow");
            GUIPass.Call(typeof(GUIUtility), "Internal_ExitGUI");
            GUIPass.Call(typeof(GUI), "InitializeGUIClipTexture");
        }

        [Test]
        public static void TheGUIManagersFlags()
        {
            GUIPass.Call(typeof(GUIUtility), "SetHasKeyboardControl", false);
            Assert.IsTrue(NativeHooks.GUIHasKeyboardControl(), "any argument sets the flag");

            bool used = (bool)GUIPass.Call(typeof(GUIUtility), "GetMouseUsed");
            GUIUtility.mouseUsed = !used;
            Assert.AreEqual(used, GUIUtility.mouseUsed, "outside a repaint dispatch the write is dropped");

            GUIPass.Call(typeof(GUIUtility), "SetKeyboardDirection", -1);
            Assert.AreEqual(-1, GUIPass.Call(typeof(GUIUtility), "GetKeyboardDirection"), "the direction");
            GUIPass.Call(typeof(GUIUtility), "SetKeyboardDirection", 0);

            int depth = GUI.depth;
            GUI.depth = depth + 3;
            Assert.AreEqual(depth + 3, GUI.depth, "the depth");
            GUI.depth = depth;
        }

        [Test]
        public static void TheTextFieldStateOfTheInputManager()
        {
            bool input = GUIUtility.textFieldInput;
            GUIUtility.textFieldInput = !input;
            Assert.AreEqual(!input, GUIUtility.textFieldInput, "the text-field input flag");
            GUIUtility.textFieldInput = input;
            GUIUtility.textFieldCursorPos = new Vector2(12, 34);
            Assert.AreEqual(new Vector2(12, 34), GUIUtility.textFieldCursorPos, "the text cursor");
            Assert.AreEqual("", GUIUtility.compositionString, "nothing under composition");
        }
    }
}
