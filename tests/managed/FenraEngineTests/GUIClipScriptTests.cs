using FenraEngine;

namespace FenraEngineTests
{
    // The clip stack and the GUI matrix as scripts use them: the pointer in the topmost clip's coordinates, turning
    // and scaling about a pivot, and the stack's messages in the log.
    public static class GUIClipScriptTests
    {
        private static void Pass(TestScene scene, Event e, System.Action body)
        {
            IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("clip"));
            GUIPass.Begin(e, list, 1);
            try
            {
                body();
            }
            finally
            {
                GUIPass.End(list);
            }
        }

        private static void AreClose(Vector2 expected, Vector2 actual, string what)
        {
            Assert.IsTrue((expected - actual).sqrMagnitude < 1e-6f, what + ": " + expected + " against " + actual);
        }

        [Test]
        public static void InsideAClipThePointerReadsInItsCoordinates()
        {
            using (TestScene scene = new TestScene())
            {
                Event e = GUIPass.MakeEvent(EventType.MouseDrag, 150, 80);
                e.delta = new Vector2(4, 6);
                Pass(scene, e, () => {
                    GUIClip.Push(new Rect(100, 50, 200, 200));
                    AreClose(new Vector2(50, 30), e.mousePosition, "the pointer");
                    AreClose(new Vector2(4, 6), e.delta, "a move keeps its delta");
                    Assert.IsTrue(GUIClip.enabled, "and lies inside");
                    AreClose(new Vector2(150, 80), GUIUtility.GUIPointToScreen(e.mousePosition), "back to the screen");
                    AreClose(new Vector2(50, 30), GUIUtility.ScreenPointToGUI(new Vector2(150, 80)), "and in again");

                    GUI.matrix = Matrix4x4.Scale(new Vector3(2, 2, 1));
                    AreClose(new Vector2(-25, -10), e.mousePosition, "through the matrix");
                    AreClose(new Vector2(2, 3), e.delta, "the delta through it too");
                    GUI.matrix = Matrix4x4.identity;
                    GUIClip.Pop();
                    AreClose(new Vector2(150, 80), e.mousePosition, "popped");
                });

                Event wheel = GUIPass.MakeEvent(EventType.ScrollWheel, 150, 80);
                wheel.delta = new Vector2(0, 3);
                Pass(scene, wheel, () => {
                    GUIClip.Push(new Rect(100, 50, 200, 200));
                    GUI.matrix = Matrix4x4.Scale(new Vector3(2, 2, 1));
                    AreClose(new Vector2(0, 3), wheel.delta, "a wheel's delta is its travel");
                    GUI.matrix = Matrix4x4.identity;
                    GUIClip.Pop();
                });
                Assert.AreEqual(0, scene.Log.Count, "balanced: " + scene.LogText());
            }
        }

        private static bool Near(Matrix4x4 a, Matrix4x4 b)
        {
            for (int i = 0; i < 16; i++)
            {
                if (Mathf.Abs(a[i] - b[i]) > 1e-3f)
                    return false;
            }
            return true;
        }

        [Test]
        public static void RotateAndScaleTakeThePivotUnderDifferentMatrices()
        {
            using (TestScene scene = new TestScene())
            {
                Pass(scene, GUIPass.MakeEvent(EventType.Repaint, 0, 0), () => {
                    Matrix4x4 shifted = Matrix4x4.TRS(new Vector3(100, 0, 0), Quaternion.identity, Vector3.one);
                    Vector3 pivot = new Vector3(10, 10, 0);

                    GUI.matrix = shifted;
                    GUIUtility.RotateAboutPivot(90, pivot);
                    Matrix4x4 rotated = Matrix4x4.TRS(pivot, Quaternion.Euler(0, 0, 90), Vector3.one) *
                                        Matrix4x4.TRS(-pivot, Quaternion.identity, Vector3.one) * shifted;
                    Assert.IsTrue(Near(rotated, GUI.matrix), "turned about the pivot as given: " + GUI.matrix);

                    GUI.matrix = shifted;
                    GUIUtility.ScaleAboutPivot(new Vector2(2, 3), pivot);
                    Vector3 moved = new Vector3(110, 10, 0);
                    Matrix4x4 scaled = Matrix4x4.TRS(moved, Quaternion.identity, new Vector3(2, 3, 1)) *
                                       Matrix4x4.TRS(-moved, Quaternion.identity, Vector3.one) * shifted;
                    Assert.IsTrue(Near(scaled, GUI.matrix), "scaled about the pivot under the matrix: " + GUI.matrix);
                    GUI.matrix = Matrix4x4.identity;
                });
            }
        }

        [Test]
        public static void TheStacksMessagesReachTheLog()
        {
            using (TestScene scene = new TestScene())
            {
                Pass(scene, GUIPass.MakeEvent(EventType.Repaint, 0, 0), () => GUIClip.Push(new Rect(0, 0, 5, 5)));
                Assert.AreEqual(1, scene.Count("GUI Error: You are pushing more GUIClips than you are popping. Make sure " +
                                               "they are balanced (type:7)"), scene.LogText());

                scene.Log.Clear();
                Pass(scene, GUIPass.MakeEvent(EventType.Repaint, 0, 0), () => {
                    GUIClip.Pop();
                    GUI.matrix = Matrix4x4.Scale(new Vector3(1, 1, 0));
                    Assert.IsTrue(GUI.matrix == Matrix4x4.identity, "the matrix without inverse is refused");
                });
                Assert.AreEqual(1, scene.Count("Invalid GUIClip stack popping"), scene.LogText());
                Assert.AreEqual(1, scene.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be " +
                                               "invertible. Did you scale by 0 on Z-axis?"), scene.LogText());

                scene.Log.Clear();
                Event used = GUIPass.MakeEvent(EventType.Repaint, 0, 0);
                Pass(scene, used, () => {
                    GUIClip.Push(new Rect(0, 0, 5, 5));
                    used.Use();
                });
                Assert.AreEqual(0, scene.Log.Count, "a used event ends without the report: " + scene.LogText());
            }
        }
    }
}
