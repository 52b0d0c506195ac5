using System;
using System.Reflection;
using FenraEngine;

namespace FenraEngineTests
{
    // Sliders and scrollbars over runs of events, each in its own pass, with the GUI clock driven by the test.
    public static class GUISliderTests
    {
        // A 110-point track whose 10-point thumb gives one pixel per value over 0..100.
        private static readonly Rect kSliderTrack = new Rect(0, 0, 110, 20);
        // A scrollbar of two 10-point buttons round a 100-point track.
        private static readonly Rect kScrollbar = new Rect(0, 0, 120, 20);

        private static DateTime s_SliderNow;

        private static GUIStyle SliderStyle(float thumbWidth)
        {
            GUIStyle style = new GUIStyle();
            style.fixedWidth = thumbWidth;
            return style;
        }

        private static GUIStyle ButtonStyle()
        {
            GUIStyle style = new GUIStyle();
            style.fixedWidth = 10;
            return style;
        }

        private static void WithSliderClock(string name, Action<IDList> test)
        {
            GUIPass.SetField(typeof(GUIClock), "s_Override", (Func<DateTime>)(() => s_SliderNow));
            GUIPass.SetField(typeof(GUI), "s_ScrollControl", 0);
            GUIPass.SetField(typeof(GUI), "s_TroughPressSide", 0);
            s_SliderNow = new DateTime(2026, 1, 1, 12, 0, 0);
            try
            {
                GUIControlsScriptTests.WithList(name, test);
            }
            finally
            {
                GUIPass.SetField(typeof(GUIClock), "s_Override", null);
            }
        }

        private static float Slide(IDList list, EventType type, float x, float value, float start, float end,
                                   GUIStyle thumb, out bool changed)
        {
            bool sawChanged = false;
            float result = GUIControlsScriptTests.InPass(list, type, x, 10, () =>
            {
                float v = GUI.HorizontalSlider(kSliderTrack, value, start, end, GUIStyle.none, thumb);
                sawChanged = GUI.changed;
                return v;
            });
            changed = sawChanged;
            return result;
        }

        private static float Scroll(IDList list, EventType type, float x, float value, float size)
        {
            GUIStyle button = ButtonStyle();
            return GUIControlsScriptTests.InPass(list, type, x, 10, () => (float)GUIPass.Call(
                typeof(GUI), "ScrollbarCore", kScrollbar, value, size, 0f, 100f, GUIStyle.none, new GUIStyle(), button,
                button, true));
        }

        private static Rect ThumbRectOf(float value, float size, float start, float end, GUIStyle thumb)
        {
            Type handler = typeof(GUI).Assembly.GetType("FenraEngine.SliderHandler");
            object boxed = Activator.CreateInstance(handler, BindingFlags.Instance | BindingFlags.NonPublic, null,
                                                    new object[] {kSliderTrack, value, size, start, end, GUIStyle.none,
                                                                  thumb, true, 1},
                                                    null);
            return (Rect)handler.GetMethod("ThumbRect", BindingFlags.Instance | BindingFlags.NonPublic)
                .Invoke(boxed, null);
        }

        private struct SliderPressCase
        {
            public string what;
            public float thumbWidth, start, end, value, pressX, dragX;
            public float afterPress, afterDrag;
            public bool changedByPress;
        }

        [Test]
        public static void APressOnTheTrackOrTheThumbAndTheDragThatFollows()
        {
            SliderPressCase[] cases = {
                new SliderPressCase {what = "a plain track centres the thumb under the pointer", thumbWidth = 10,
                                     start = 0, end = 100, value = 0, pressX = 55, dragX = 75, afterPress = 50,
                                     afterDrag = 70, changedByPress = true},
                new SliderPressCase {what = "a thin thumb is grabbed within 12 points round it", thumbWidth = 4,
                                     start = 0, end = 100, value = 50, pressX = 50, dragX = 60.6f, afterPress = 50,
                                     afterDrag = 60, changedByPress = false},
                new SliderPressCase {what = "a reversed slider drags the other way", thumbWidth = 10, start = 100,
                                     end = 0, value = 100, pressX = 5, dragX = 25, afterPress = 100, afterDrag = 80,
                                     changedByPress = false},
                new SliderPressCase {what = "a press past the range's end clamps", thumbWidth = 10, start = 0,
                                     end = 100, value = 20, pressX = 109, dragX = 300, afterPress = 100,
                                     afterDrag = 100, changedByPress = true},
            };
            foreach (SliderPressCase c in cases)
            {
                WithSliderClock("slider", list =>
                {
                    GUIStyle thumb = SliderStyle(c.thumbWidth);
                    bool changed;
                    float pressed = Slide(list, EventType.MouseDown, c.pressX, c.value, c.start, c.end, thumb,
                                          out changed);
                    Assert.IsTrue(Math.Abs(pressed - c.afterPress) < 0.01f, c.what + ": pressed to " + pressed);
                    Assert.AreEqual(c.changedByPress, changed, c.what + ": changed by the press");
                    Assert.IsTrue(GUIUtility.mouseControl != 0, c.what + ": the slider holds the pointer");
                    float dragged =
                        Slide(list, EventType.MouseDrag, c.dragX, pressed, c.start, c.end, thumb, out changed);
                    Assert.IsTrue(Math.Abs(dragged - c.afterDrag) < 0.01f, c.what + ": dragged to " + dragged);
                    Assert.IsTrue(changed, c.what + ": the drag sets changed");
                    Slide(list, EventType.MouseUp, c.dragX, dragged, c.start, c.end, thumb, out changed);
                    Assert.AreEqual(0, GUIUtility.mouseControl, c.what + ": the release lets go");
                });
            }
        }

