using System;
using System.Collections.Generic;
using FenraEngine;

namespace FenraEngineTests
{
    // Groups and scroll views, each event in its own pass, with scrollbar styles of known sizes from a skin of the
    // test's own.
    public static class GUIScrollViewTests
    {
        private static readonly Rect kScrollFrame = new Rect(100, 100, 100, 100);

        private static GUIStyle ScrollPart(string name, float width, float height)
        {
            GUIStyle style = new GUIStyle();
            style.name = name;
            style.fixedWidth = width;
            style.fixedHeight = height;
            return style;
        }

        // The pass's skin with 10-point scrollbars, their thumbs and buttons of no size.
        private static void UseScrollSkin()
        {
            GUISkin skin = GUIPass.NewSkin();
            skin.extraStyles = new GUIStyle[] {
                ScrollPart("hbar", 0, 10), ScrollPart("hbarthumb", 0, 0), ScrollPart("hbarleftbutton", 0, 0),
                ScrollPart("hbarrightbutton", 0, 0), ScrollPart("vbar", 10, 0), ScrollPart("vbarthumb", 0, 0),
                ScrollPart("vbarupbutton", 0, 0), ScrollPart("vbardownbutton", 0, 0),
            };
            GUI.skin = skin;
        }

        private static Vector2 View(IDList list, EventType type, Vector2 scroll, Rect view, bool always,
                                    Action content)
        {
            return GUIControlsScriptTests.InPass(list, type, 150, 150, () =>
            {
                UseScrollSkin();
                Vector2 result = GUI.BeginScrollView(kScrollFrame, scroll, view, always, always,
                                                     GUI.skin.RequireStyle("hbar"), GUI.skin.RequireStyle("vbar"),
                                                     GUIStyle.none);
                if (content != null)
                    content();
                GUI.EndScrollView();
                return result;
            });
        }

        [Test]
        public static void AGroupMovesTheOriginOfWhatIsDrawnAndHitInside()
        {
            GUIControlsScriptTests.WithList("group", list =>
            {
                Rect button = new Rect(10, 10, 50, 20);
                Vector2 corner = GUIControlsScriptTests.InPass(list, EventType.Repaint, 0, 0, () =>
                {
                    GUI.BeginGroup(new Rect(100, 50, 200, 100));
                    Vector2 screen = GUIUtility.GUIPointToScreen(new Vector2(button.x, button.y));
                    GUI.EndGroup();
                    return screen;
                });
                Assert.AreEqual(new Vector2(110, 60), corner, "the button's corner on the screen");
                Func<bool> grouped = () =>
                {
                    GUI.BeginGroup(new Rect(100, 50, 200, 100));
                    GUI.Button(button, "in group");
                    GUI.EndGroup();
                    return GUIUtility.mouseControl != 0;
                };
                Assert.IsFalse(GUIControlsScriptTests.InPass(list, EventType.MouseDown, 15, 15, grouped),
                               "a press at the button's own coordinates on the screen misses");
                Assert.IsTrue(GUIControlsScriptTests.InPass(list, EventType.MouseDown, 115, 65, grouped),
                              "a press relative to the group takes it");
                GUIControlsScriptTests.InPass(list, EventType.MouseUp, 115, 65, grouped);
                bool used = GUIControlsScriptTests.InPass(list, EventType.MouseDown, 150, 60, () =>
                {
                    GUI.BeginGroup(new Rect(100, 50, 200, 100), new GUIStyle());
                    GUI.EndGroup();
                    return Event.current.type == EventType.Used;
                });
                Assert.IsFalse(used, "a styled group does not use a press inside it");
            });
        }

