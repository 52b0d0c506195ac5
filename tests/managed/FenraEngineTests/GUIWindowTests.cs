using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using FenraEngine;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        // Declares the windows the test lists, keeps the rectangles they hand back, and journals each run of their
        // functions with the event it saw.
        public class GUIWindowsScript : MonoBehaviour
        {
            public static readonly List<int> Declared = new List<int>();
            public static readonly Dictionary<int, Rect> Rects = new Dictionary<int, Rect>();
            public static Action<int> Content;
            public static float Scale = 1;

            void OnGUI()
            {
                if (Event.current.type == EventType.MouseDown)
                    Journal.Add("script", "MouseDown");
                GUI.matrix = Matrix4x4.Scale(new Vector3(Scale, Scale, 1));
                foreach (int id in Declared)
                    Rects[id] = GUI.Window(id, Rects[id], DrawWindow, "window " + id);
            }

            private static void DrawWindow(int id)
            {
                Journal.Add("window " + id, Event.current.type.ToString());
                if (Content != null)
                    Content(id);
            }
        }
    }

    // In-game windows through the engine's GUI dispatch: the window handling before the behaviours and the window
    // pass after the last of them.
    public static class GUIWindowTests
    {
        private const BindingFlags kWindowMembers =
            BindingFlags.Instance | BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;

        private static IDictionary WindowTable()
        {
            Type registry = typeof(GUI).Assembly.GetType("FenraEngine.GUIWindowRegistry");
            object current = registry.GetField("s_Current", kWindowMembers).GetValue(null);
            return (IDictionary)registry.GetField("windows", kWindowMembers).GetValue(current);
        }

        private static int DepthOf(int id)
        {
            object record = WindowTable()[id];
            return (int)record.GetType().GetField("depth", kWindowMembers).GetValue(record);
        }

        private static void Dispatch(EventType type, float x, float y)
        {
            NativeHooks.DispatchThroughGUIManager((int)type, x, y);
        }

        private static void WithWindows(string name, Action<TestScene, IDList> test)
        {
            Behaviours.GUIWindowsScript.Declared.Clear();
            Behaviours.GUIWindowsScript.Rects.Clear();
            Behaviours.GUIWindowsScript.Content = null;
            Behaviours.GUIWindowsScript.Scale = 1;
            GUIPass.SetField(typeof(GUI), "s_FocusedWindow", -1);
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIWindowsScript>(name));
                try
                {
                    test(scene, list);
                }
                finally
                {
                    Behaviours.GUIWindowsScript.Declared.Clear();
                    Behaviours.GUIWindowsScript.Content = null;
                    Dispatch(EventType.Repaint, -1, -1);
                    GUIUtility.mouseControl = 0;
                }
            }
        }

        private static void Declare(int id, Rect rect)
        {
            Behaviours.GUIWindowsScript.Declared.Add(id);
            Behaviours.GUIWindowsScript.Rects[id] = rect;
        }

        private static string RepaintOrder()
        {
            Journal.Entries.Clear();
            Dispatch(EventType.Repaint, -1, -1);
            List<string> order = new List<string>();
            foreach (string entry in Journal.Entries)
            {
                if (entry.EndsWith("Repaint"))
                    order.Add(entry.Split(':')[0]);
            }
            return string.Join(",", order.ToArray());
        }

        [Test]
        public static void ANewWindowLiesBehindUntilAClickBringsItToTheFront()
        {
            WithWindows("depth", (scene, list) =>
            {
                Declare(1, new Rect(0, 0, 100, 100));
                Dispatch(EventType.Repaint, -1, -1);
                Declare(2, new Rect(50, 50, 100, 100));
                Declare(3, new Rect(300, 0, 50, 50));
                string before = RepaintOrder();
                Assert.IsTrue(DepthOf(1) < DepthOf(2) && DepthOf(2) < DepthOf(3), "declared later, deeper");
                Dispatch(EventType.MouseDown, 120, 120);
                Dispatch(EventType.MouseUp, 120, 120);
                Assert.AreEqual(0, DepthOf(2), "the clicked window comes to the front");
                Assert.AreEqual(1, DepthOf(1), "the others are renumbered");
                Assert.AreEqual(2, DepthOf(3), "in their order");
                string after = RepaintOrder();
                Assert.IsTrue(before.IndexOf("window 3") < before.IndexOf("window 1"), "back to front: " + before);
                Assert.IsTrue(after.IndexOf("window 1") < after.IndexOf("window 2"), "the front one last: " + after);
            });
        }

        [Test]
        public static void KeysReachTheFocusedWindowUntilAPressOnEmptyScreen()
        {
            WithWindows("focus", (scene, list) =>
            {
                Declare(1, new Rect(0, 0, 100, 100));
                Dispatch(EventType.Repaint, -1, -1);
                Dispatch(EventType.MouseDown, 10, 10);
                Dispatch(EventType.MouseUp, 10, 10);
                Journal.Entries.Clear();
                NativeHooks.DispatchKeyThroughGUIManager('a', (int)KeyCode.A, 0);
                Assert.IsTrue(Journal.Text().Contains("KeyDown"), "the focused window hears the key: " + Journal.Text());
                Dispatch(EventType.MouseDown, 500, 500);
                Dispatch(EventType.MouseUp, 500, 500);
                Journal.Entries.Clear();
                NativeHooks.DispatchKeyThroughGUIManager('a', (int)KeyCode.A, 0);
                Assert.IsFalse(Journal.Text().Contains("KeyDown"), "no window after a press outside: " + Journal.Text());
            });
        }

        [Test]
        public static void DraggingAWindowMovesItByThePointersScreenMovement()
        {
            foreach (float scale in new float[] {1, 2})
            {
                WithWindows("drag", (scene, list) =>
                {
                    Behaviours.GUIWindowsScript.Scale = scale;
                    Behaviours.GUIWindowsScript.Content = id => GUI.DragWindow();
                    Declare(1, new Rect(0, 0, 100, 100));
                    Dispatch(EventType.Repaint, -1, -1);
                    Dispatch(EventType.MouseDown, 10 * scale, 10 * scale);
                    Dispatch(EventType.MouseDrag, 10 * scale + 100, 10 * scale + 40);
                    Dispatch(EventType.MouseUp, 10 * scale + 100, 10 * scale + 40);
                    Dispatch(EventType.Repaint, -1, -1);
                    Rect moved = Behaviours.GUIWindowsScript.Rects[1];
                    Assert.AreEqual(new Rect(100 / scale, 40 / scale, 100, 100), moved,
                                    "under scale " + scale + " the script gets the dragged rectangle");
                });
            }
        }

        [Test]
        public static void TheEnginesWindowHandlingRunsTheWindowUnderAPressAndReportsItsUse()
        {
            WithWindows("engine", (scene, list) =>
            {
                Behaviours.GUIWindowsScript.Content = id => GUI.DragWindow();
                Declare(1, new Rect(0, 0, 100, 100));
                Dispatch(EventType.Repaint, -1, -1);
                Journal.Entries.Clear();
                Dispatch(EventType.MouseDown, 10, 10);
                Assert.IsTrue(NativeHooks.GUIWindowsAteLastEvent(), "a window ran for the press");
                Assert.IsTrue(Journal.Text().Contains("window 1:MouseDown"), Journal.Text());
                Assert.IsFalse(Journal.Text().Contains("script:MouseDown"),
                               "the press the window used reaches no behaviour: " + Journal.Text());
                Dispatch(EventType.MouseUp, 10, 10);
                Journal.Entries.Clear();
                Dispatch(EventType.MouseDown, 500, 500);
                Assert.IsFalse(NativeHooks.GUIWindowsAteLastEvent(), "no window under a press outside them");
                Assert.IsTrue(Journal.Text().Contains("script:MouseDown"), "which the behaviour gets: " + Journal.Text());
                Dispatch(EventType.MouseUp, 500, 500);
                Assert.IsFalse(GUIPass.Inside, "the engine's passes are all closed");
            });
        }

        [Test]
        public static void AWindowNotDeclaredAtALayoutEventIsGone()
        {
            WithWindows("gone", (scene, list) =>
            {
                Declare(1, new Rect(0, 0, 100, 100));
                Declare(2, new Rect(200, 0, 100, 100));
                Dispatch(EventType.Repaint, -1, -1);
                Assert.AreEqual(2, WindowTable().Count, "two windows");
                Behaviours.GUIWindowsScript.Declared.Remove(1);
                Dispatch(EventType.Repaint, -1, -1);
                Assert.AreEqual(1, WindowTable().Count, "the one not declared is dropped");
                Assert.IsTrue(WindowTable().Contains(2), "the other stays");
                Behaviours.GUIWindowsScript.Declared.Add(1);
                Dispatch(EventType.Repaint, -1, -1);
                Assert.IsTrue(DepthOf(1) > DepthOf(2), "declared again, it starts behind");
            });
        }

        [Test]
        public static void WindowsSharingAnIDListGiveTheirControlsDifferentIDs()
        {
            WithWindows("ids", (scene, list) =>
            {
                Dictionary<int, int> ids = new Dictionary<int, int>();
                Behaviours.GUIWindowsScript.Content = id =>
                {
                    ids[id] = GUIUtility.NextControlID("Button".GetHashCode(), FocusKind.PointerOnly);
                };
                // IDs no other test declared: the windows' list lasts for the whole run.
                Declare(41, new Rect(0, 0, 100, 100));
                Declare(42, new Rect(200, 0, 100, 100));
                Dispatch(EventType.Repaint, -1, -1);
                Dispatch(EventType.Repaint, -1, -1);
                Assert.IsTrue(ids.ContainsKey(41) && ids.ContainsKey(42), "both windows ran");
                Assert.IsTrue(ids[41] != ids[42], "their buttons' IDs differ: " + ids[41] + ", " + ids[42]);
            });
        }

        [Test]
        public static void UnknownWindowsAndDragsOutsideAWindowLogOneLineAndChangeNothing()
        {
            WithWindows("unknown", (scene, list) =>
            {
                Declare(1, new Rect(0, 0, 100, 100));
                Dispatch(EventType.Repaint, -1, -1);
                int depth = DepthOf(1);
                GUIControlsScriptTests.InPass(
                    list, EventType.MouseDown, 10, 10, () =>
                    {
                        GUI.BringWindowToFront(99);
                        GUI.BringWindowToBack(98);
                        GUI.DragWindow();
                        return Event.current.type;
                    });
                Assert.AreEqual(1, scene.Count("There is no GUI window with the ID 99"), scene.LogText());
                Assert.AreEqual(1, scene.Count("There is no GUI window with the ID 98"), scene.LogText());
                Assert.AreEqual(1, scene.Count("GUI.DragWindow can only be called from inside a window function"),
                                scene.LogText());
                Assert.AreEqual(depth, DepthOf(1), "the known window keeps its depth");
                Assert.AreEqual(0, GUIUtility.mouseControl, "nothing took the pointer");
            });
        }

        [Test]
        public static void AThrowingWindowFunctionStillCleansUp()
        {
            WithWindows("throws", (scene, list) =>
            {
                Rect clipBefore = new Rect();
                Rect clipAfter = new Rect(1, 1, 1, 1);
                bool focusShown = false;
                object current = 0;
                bool thrown = false;
                GUIControlsScriptTests.InPass(
                    list, EventType.Repaint, 10, 10, () =>
                    {
                        GUI.Window(7, new Rect(0, 0, 50, 50), id => { throw new InvalidOperationException("boom"); },
                                   "throws");
                        clipBefore = GUIClip.topmostRect;
                        try
                        {
                            GUIPass.Call(typeof(GUI), "EndWindows", list);
                        }
                        catch (InvalidOperationException)
                        {
                            thrown = true;
                        }
                        clipAfter = GUIClip.topmostRect;
                        focusShown = GUIStyle.showFocus;
                        current = GUIPass.Call(typeof(GUI), "CurrentWindowID");
                        return 0;
                    });
                Assert.IsTrue(thrown, "the exception goes on to the pass's caller");
                Assert.AreEqual(clipBefore, clipAfter, "the window's clip is popped");
                Assert.IsTrue(focusShown, "keyboard focus shows again");
                Assert.AreEqual(-1, current, "no window is current");
            });
        }
    }
}