        [Test]
        public static void AThinThumbIsMissedOutsideItsTwelvePointArea()
        {
            WithSliderClock("thin", list =>
            {
                bool changed;
                // The 4-point thumb of 50 spans 53..57, its hit area 49..61: 48 is the track.
                float value = Slide(list, EventType.MouseDown, 48, 50, 0, 100, SliderStyle(4), out changed);
                Assert.IsTrue(Math.Abs(value - 46 / 1.06f) < 0.01f, "the thumb jumps to the pointer: " + value);
                Assert.IsTrue(changed, "and the value changed");
            });
        }

        [Test]
        public static void AThumbSitsAtTheEndOfItsValueAndAnEmptyRangeAtTheTrackStart()
        {
            GUIStyle thumb = SliderStyle(10);
            Assert.AreEqual(0f, ThumbRectOf(0, 0, 0, 100, thumb).x, "value 0 of 0..100 at the left");
            Assert.AreEqual(100f, ThumbRectOf(100, 0, 0, 100, thumb).x, "value 100 of 0..100 at the right");
            Assert.AreEqual(0f, ThumbRectOf(100, 0, 100, 0, thumb).x, "value 100 of 100..0 at the left");
            Assert.AreEqual(100f, ThumbRectOf(0, 0, 100, 0, thumb).x, "value 0 of 100..0 at the right");
            Rect reversedPage = ThumbRectOf(50, 20, 100, 0, thumb);
            Assert.AreEqual(30f, reversedPage.x, "a reversed thumb with a size starts at its value plus size");
            Assert.AreEqual(30f, reversedPage.width, "and spans size pixels and the thumb");
            Rect empty = ThumbRectOf(5, 0, 5, 5, thumb);
            Assert.AreEqual(0f, empty.x, "an empty range puts the thumb at the track's start");
            Assert.AreEqual(10f, empty.width, "with the thumb's own width, finite");
        }

        [Test]
        public static void EventsThatDoNotMoveTheThumbReturnTheValueAsGiven()
        {
            WithSliderClock("outside", list =>
            {
                bool changed;
                GUIStyle thumb = SliderStyle(10);
                Assert.AreEqual(150f, Slide(list, EventType.Repaint, 50, 150, 0, 100, thumb, out changed),
                                "a repaint of a value above the range");
                Assert.AreEqual(-7f, Slide(list, EventType.MouseDown, 500, -7, 0, 100, thumb, out changed),
                                "a press outside the track");
                Assert.IsTrue(float.IsNaN(Slide(list, EventType.Repaint, 50, float.NaN, 0, 100, thumb, out changed)),
                              "a value that is not a number");
                Assert.AreEqual(5f, Slide(list, EventType.MouseDown, 50, 5, 5, 5, thumb, out changed),
                                "a press on an empty range");
                Assert.AreEqual(0, GUIUtility.mouseControl, "which takes nothing");
                GUIControlSteps.LastDrawFlags = -1;
                float inert = GUIControlsScriptTests.InPass(list, EventType.Repaint, 50, 10,
                                                            () => GUI.HorizontalSlider(kSliderTrack, 42, 0, 100, null,
                                                                                       thumb));
                Assert.AreEqual(42f, inert, "a null slider style returns the value");
                Assert.AreEqual(-1, GUIControlSteps.LastDrawFlags, "and draws nothing");
                inert = GUIControlsScriptTests.InPass(list, EventType.MouseDown, 50, 10,
                                                      () => GUI.VerticalSlider(kSliderTrack, 42, 0, 100,
                                                                               GUIStyle.none, null));
                Assert.AreEqual(42f, inert, "a null thumb style returns the value");
                Assert.AreEqual(0, GUIUtility.mouseControl, "and takes no press");
            });
        }