        [Test]
        public static void ScrollbarsShowWhereTheViewDoesNotFit()
        {
            GUIControlsScriptTests.WithList("bars", list =>
            {
                Vector2 asked = new Vector2(3, 5);
                Assert.AreEqual(Vector2.zero, View(list, EventType.Repaint, asked, new Rect(0, 0, 50, 50), false, null),
                                "a fitting view has no bars and scrolls nowhere");
                Assert.AreEqual(new Vector2(3, 0),
                                View(list, EventType.Repaint, asked, new Rect(0, 0, 105, 50), false, null),
                                "a wider view has only the horizontal bar");
                Assert.AreEqual(asked, View(list, EventType.Repaint, asked, new Rect(0, 0, 95, 200), false, null),
                                "the vertical bar narrows the clip below a view slightly wider than the position");
                Assert.AreEqual(new Vector2(300, -4),
                                View(list, EventType.Layout, new Vector2(300, -4), new Rect(0, 0, 50, 50), false, null),
                                "a layout event hands the position back unclamped");
                Assert.AreEqual(new Vector2(5, 0),
                                View(list, EventType.Repaint, new Vector2(300, -4), new Rect(0, 0, 95, 200), false,
                                     null),
                                "the bars clamp: 95 - 90 across, 0 down");
                Assert.AreEqual(Vector2.zero,
                                View(list, EventType.Repaint, asked, new Rect(0, 0, 10, 10), true, null),
                                "always-shown bars over a small view keep it at its start");
            });
        }

        [Test]
        public static void TheControlsAfterAScrollViewKeepTheirIDsWithOrWithoutBars()
        {
            GUIControlsScriptTests.WithList("view ids", list =>
            {
                List<int> layout = GUIPass.Run(list, EventType.Layout, ids => ViewThenControl(ids, new Rect(0, 0, 50, 50)));
                List<int> fitting = GUIPass.Run(list, EventType.Repaint, ids => ViewThenControl(ids, new Rect(0, 0, 50, 50)));
                List<int> scrolled =
                    GUIPass.Run(list, EventType.Repaint, ids => ViewThenControl(ids, new Rect(0, 0, 500, 500)));
                Assert.AreEqual(layout[0], fitting[0], "without bars on a repaint");
                Assert.AreEqual(layout[0], scrolled[0], "with both bars on a repaint");
                Assert.AreEqual(7, layout[1], "a layout event takes seven IDs");
            });
        }

        // The ID of a control after the scroll view, and how many IDs the scroll view took on a fresh hint count.
        private static void ViewThenControl(List<int> ids, Rect view)
        {
            UseScrollSkin();
            int before = GUIUtility.NextControlID(FocusKind.Unfocusable);
            GUI.BeginScrollView(kScrollFrame, Vector2.zero, view, false, false, GUI.skin.RequireStyle("hbar"),
                                GUI.skin.RequireStyle("vbar"), GUIStyle.none);
            GUI.EndScrollView();
            int after = GUIUtility.NextControlID(FocusKind.Unfocusable);
            ids.Add(after);
            ids.Add(after - before - 1);
        }

        [Test]
        public static void AWheelStepScrollsTheInnermostViewAtItsNextBegin()
        {
            GUIControlsScriptTests.WithList("wheel", list =>
            {
                Rect tall = new Rect(0, 0, 50, 500);
                Vector2 inner = Vector2.zero, outer = Vector2.zero;
                Action<EventType, Vector2> nested = (type, delta) => GUIControlsScriptTests.InPass(list, type, 150, 150, () =>
                {
                    Event.current.delta = delta;
                    UseScrollSkin();
                    outer = GUI.BeginScrollView(new Rect(0, 0, 300, 300), outer, tall, false, false,
                                                GUI.skin.RequireStyle("hbar"), GUI.skin.RequireStyle("vbar"), GUIStyle.none);
                    inner = GUI.BeginScrollView(kScrollFrame, inner, tall, false, false, GUI.skin.RequireStyle("hbar"),
                                                GUI.skin.RequireStyle("vbar"), GUIStyle.none);
                    GUI.EndScrollView();
                    GUI.EndScrollView();
                    return 0;
                });
                nested(EventType.ScrollWheel, new Vector2(0, 3));
                nested(EventType.Layout, Vector2.zero);
                Assert.AreEqual(new Vector2(0, 60), inner, "the inner view moves by 20 points a step");
                Assert.AreEqual(Vector2.zero, outer, "the outer view stays");
            });
        }

        private struct ScrollToCase
        {
            public string what;
            public Rect target;
            public float expectedX;
        }

