using System;
using System.Reflection;
using FenraEngine;

namespace FenraEngineTests
{
    // Styles as scripts use them: the shared contents, the engine's copy that every change reaches, the
    // measuring, the state flags a control's draw hands down and the cursor's blink.
    public static class GUIStyleScriptTests
    {
        private const BindingFlags kStyleInternals = BindingFlags.Instance | BindingFlags.NonPublic;

        internal static float[] RecordOf(GUIStyle style)
        {
            IntPtr handle = (IntPtr)typeof(GUIStyle).GetField("m_Ptr", kStyleInternals).GetValue(style);
            return NativeHooks.GUIStyleRecord(handle);
        }

        private static int HashOf(GUIItemContent content)
        {
            return (int)typeof(GUIItemContent).GetProperty("hash", kStyleInternals).GetValue(content, null);
        }

        [Test]
        public static void ScratchContentsAreSharedAndEmptyTextsHashToZero()
        {
            GUIItemContent first = GUIItemContent.Scratch("one");
            GUIItemContent second = GUIItemContent.Scratch("two");
            Assert.IsTrue(object.ReferenceEquals(first, second), "one object for every text scratch");
            Assert.AreEqual("two", first.text, "holding the second text");
            Texture image = null;
            Assert.IsFalse(object.ReferenceEquals(GUIItemContent.Scratch(image), first), "images have their own");
            Assert.AreEqual(0, HashOf(new GUIItemContent((string)null)), "null text");
            Assert.AreEqual(0, HashOf(new GUIItemContent("")), "empty text");
            Assert.AreEqual("x".GetHashCode() * 37, HashOf(new GUIItemContent("x")), "a text");
        }

        // The heap's growth over 1000 label and button calls on an event of the type. The test host has no font,
        // and a text draw without one logs (which allocates), so repaints draw images there.
        private static long GrowthOver1000Calls(IDList list, EventType type, bool text)
        {
            GUIPass.Begin(GUIPass.MakeEvent(type, 5, 5), list, 1);
            try
            {
                Rect r = new Rect(0, 0, 100, 20);
                Texture none = null;
                GUI.Label(r, "warm");
                GUI.Button(r, "warm");
                GUI.Label(r, none);
                GUI.Button(r, none);
                long before = GC.GetTotalMemory(false);
                for (int i = 0; i < 1000; ++i)
                {
                    if (text)
                    {
                        GUI.Label(r, "label");
                        GUI.Button(r, "button");
                    }
                    else
                    {
                        GUI.Label(r, none);
                        GUI.Button(r, none);
                    }
                }
                return GC.GetTotalMemory(false) - before;
            }
            finally
            {
                GUIPass.End(list);
            }
        }