        [Test]
        public static void AHeldTrackPressPagesAtOnceAfter250MsThenEvery30UntilTheThumbArrives()
        {
            WithSliderClock("trough", list =>
            {
                DateTime start = s_SliderNow;
                // The 20-value thumb of 0 spans 10..30; the press at 80 lies beyond it.
                float value = Scroll(list, EventType.MouseDown, 80, 0, 20);
                Assert.AreEqual(18f, value, "one page of 0.9 of the thumb at once");
                s_SliderNow = start.AddMilliseconds(249);
                Assert.AreEqual(18f, Scroll(list, EventType.Repaint, 80, value, 20), "not before 250 ms");
                s_SliderNow = start.AddMilliseconds(250);
                value = Scroll(list, EventType.Repaint, 80, value, 20);
                Assert.AreEqual(36f, value, "a page at 250 ms");
                s_SliderNow = start.AddMilliseconds(279);
                Assert.AreEqual(36f, Scroll(list, EventType.Repaint, 80, value, 20), "not before 30 ms more");
                s_SliderNow = start.AddMilliseconds(280);
                value = Scroll(list, EventType.Repaint, 80, value, 20);
                Assert.AreEqual(54f, value, "then every 30 ms");
                Assert.IsTrue(GUIUtility.mouseControl != 0, "still held");
                s_SliderNow = start.AddMilliseconds(400);
                // The thumb of 54 spans 64..84 and so covers the pointer.
                Assert.AreEqual(54f, Scroll(list, EventType.Repaint, 80, value, 20), "the thumb reached the pointer");
                Assert.AreEqual(0, GUIUtility.mouseControl, "which lets the press go");
            });
        }

        [Test]
        public static void AHeldStepButtonStepsAtTheFirstRepaintAfter250MsThenEvery30()
        {
            WithSliderClock("step", list =>
            {
                DateTime start = s_SliderNow;
                float value = Scroll(list, EventType.MouseDown, 115, 0, 20);
                Assert.AreEqual(0f, value, "the press itself does not step");
                value = Scroll(list, EventType.Repaint, 115, value, 20);
                Assert.AreEqual(10f, value, "the first repaint steps by 10");
                s_SliderNow = start.AddMilliseconds(249);
                Assert.AreEqual(10f, Scroll(list, EventType.Repaint, 115, value, 20), "not before 250 ms");
                s_SliderNow = start.AddMilliseconds(250);
                value = Scroll(list, EventType.Repaint, 115, value, 20);
                Assert.AreEqual(20f, value, "a step at 250 ms");
                s_SliderNow = start.AddMilliseconds(280);
                value = Scroll(list, EventType.Repaint, 115, value, 20);
                Assert.AreEqual(30f, value, "then every 30 ms");
                s_SliderNow = start.AddMilliseconds(290);
                value = Scroll(list, EventType.MouseUp, 115, value, 20);
                Assert.AreEqual(30f, value, "a release before the next step");
                Assert.AreEqual(0, (int)GUIPass.Field(typeof(GUI), "s_ScrollControl"), "ends the held button");
                value = Scroll(list, EventType.MouseDown, 5, value, 20);
                value = Scroll(list, EventType.Repaint, 5, value, 20);
                Assert.AreEqual(20f, value, "the first button steps back");
            });
        }

        [Test]
        public static void AScrollbarClampsItsValueToTheRangeLessTheThumb()
        {
            WithSliderClock("clamp", list =>
            {
                Assert.AreEqual(80f, Scroll(list, EventType.Repaint, 500, 150, 20), "above the range");
                Assert.AreEqual(0f, Scroll(list, EventType.Repaint, 500, -5, 20), "below it");
                Assert.AreEqual(33f, Scroll(list, EventType.Layout, 500, 33, 20), "inside it");
            });
        }

        [Test]
        public static void TheGUIClockRunsOnTheEngineClock()
        {
            DateTime before = GUIClock.now;
            float realtimeBefore = Time.realtimeSinceStartup;
            NativeHooks.StepFrames(3);
            double clockSeconds = (GUIClock.now - before).TotalSeconds;
            double realSeconds = Time.realtimeSinceStartup - realtimeBefore;
            Assert.IsTrue(Math.Abs(clockSeconds - realSeconds) < 0.002,
                          "the clock moved " + clockSeconds + " s while the engine's moved " + realSeconds + " s");
        }
    }
}
