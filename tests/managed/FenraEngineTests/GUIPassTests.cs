using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        // Asks for a control, leaves through ExitGUI, and never reaches the second half.
        public class GUIExiter : MonoBehaviour
        {
            void OnGUI()
            {
                Journal.Add("exiter", "id " + (GUIUtility.NextControlID(FocusKind.PointerOnly) > 0));
                GUIUtility.ExitGUI();
                Journal.Add("exiter", "after");
            }
        }

        public class GUIThrower : MonoBehaviour
        {
            void OnGUI()
            {
                GUIClip.Push(new Rect(0, 0, 10, 10));
                throw new InvalidOperationException("thrown from OnGUI");
            }
        }

        public class GUIAsker : MonoBehaviour
        {
            void OnGUI()
            {
                Journal.Add("asker", "id " + (GUIUtility.NextControlID(FocusKind.PointerOnly) > 0));
            }
        }
    }

    // The frame of a GUI pass: what BeginGUI sets, what EndGUI and EndGUIFromException leave, and handlers that
    // leave early or throw under the engine.
    public static class GUIPassTests
    {
        [Test]
        public static void BeginGUISetsThePassStateAndEndGUIClearsIt()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("pass"));
                GUI.color = Color.red;
                GUI.backgroundColor = Color.green;
                GUI.contentColor = Color.blue;
                GUI.enabled = false;
                GUI.changed = true;
                GUI.tooltip = "left over";

                Event e = GUIPass.MakeEvent(EventType.Repaint, 30, 40);
                GUIPass.Begin(e, list, 77);
                Assert.IsTrue(GUIPass.Inside, "inside the pass");
                Assert.IsTrue(object.ReferenceEquals(Event.current, e), "the event is the current one");
                Assert.IsTrue(object.ReferenceEquals(GUIPass.CurrentList, list), "the list is the current one");
                Assert.AreEqual(77, GUIUtility.currentScriptInstanceID, "the behaviour's instance ID");
                Assert.AreEqual("", GUI.tooltip, "no tooltip");
                Assert.IsTrue(GUI.color == Color.white && GUI.backgroundColor == Color.white &&
                                  GUI.contentColor == Color.white, "white tints");
                Assert.IsTrue(GUI.enabled, "enabled");
                Assert.IsFalse(GUI.changed, "nothing changed yet");
                Assert.AreEqual(new Rect(-10000, -10000, 40000, 40000), GUIClip.topmostRect, "the base clip");
                Assert.AreEqual(new Vector2(30, 40), e.mousePosition, "the base clip leaves the pointer as it was");

                GUIPass.End(list);
                Assert.IsFalse(GUIPass.Inside, "the pass is over");
                Assert.AreEqual(null, Event.current, "no current event");
                Assert.AreEqual(null, GUIPass.CurrentList, "no current list");
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            }
        }

        [Test]
        public static void EndGUIClearsThePassWhenAStepThrows()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.GUIListOwner owner = scene.Add<Behaviours.GUIListOwner>("gone mid-pass");
                IDList list = NativeHooks.GUIIDListOf(owner);
                GUIPass.Begin(GUIPass.MakeEvent(EventType.Repaint, 0, 0), list, 1);
                // The list loses its native side, so resetting it at the end raises.
                Object.DestroyImmediate(owner);
                Assert.Throws<NullReferenceException>(() => GUIPass.End(list), "the end's reset raises");
                Assert.IsFalse(GUIPass.Inside, "the pass is over all the same");
                Assert.AreEqual(null, Event.current, "no current event");
                Assert.AreEqual(null, GUIPass.CurrentList, "no current list");
            }
        }

        [Test]
        public static void AGUICallOutsideAPassRaisesOneErrorAndChangesNothing()
        {
            int focused = (int)GUIPass.Field(typeof(GUI), "s_FocusedWindow");
            string expected = (string)GUIPass.Field(typeof(GUIUtility), "kNoPassMessage");
            Action[] calls = {
                () => GUIUtility.RequireGUIPass(),
                () => GUIUtility.NextControlID(FocusKind.Keyboard),
                () => GUIUtility.NextControlID(3, FocusKind.PointerOnly, new Rect(1, 2, 3, 4)),
                () => GUI.FocusWindow(focused + 5),
                () => GUI.UnfocusWindow(),
            };
            for (int i = 0; i < calls.Length; i++)
            {
                ArgumentException e = Assert.Throws<ArgumentException>(calls[i], "call " + i);
                Assert.AreEqual(expected, e.Message, "the one message, call " + i);
            }
            Assert.AreEqual(focused, (int)GUIPass.Field(typeof(GUI), "s_FocusedWindow"), "the focused window stays");
        }

        private struct ExceptionCase
        {
            public string name;
            public Exception exception;
            public bool closesAsAbort;
        }

        [Test]
        public static void EndGUIFromExceptionKnowsTheAbortAndClosesThePass()
        {
            ExceptionCase[] cases = {
                new ExceptionCase { name = "the abort", exception = new GUIAbortException(), closesAsAbort = true },
                new ExceptionCase { name = "the abort wrapped once",
                                    exception = new Exception("call", new GUIAbortException()), closesAsAbort = true },
                new ExceptionCase { name = "the abort wrapped twice",
                                    exception = new Exception("a", new Exception("b", new GUIAbortException())) },
                new ExceptionCase { name = "another exception", exception = new InvalidOperationException("x") },
            };
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("exceptions"));
                foreach (ExceptionCase c in cases)
                {
                    Event e = GUIPass.MakeEvent(EventType.Repaint, 0, 0);
                    GUIPass.Begin(e, list, 1);
                    GUIClip.Push(new Rect(0, 0, 5, 5));
                    Assert.AreEqual(c.closesAsAbort, GUIPass.EndFromException(c.exception), c.name);
                    Assert.IsFalse(GUIPass.Inside, c.name + ": the pass is closed");
                    Assert.AreEqual(null, GUIPass.CurrentList, c.name + ": no current list");
                    Assert.IsTrue(object.ReferenceEquals(Event.current, e), c.name + ": the event stays current");
                    Assert.Throws<ArgumentException>(() => GUIUtility.NextControlID(FocusKind.Keyboard),
                                                     c.name + ": GUI calls fail again outside the pass");
                }
                // The unbalanced push went with the exception path, without the balance report.
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());

                GUIPass.Begin(GUIPass.MakeEvent(EventType.Repaint, 0, 0), list, 1);
                Assert.IsFalse(GUIPass.EndFromException(null), "no exception");
                Assert.IsTrue(GUIPass.Inside, "changes nothing");
                GUIPass.End(list);
                Event.current = null;
            }
        }

        [Test]
        public static void AHandlerThatExitsLeavesNoErrorAndOneThatThrowsLogsOnce()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.GUIExiter exiter = scene.Add<Behaviours.GUIExiter>("exits");
                Assert.IsFalse(NativeHooks.SendGUIEvent(0, 5, 5), "an aborted pass uses nothing");
                Assert.AreEqual("exiter:id True", Journal.Text(), "the handler stopped halfway");
                Assert.IsFalse(GUIPass.Inside, "and the pass is closed");
                Assert.AreEqual(0, scene.Log.Count, "without an error: " + scene.LogText());
                Object.DestroyImmediate(exiter);

                Journal.Entries.Clear();
                Behaviours.GUIThrower thrower = scene.Add<Behaviours.GUIThrower>("throws");
                Assert.IsFalse(NativeHooks.SendGUIEvent(7, 5, 5), "a thrown pass uses nothing");
                Assert.AreEqual(1, scene.CountOfType(LogType.Exception), "the exception, once: " + scene.LogText());
                Assert.IsFalse(GUIPass.Inside, "the pass is closed");
                Object.DestroyImmediate(thrower);

                scene.Log.Clear();
                scene.Add<Behaviours.GUIAsker>("next");
                for (int i = 0; i < 2; i++)
                    NativeHooks.SendGUIEvent(7, 5, 5);
                Assert.AreEqual("asker:id True asker:id True", Journal.Text(), "later passes run as usual");
                Assert.AreEqual(0, scene.Log.Count, "and log nothing: " + scene.LogText());
            }
        }
    }
}
