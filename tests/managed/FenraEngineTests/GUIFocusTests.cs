using System.Collections.Generic;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        // Three keyboard controls and a button; remembers their IDs and moves the focus on Tab when asked to.
        public class TabControls : MonoBehaviour
        {
            public static bool handleTab;
            public readonly List<int> focusable = new List<int>();

            void OnGUI()
            {
                focusable.Clear();
                for (int i = 0; i < 3; i++)
                {
                    focusable.Add(GUIUtility.NextControlID(1, FocusKind.Keyboard));
                    GUIUtility.NextControlID(2, FocusKind.PointerOnly);
                }
                if (handleTab)
                    GUIUtility.HandleTabKey();
            }
        }
    }

    // Keyboard focus: what the state objects hear, named controls, the state table, and Tab within one behaviour
    // and across behaviours.
    public static class GUIFocusTests
    {
        private class BaseState
        {
        }

        private class DerivedState : BaseState
        {
        }

        // Controls of IDs no pass hands out, for state objects of their own.
        private const int kFirstProbeID = 1 << 29;

        private static FocusProbe Probe(string name, int id)
        {
            FocusProbe probe = (FocusProbe)GUIUtility.GetControlState(typeof(FocusProbe), id);
            probe.name = name;
            return probe;
        }

        [Test]
        public static void SettingTheKeyboardControlTellsTheOldAndTheNewState()
        {
            using (TestScene scene = new TestScene())
            {
                GUIPass.SetKeyboardControlQuietly(0);
                Probe("A", kFirstProbeID);
                Probe("B", kFirstProbeID + 1);
                Journal.Entries.Clear();

                GUIUtility.keyboardControl = kFirstProbeID;
                Assert.AreEqual("A:gained", Journal.Text(), "the first control gains it");
                GUIUtility.keyboardControl = kFirstProbeID + 1;
                Assert.AreEqual("A:gained A:lost B:gained", Journal.Text(), "then the old loses it first");
                GUIUtility.keyboardControl = kFirstProbeID + 1;
                Assert.AreEqual("A:gained A:lost B:gained B:lost B:gained", Journal.Text(), "the same value tells both");
                Assert.AreEqual(kFirstProbeID + 1, GUIUtility.keyboardControl, "the value");
                Assert.AreEqual(GUIUtility.currentScriptInstanceID, NativeHooks.GUIKeyboardScriptInstanceID(),
                                "the engine learns which behaviour has it");

                Journal.Entries.Clear();
                GUIPass.SetKeyboardControlQuietly(kFirstProbeID);
                Assert.AreEqual(kFirstProbeID,
                                (int)GUIPass.Call(typeof(GUIUtility), "Internal_GetKeyboardControl"), "the engine's write");
                Assert.AreEqual("", Journal.Text(), "tells nobody");
                GUIPass.SetKeyboardControlQuietly(0);
            }
        }

        [Test]
        public static void NamedControlsTakeAndReportTheFocus()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("named"));
                List<int> ids = GUIPass.Run(list, EventType.Repaint, got => {
                    GUI.NameNextControl("name field");
                    got.Add(GUIUtility.NextControlID(FocusKind.Keyboard));
                    got.Add(GUIUtility.NextControlID(FocusKind.Keyboard));
                });
                GUIPass.SetKeyboardControlQuietly(ids[1]);
                Assert.AreEqual("", GUI.FocusedControlName(), "an unnamed control has the focus");
                GUI.FocusNamedControl("name field");
                Assert.AreEqual(ids[0], GUIUtility.keyboardControl, "focusing the name focuses its control");
                Assert.AreEqual("name field", GUI.FocusedControlName(), "which reports its name");
                Assert.AreEqual(-1, (int)GUIPass.Field(typeof(GUI), "s_FocusedWindow"), "outside any window");
                GUI.FocusNamedControl("no such field");
                Assert.AreEqual(ids[0], GUIUtility.keyboardControl, "an unknown name changes nothing");
                GUIPass.SetKeyboardControlQuietly(-ids[0]);
                Assert.AreEqual("", GUI.FocusedControlName(), "a negative control has no name");
                GUIPass.SetKeyboardControlQuietly(0);
            }
        }

        [Test]
        public static void GetControlStateReplacesADerivedObjectThatFindControlStateReturns()
        {
            const int id = kFirstProbeID + 10;
            DerivedState derived = (DerivedState)GUIUtility.GetControlState(typeof(DerivedState), id);
            Assert.IsTrue(object.ReferenceEquals(derived, GUIUtility.GetControlState(typeof(DerivedState), id)),
                          "the same object while the type matches exactly");
            Assert.IsTrue(object.ReferenceEquals(derived, GUIUtility.FindControlState(typeof(BaseState), id)),
                          "found as its base type");
            object replaced = GUIUtility.GetControlState(typeof(BaseState), id);
            Assert.IsTrue(replaced.GetType() == typeof(BaseState), "a new object of exactly the type asked for");
            Assert.AreEqual(null, GUIUtility.FindControlState(typeof(DerivedState), id), "the derived one is gone");
            Assert.AreEqual(null, GUIUtility.FindControlState(typeof(BaseState), id + 1), "nothing is made by a find");
        }

        private static void ResetTabSearch()
        {
            GUIPass.SetField(typeof(GUIUtility), "s_TabState", 0);
        }

        [Test]
        public static void TabAcrossBehavioursWrapsAndGoesBackWithoutTellingTheStates()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.TabControls.handleTab = false;
                Behaviours.TabControls first = scene.Add<Behaviours.TabControls>("first");
                Behaviours.TabControls second = scene.Add<Behaviours.TabControls>("second");
                NativeHooks.DispatchThroughGUIManager(7, 0, 0);
                List<int> all = new List<int>(first.focusable);
                all.AddRange(second.focusable);
                for (int i = 0; i < all.Count; i++)
                    Probe("control" + i, all[i]);
                Journal.Entries.Clear();

                const int kShift = 1;
                int[,] steps = {
                    // from, character, key code, modifiers, to (as indices into all; -1 for control 0)
                    { 5, 9, 9, 0, 0 },      // forward from the last wraps to the first
                    { 2, 9, 9, 0, 3 },      // into the next behaviour
                    { 0, 9, 9, kShift, 5 }, // backward from the first goes to the last
                    { 3, 25, 9, 0, 4 },     // a back tab character starts the search too
                    { 3, 0, 9, 0, 3 },      // key code 9 without the character starts none
                };
                for (int s = 0; s < steps.GetLength(0); s++)
                {
                    GUIPass.SetKeyboardControlQuietly(all[steps[s, 0]]);
                    NativeHooks.DispatchKeyThroughGUIManager(steps[s, 1], steps[s, 2], steps[s, 3]);
                    Assert.AreEqual(all[steps[s, 4]], GUIUtility.keyboardControl, "step " + s);
                }
                Assert.AreEqual("", Journal.Text(), "the engine's search tells no state object");

                // One behaviour alone.
                Object.DestroyImmediate(second);
                GUIPass.SetKeyboardControlQuietly(first.focusable[1]);
                NativeHooks.DispatchKeyThroughGUIManager(9, 9, kShift);
                Assert.AreEqual(first.focusable[0], GUIUtility.keyboardControl, "back to the one before");
                GUIPass.SetKeyboardControlQuietly(first.focusable[0]);
                NativeHooks.DispatchKeyThroughGUIManager(9, 9, kShift);
                Assert.AreEqual(first.focusable[2], GUIUtility.keyboardControl, "from the first back to the last");
                GUIPass.SetKeyboardControlQuietly(first.focusable[1]);
                NativeHooks.DispatchKeyThroughGUIManager(9, 9, 0);
                Assert.AreEqual(first.focusable[2], GUIUtility.keyboardControl, "forward to the next");
                GUIPass.SetKeyboardControlQuietly(0);
            }
        }

        [Test]
        public static void BackwardWithNothingAfterTheNextControlClearsTheFocus()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("two"));
                List<int> ids = GUIPass.Run(list, EventType.Repaint, got => {
                    got.Add(GUIUtility.NextControlID(1, FocusKind.Keyboard));
                    got.Add(GUIUtility.NextControlID(1, FocusKind.Keyboard));
                });
                GUIPass.SetKeyboardControlQuietly(ids[0]);
                GUIPass.Call(typeof(GUIUtility), "BeginTabControlSearch");
                GUIPass.Run(list, EventType.KeyDown, got => {
                    got.Add(GUIUtility.NextControlID(1, FocusKind.Keyboard));
                    got.Add(GUIUtility.NextControlID(1, FocusKind.Keyboard));
                });
                GUIPass.Call(typeof(GUIUtility), "EndTabControlSearch", -1);
                Assert.AreEqual(0, GUIUtility.keyboardControl, "no control follows the next one: no control");
            }
        }

        [Test]
        public static void EndingASearchThatNeverBeganLogsAndChangesNothing()
        {
            using (TestScene scene = new TestScene())
            {
                ResetTabSearch();
                GUIPass.SetKeyboardControlQuietly(1234);
                GUIPass.Call(typeof(GUIUtility), "EndTabControlSearch", 1);
                Assert.AreEqual(1234, GUIUtility.keyboardControl, "the focus stays");
                Assert.AreEqual(1, scene.Log.Count, "one line: " + scene.LogText());
                Assert.IsTrue(scene.Log[0].message.Contains("1"), "naming the direction");
                GUIPass.SetKeyboardControlQuietly(0);
            }
        }

        [Test]
        public static void HandleTabKeyMovesTheFocusWithinTheBehaviourAndTellsTheStates()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.TabControls.handleTab = true;
                try
                {
                    Behaviours.TabControls controls = scene.Add<Behaviours.TabControls>("own tab");
                    NativeHooks.DispatchThroughGUIManager(7, 0, 0);
                    List<int> ids = new List<int>(controls.focusable);
                    for (int i = 0; i < ids.Count; i++)
                        Probe("field" + i, ids[i]);
                    GUIPass.SetKeyboardControlQuietly(ids[2]);
                    Journal.Entries.Clear();

                    // Character 0: the engine starts no search, the behaviour's own Tab handling still runs.
                    NativeHooks.DispatchKeyThroughGUIManager(0, 9, 0);
                    Assert.AreEqual(ids[0], GUIUtility.keyboardControl, "forward from the last wraps to the first");
                    Assert.AreEqual("field2:lost field0:gained", Journal.Text(), "telling both states");
                    NativeHooks.DispatchKeyThroughGUIManager(0, 9, 1);
                    Assert.AreEqual(ids[2], GUIUtility.keyboardControl, "Shift goes back, wrapping to the last");
                    NativeHooks.DispatchKeyThroughGUIManager(0, 9, 1);
                    Assert.AreEqual(ids[1], GUIUtility.keyboardControl, "and on to the one before");
                }
                finally
                {
                    Behaviours.TabControls.handleTab = false;
                    GUIPass.SetKeyboardControlQuietly(0);
                }
            }
        }
    }
}