        [Test]
        public static void ScrollToBringsATargetInTheViewsContentIntoView()
        {
            // The frame at (100, 100) shows 90 points of a 300-wide content.
            ScrollToCase[] cases = {
                new ScrollToCase {what = "right of the view: the distance of the right edges",
                                  target = new Rect(150, 0, 20, 10), expectedX = 80},
                new ScrollToCase {what = "over both sides: right overhang less left overhang",
                                  target = new Rect(-10, 0, 120, 10), expectedX = 10},
                new ScrollToCase {what = "inside the view: nowhere", target = new Rect(20, 0, 20, 10),
                                  expectedX = 0},
            };
            foreach (ScrollToCase c in cases)
            {
                GUIControlsScriptTests.WithList("scroll to", list =>
                {
                    Rect wide = new Rect(0, 0, 300, 50);
                    View(list, EventType.Repaint, Vector2.zero, wide, false, () => GUI.ScrollTo(c.target));
                    Vector2 next = View(list, EventType.Layout, Vector2.zero, wide, false, null);
                    Assert.AreEqual(new Vector2(c.expectedX, 0), next, c.what);
                });
            }
        }

        [Test]
        public static void MovingTheFocusScrollsTheViewAroundTheFocusedControlToTheNextOne()
        {
            GUIControlsScriptTests.WithList("focus scroll", list =>
            {
                Rect first = new Rect(0, 0, 80, 20);
                Rect second = new Rect(0, 200, 80, 20);
                Rect tall = new Rect(0, 0, 80, 400);
                List<int> ids = new List<int>();
                Vector2 moved = Vector2.zero;
                Action<EventType, bool> pass = (type, moveFocus) => GUIControlsScriptTests.InPass(list, type, 0, 0, () =>
                {
                    UseScrollSkin();
                    moved = GUI.BeginScrollView(kScrollFrame, Vector2.zero, tall, false, false,
                                                GUI.skin.RequireStyle("hbar"), GUI.skin.RequireStyle("vbar"),
                                                GUIStyle.none);
                    int a = GUIUtility.NextControlID(FocusKind.Keyboard, first);
                    int b = GUIUtility.NextControlID(FocusKind.Keyboard, second);
                    GUI.EndScrollView();
                    if (ids.Count == 0)
                    {
                        ids.Add(a);
                        ids.Add(b);
                    }
                    if (moveFocus)
                        GUIUtility.MoveFocusAndScroll(true);
                    return 0;
                });
                pass(EventType.Layout, false);
                GUIPass.SetKeyboardControlQuietly(ids[0]);
                try
                {
                    pass(EventType.KeyDown, true);
                    Assert.AreEqual(ids[1], GUIUtility.keyboardControl, "the focus moves to the second control");
                    pass(EventType.Layout, false);
                    Assert.AreEqual(new Vector2(0, 130), moved, "whose bottom comes to the view's bottom");
                }
                finally
                {
                    GUIPass.SetKeyboardControlQuietly(0);
                }
            });
        }

        [Test]
        public static void EndingAScrollViewNoneOpenedFailsAndAnAbortedPassEmptiesTheStack()
        {
            GUIControlsScriptTests.WithList("stack", list =>
            {
                Exception thrown = null;
                GUIPass.Begin(GUIPass.MakeEvent(EventType.Repaint, 0, 0), list, 1);
                try
                {
                    GUI.EndScrollView();
                }
                catch (InvalidOperationException e)
                {
                    thrown = e;
                }
                GUIPass.End(list);
                Assert.IsTrue(thrown != null, "the runtime's empty-stack error reaches the handler");

                GUIPass.Begin(GUIPass.MakeEvent(EventType.Repaint, 0, 0), list, 1);
                UseScrollSkin();
                GUI.BeginScrollView(kScrollFrame, Vector2.zero, new Rect(0, 0, 50, 50));
                Assert.IsTrue(GUIPass.Call(typeof(GUI), "TopScrollViewState") != null, "the view is open");
                bool aborted = GUIPass.EndFromException(new GUIAbortException());
                // The engine clears the event the aborted pass leaves behind as it returns.
                Event.current = null;
                Assert.IsTrue(aborted, "the handler leaves with ExitGUI");
                Assert.IsTrue(GUIPass.Call(typeof(GUI), "TopScrollViewState") == null,
                              "and the pass's scroll views are gone");
            });
        }
    }
}