        [Test]
        public static void LabelsAndButtonsAllocateNothingPerCall()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("alloc"));
                int collections = GC.CollectionCount(0);
                Assert.AreEqual(0L, GrowthOver1000Calls(list, EventType.Layout, true), "text overloads, layout");
                Assert.AreEqual(0L, GrowthOver1000Calls(list, EventType.MouseDown, true), "text overloads, a press");
                Assert.AreEqual(0L, GrowthOver1000Calls(list, EventType.Repaint, false), "image overloads, repaint");
                Assert.AreEqual(collections, GC.CollectionCount(0), "no collection meanwhile");
            }
        }

        [Test]
        public static void EveryChangeReachesTheEngineCopy()
        {
            GUIStyle style = new GUIStyle();
            style.onFocused.textColor = new Color(0.25f, 0.5f, 0.75f, 1);
            float[] record = RecordOf(style);
            int onFocused = 7 * 5;
            Assert.AreEqual(0.25f, record[onFocused + 1], "on-focused red");
            Assert.AreEqual(0.75f, record[onFocused + 3], "on-focused blue");

            style.border = new RectInsets(1, 2, 3, 4);
            style.padding = new RectInsets(5, 6, 7, 8);
            style.margin = new RectInsets(9, 10, 11, 12);
            style.overflow = new RectInsets(13, 14, 15, 16);
            style.wordWrap = true;
            style.fixedWidth = 42;
            record = RecordOf(style);
            // The record orders the sets border, margin, padding, overflow.
            float[] insets = {1, 2, 3, 4, 9, 10, 11, 12, 5, 6, 7, 8, 13, 14, 15, 16};
            for (int i = 0; i < insets.Length; ++i)
                Assert.AreEqual(insets[i], record[40 + i], "inset value " + i);
            Assert.AreEqual(1f, record[58], "word wrap arrives as 1");
            Assert.AreEqual(1f, record[59], "clipping starts at 1");
            Assert.AreEqual(42f, record[65], "fixed width");

            GUIStyle other = new GUIStyle();
            other.padding.left = 20;
            style.padding = other.padding;
            Assert.IsFalse(object.ReferenceEquals(style.padding, other.padding), "the style keeps its own insets");
            other.padding.left = 30;
            Assert.AreEqual(20, style.padding.left, "later changes to the source do not follow");
            Assert.AreEqual(20f, RecordOf(style)[48], "and the engine has the copied value");

            GUIStyle copy = new GUIStyle(style);
            copy.name = "copy";
            Assert.AreEqual(20, copy.padding.left, "a copy takes the insets");
            Assert.AreEqual(0.25f, copy.onFocused.textColor.r, "and the looks");
            Assert.AreEqual(20f, RecordOf(copy)[48], "into its own engine copy");
        }

        [Test]
        public static void InsetsGrowAndShrinkRectangles()
        {
            RectInsets insets = new RectInsets(1, 2, 3, 4);
            Assert.AreEqual(new Rect(9, 17, 33, 47), insets.Grow(new Rect(10, 20, 30, 40)), "grown");
            Assert.AreEqual(new Rect(11, 23, 27, 33), insets.Shrink(new Rect(10, 20, 30, 40)), "shrunk");
            Assert.AreEqual(3, insets.horizontalTotal, "left and right");
            Assert.AreEqual(7, insets.verticalTotal, "top and bottom");
        }

        [Test]
        public static void Measuring()
        {
            GUIStyle padded = new GUIStyle();
            padded.padding = new RectInsets(1, 1, 1, 1);
            Assert.AreEqual(new Vector2(13, 7), padded.CalcPaddedSize(new Vector2(10.2f, 5)), "rounded up");

            // An image alone measures without a font: 20 x 10 inside padding 2, 3, 4, 5.
            GUIStyle plain = new GUIStyle();
            plain.padding = new RectInsets(2, 3, 4, 5);
            plain.imagePosition = ImagePosition.ImageOnly;
            Texture2D image = new Texture2D(20, 10);
            GUIItemContent picture = new GUIItemContent(image);
            Assert.AreEqual(new Vector2(25, 19), plain.CalcSize(picture), "image plus padding");
            GUIStyle fixedWide = new GUIStyle(plain);
            fixedWide.fixedWidth = 50;
            Assert.AreEqual(new Vector2(50, 19), fixedWide.CalcSize(picture), "fixed width, content height + padding");
            float min, max;
            plain.CalcMinMaxWidth(picture, out min, out max);
            Assert.AreEqual(25f, min, "minimum: the image's width plus the padding");
            Assert.AreEqual(25f, max, "maximum");
            fixedWide.CalcMinMaxWidth(picture, out min, out max);
            Assert.AreEqual(50f, min, "fixed minimum, no padding added");
            Assert.AreEqual(50f, max, "fixed maximum");
            Assert.AreEqual(19f, plain.CalcHeight(picture, 100), "height: the image's plus the padding");
            FenraEngine.Object.DestroyImmediate(image);

            Assert.IsFalse(new GUIStyle().heightFollowsWidth, "not wrapped");
            GUIStyle imageOnly = new GUIStyle();
            imageOnly.wordWrap = true;
            Assert.IsTrue(imageOnly.heightFollowsWidth, "wrapped text");
            imageOnly.imagePosition = ImagePosition.ImageOnly;
            Assert.IsFalse(imageOnly.heightFollowsWidth, "image only");
        }

        private struct FlagCase
        {
            public string what;
            public float x;
            public int mouseControl;
            public int keyboardControl;
            public bool enabled;
            public bool clipped;
            public bool showFocus;
            public int expected;
        }

        [Test]
        public static void DrawFlagsComeFromThePointerAndTheControlsThatHoldIt()
        {
            const int id = 4242;
            FlagCase[] cases = {
                new FlagCase { what = "inside, nobody holds the mouse", x = 5, enabled = true, showFocus = true,
                               expected = 1 },
                new FlagCase { what = "inside, it holds the mouse", x = 5, mouseControl = id, enabled = true,
                               showFocus = true, expected = 1 | 2 },
                new FlagCase { what = "inside, another holds the mouse", x = 5, mouseControl = 7, enabled = true,
                               showFocus = true, expected = 0 },
                new FlagCase { what = "outside, it holds the mouse", x = 500, mouseControl = id, enabled = true,
                               showFocus = true, expected = 0 },
                new FlagCase { what = "inside a clip that is off", x = 5, mouseControl = id, enabled = true,
                               clipped = true, showFocus = true, expected = 2 },
                new FlagCase { what = "held with the GUI disabled", x = 5, mouseControl = id, enabled = false,
                               showFocus = true, expected = 1 },
                new FlagCase { what = "keyboard focus", x = 500, keyboardControl = id, enabled = true,
                               showFocus = true, expected = 8 },
                new FlagCase { what = "keyboard focus not shown", x = 500, keyboardControl = id, enabled = true,
                               showFocus = false, expected = 0 },
                new FlagCase { what = "keyboard focus, GUI disabled", x = 500, keyboardControl = id, enabled = false,
                               showFocus = true, expected = 0 },
            };
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("flags"));
                GUIStyle style = new GUIStyle();
                foreach (FlagCase c in cases)
                {
                    GUIPass.Begin(GUIPass.MakeEvent(EventType.Repaint, c.x, 5), list, 1);
                    try
                    {
                        GUIUtility.mouseControl = c.mouseControl;
                        GUIPass.SetKeyboardControlQuietly(c.keyboardControl);
                        GUI.enabled = c.enabled;
                        GUIStyle.showFocus = c.showFocus;
                        if (c.clipped)
                            GUIClip.enabled = false;
                        style.Draw(new Rect(0, 0, 100, 20), GUIItemContent.none, id, false);
                        Assert.AreEqual(c.expected, GUIControlSteps.LastDrawFlags, c.what);
                        style.Draw(new Rect(0, 0, 100, 20), GUIItemContent.none, id, true);
                        Assert.AreEqual(c.expected | 4, GUIControlSteps.LastDrawFlags, c.what + ", on");
                        GUIClip.enabled = true;
                    }
                    finally
                    {
                        GUIStyle.showFocus = true;
                        GUIUtility.mouseControl = 0;
                        GUIPass.SetKeyboardControlQuietly(0);
                        GUIPass.End(list);
                    }
                }
            }
        }

        [Test]
        public static void TheCursorShowsInTheFirstHalfOfEachBlink()
        {
            Color cursor = new Color(1, 1, 0, 1);
            Color hidden = new Color(0, 0, 0, 0);
            object[][] cases = {
                new object[] {2f, 0.0, cursor},  new object[] {2f, 0.99, cursor}, new object[] {2f, 1.01, hidden},
                new object[] {2f, 1.99, hidden}, new object[] {2f, 2.5, cursor},  new object[] {2f, 3.5, hidden},
                new object[] {0f, 1.5, cursor},  new object[] {0f, 3.5, cursor},
            };
            foreach (object[] c in cases)
                Assert.AreEqual(c[2], GUIControlSteps.CursorColorAt(cursor, (float)c[0], (double)c[1]),
                                "speed " + c[0] + " at " + c[1]);
        }

        [Test]
        public static void ACleanedUpStyleRaisesInsteadOfUsingFreedMemory()
        {
            GUIStyle style = new GUIStyle();
            MethodInfo cleanup = typeof(GUIStyle).GetMethod("Cleanup", kStyleInternals);
            MethodInfo init = typeof(GUIStyle).GetMethod("Init", kStyleInternals);
            style.clipping = 1;
            init.Invoke(style, null);
            Assert.AreEqual(0f, RecordOf(style)[59], "a second Init replaces the record with a fresh one");
            cleanup.Invoke(style, null);
            IntPtr handle = (IntPtr)typeof(GUIStyle).GetField("m_Ptr", kStyleInternals).GetValue(style);
            Assert.AreEqual(IntPtr.Zero, handle, "Cleanup clears the address");
            Assert.Throws<NullReferenceException>(() => style.CalcSize(GUIItemContent.none), "measuring");
            Assert.Throws<NullReferenceException>(() => style.Apply(), "applying");
            cleanup.Invoke(style, null);
            init.Invoke(style, null);
            style.Apply();
            Assert.AreEqual(1f, RecordOf(style)[59], "a new record after Init takes the style again");
        }

        [Test]
        public static void FinalizedStylesAreFreedOnTheMainThreadAtTheNextFrame()
        {
            using (TestScene scene = new TestScene())
            {
                TestScene.SettledRecordCount();
                for (int i = 0; i < 20; ++i)
                    new GUIStyle().fixedWidth = i;
                GC.Collect();
                GC.WaitForPendingFinalizers();
                Assert.IsTrue(NativeHooks.PendingReleaseCount() > 0, "the finalizers queued their records");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0, NativeHooks.PendingReleaseCount(), "the frame freed them");
            }
        }
    }
}
