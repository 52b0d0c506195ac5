using System;
using System.Collections;
using System.Collections.Generic;
using FenraEngine;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        // Runs the test's layout code from its GUI handler, as the engine's dispatch calls it.
        public class GUIAutoLayoutScript : MonoBehaviour
        {
            public static Action Body;

            void OnGUI()
            {
                if (Body != null)
                    Body();
            }
        }
    }

    // The automatic layout inside GUI passes: the layout event records, the event after it replays; requests,
    // replay errors and the layout-driven controls.
    public static class GUIAutoLayoutPassTests
    {
        // One pass with automatic layout on; a throwing handler closes the pass as the engine does and rethrows.
        internal static T Pass<T>(IDList list, EventType type, float x, float y, Func<T> body)
        {
            Event e = GUIPass.MakeEvent(type, x, y);
            NativeHooks.MakeGUISkinScript();
            GUIPass.Call(typeof(GUIUtility), "BeginGUI", e, 0, 1, true, list);
            T result;
            try
            {
                result = body();
            }
            catch (Exception exception)
            {
                GUIPass.EndFromException(exception);
                throw;
            }
            GUIPass.Call(typeof(GUIUtility), "EndGUI", true, false, list);
            return result;
        }

        internal static void Pass(IDList list, EventType type, Action body)
        {
            Pass(list, type, 0, 0, () =>
            {
                body();
                return 0;
            });
        }

        // The layout event, then the event itself, as the dispatch sends them to a behaviour that uses layout.
        internal static T Frame<T>(IDList list, EventType type, float x, float y, Func<T> body)
        {
            Pass(list, EventType.Layout, x, y, body);
            return Pass(list, type, x, y, body);
        }

        internal static void WithScene(string name, Action<TestScene, IDList> test)
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>(name));
                try
                {
                    test(scene, list);
                }
                finally
                {
                    GUIUtility.mouseControl = 0;
                    GUIPass.SetKeyboardControlQuietly(0);
                }
            }
        }

        private static GUIStyle Plain(int paddingX)
        {
            GUIStyle style = new GUIStyle();
            style.padding = new RectInsets(paddingX, paddingX, 2, 2);
            return style;
        }

        // The log without the test host's complaint that it has no font to measure text with.
        private static int OwnLogCount(TestScene scene)
        {
            return scene.Log.Count - scene.Count("Couldn't load default font or font material!");
        }

        private static List<GUIAutoLayoutEntry> Recorded()
        {
            return GUIAutoLayoutEngine.CurrentGroup().entries;
        }

        [Test]
        public static void AReplayThatDiffersFromItsLayoutEventRaises()
        {
            WithScene("replay", (scene, list) =>
            {
                Pass(list, EventType.Layout, () => GUIAutoLayout.Button("one"));
                ArgumentException past = Assert.Throws<ArgumentException>(
                    () => Pass(list, EventType.Repaint, () =>
                    {
                        GUIAutoLayout.Button("one");
                        GUIAutoLayout.Button("two");
                    }),
                    "one call more than the layout event");
                Assert.IsTrue(past.Message.Contains("entry 1 of a group of 1 entries in event type 7"),
                              "cursor, count and event type named: " + past.Message);

                Pass(list, EventType.Layout, () => GUIAutoLayout.Button("one"));
                ArgumentException mismatch = Assert.Throws<ArgumentException>(
                    () => Pass(list, EventType.Repaint, () =>
                    {
                        GUIAutoLayout.BeginRow();
                        GUIAutoLayout.EndRow();
                    }),
                    "a group opened where a control was recorded");
                Assert.IsTrue(mismatch.Message.Contains("recorded a control, in event type 7"), mismatch.Message);

                Pass(list, EventType.Layout, () =>
                {
                    GUIAutoLayout.BeginColumn();
                    GUIAutoLayout.EndColumn();
                });
                Assert.Throws<InvalidCastException>(() => Pass(list, EventType.Repaint, () =>
                {
                    GUIAutoLayout.BeginScrollView(Vector2.zero);
                    GUIAutoLayout.EndScrollView();
                }), "a plain group where a scroll view is opened");
                Assert.Throws<ArgumentException>(() => GUIPass.Call(typeof(GUIAutoLayoutEngine), "CreateGroup",
                                                                     typeof(GUIAutoLayoutEntry)),
                                                 "a group made of a class that is not a group class");
            });
        }

        [Test]
        public static void ScriptMistakesInSizesAndGroupsFailCleanly()
        {
            WithScene("mistakes", (scene, list) =>
            {
                ArgumentException closed = Assert.Throws<ArgumentException>(
                    () => Pass(list, EventType.Layout, () => GUIAutoLayout.EndColumn()), "one close too many");
                Assert.IsTrue(closed.Message.Contains("closed that was never opened"), closed.Message);

                // Sizes that are not finite are laid out as they come; the native draw skips such rectangles.
                Rect[] rects = Frame(list, EventType.Repaint, 0, 0, () =>
                {
                    GUIAutoLayout.Button("infinite", Plain(2), GUIAutoLayout.MinWidth(float.PositiveInfinity));
                    Rect infinite = GUIAutoLayoutEngine.LastRect();
                    GUIAutoLayout.Button("not a number", Plain(2), GUIAutoLayout.Height(float.NaN));
                    return new[] {infinite, GUIAutoLayoutEngine.LastRect()};
                });
                Assert.AreEqual((float)Screen.width, rects[0].width, "an infinite minimum: the screen's width");
                Assert.IsTrue(float.IsNaN(rects[1].height), "a height that is not a number stays one");
            });
        }

        [Test]
        public static void RequestsOnAUsedEventTakeNothingAndAGridRecordsNoRectangle()
        {
            WithScene("used", (scene, list) =>
            {
                Rect placeholder = new Rect(0, 0, 1, 1);
                GUIItemContent[] cells = {new GUIItemContent("a"), new GUIItemContent("b")};
                Pass(list, EventType.Layout, () => { });
                Pass(list, EventType.Used, () =>
                {
                    Assert.AreEqual(placeholder, GUIAutoLayoutEngine.RequestRect(10, 20), "a sized request");
                    Assert.AreEqual(placeholder, GUIAutoLayoutEngine.RequestRect(new GUIItemContent("x"), Plain(1)),
                                    "a content request");
                    Assert.AreEqual(placeholder, GUIAutoLayoutEngine.RequestAspectRect(2), "an aspect request");
                    Assert.AreEqual(placeholder, GUIAutoLayoutGridSizer.RequestRect(cells, 2, Plain(1), null),
                                    "a grid request");
                    Assert.AreEqual(0, Recorded().Count, "nothing recorded or consumed");
                });
                Pass(list, EventType.Layout, () =>
                {
                    Assert.AreEqual(new Rect(0, 0, 0, 0), GUIAutoLayoutGridSizer.RequestRect(cells, 2, Plain(1), null),
                                    "a grid request during layout");
                    GUIStyle wrapping = Plain(1);
                    wrapping.wordWrap = true;
                    GUIAutoLayoutEngine.RequestRect(new GUIItemContent("wrapping words"), wrapping);
                    Assert.IsTrue(Recorded()[1] is GUIAutoLayoutWordWrapSizer, "wrapped text follows its width");
                });
            });
        }

        [Test]
        public static void LastRectIsTheControlJustLaidOutAndLogsWhereThereIsNone()
        {
            WithScene("last", (scene, list) =>
            {
                GUIStyle style = Plain(5);
                Func<Rect[]> body = () =>
                {
                    Rect[] seen = new Rect[3];
                    GUIAutoLayout.Button("a", style, GUIAutoLayout.Width(120));
                    seen[0] = GUIAutoLayoutEngine.LastRect();
                    GUIAutoLayout.BeginColumn();
                    seen[1] = GUIAutoLayoutEngine.LastRect();
                    GUIAutoLayout.Button("b", style);
                    seen[2] = GUIAutoLayoutEngine.LastRect();
                    GUIAutoLayout.EndColumn();
                    return seen;
                };
                Rect[] layout = Pass(list, EventType.Layout, 0, 0, body);
                Assert.AreEqual(new Rect(0, 0, 1, 1), layout[0], "the placeholder during layout");
                Assert.AreEqual(0, OwnLogCount(scene), "without a message: " + scene.LogText());
                Rect[] repaint = Pass(list, EventType.Repaint, 0, 0, body);
                float height = style.CalcSize(new GUIItemContent("a")).y;
                Assert.AreEqual(new Rect(0, 0, 120, height), repaint[0], "the fixed-width button");
                Assert.AreEqual(new Rect(0, 0, 1, 1), repaint[1], "right after opening a group");
                Assert.AreEqual(1, scene.Count("LastRect was asked for before any control of its layout group"),
                                "logged once: " + scene.LogText());
                Assert.AreEqual(new Rect(0, height, 120, height), repaint[2],
                                "the root is as wide as its widest entry and the column's button spans it");

                Rect wide = Frame(list, EventType.Repaint, 0, 0, () =>
                {
                    GUIAutoLayout.Button("c", style, GUIAutoLayout.MinWidth(Screen.width + 500));
                    return GUIAutoLayoutEngine.LastRect();
                });
                Assert.AreEqual((float)Screen.width, wide.width, "the root no wider than the screen");
            });
        }

        [Test]
        public static void ALayoutButtonClicksWhereItWasLaidOut()
        {
            WithScene("button", (scene, list) =>
            {
                GUIStyle style = Plain(20);
                Func<bool> button = () =>
                {
                    GUIAutoLayout.Gap(40);
                    return GUIAutoLayout.Button("press", style, GUIAutoLayout.Width(60), GUIAutoLayout.Height(30));
                };
                Assert.IsFalse(Pass(list, EventType.Layout, 5, 45, button), "false on the layout event");
                Assert.IsFalse(Frame(list, EventType.MouseDown, 5, 5, button), "a press above it, in the gap, misses");
                Assert.IsTrue(GUIUtility.mouseControl == 0, "no control took it");
                Assert.IsFalse(Frame(list, EventType.MouseDown, 5, 45, button), "pressed below the gap");
                Assert.IsTrue(Frame(list, EventType.MouseUp, 5, 45, button), "released over its laid-out rectangle");
            });
        }

        [Test]
        public static void AFocusedTextFieldIsMeasuredWithItsCompositionAndReturnsTheTextWithout()
        {
            WithScene("composition", (scene, list) =>
            {
                // Wrapping, so that the entry keeps a copy of the content it was measured with.
                GUIStyle style = Plain(3);
                style.wordWrap = true;
                Func<string> field = () => GUIAutoLayout.TextField("ab", style, GUIAutoLayout.Width(100),
                                                                   GUIAutoLayout.Height(30));
                Frame(list, EventType.MouseDown, 2, 2, field);
                Assert.IsTrue(GUIUtility.keyboardControl != 0, "the press focused the field");
                NativeHooks.SetCompositionString("xyz");
                try
                {
                    string shown = Pass(list, EventType.Layout, 0, 0, () =>
                    {
                        string text = field();
                        GUIAutoLayoutWordWrapSizer measured = (GUIAutoLayoutWordWrapSizer)Recorded()[0];
                        Assert.AreEqual("abxyz", measured.content.text, "measured with the composition");
                        return text;
                    });
                    Assert.AreEqual("ab", shown, "the text without the composition");
                }
                finally
                {
                    NativeHooks.SetCompositionString("");
                }
            });
        }

        [Test]
        public static void EveryLayoutTextFieldIsSingleLineAndEveryTextAreaMultiLine()
        {
            GUIStyle style = Plain(3);
            GUIAutoLayoutOption[] size = {GUIAutoLayout.Width(100), GUIAutoLayout.Height(30)};
            Func<string>[] forms = {
                () => GUIAutoLayout.TextField("t", size), () => GUIAutoLayout.TextField("t", 5, size),
                () => GUIAutoLayout.TextField("t", style, size), () => GUIAutoLayout.TextField("t", 5, style, size),
                () => GUIAutoLayout.TextArea("t", size), () => GUIAutoLayout.TextArea("t", 5, size),
                () => GUIAutoLayout.TextArea("t", style, size), () => GUIAutoLayout.TextArea("t", 5, style, size),
            };
            for (int form = 0; form < forms.Length; ++form)
            {
                WithScene("lines" + form, (scene, list) =>
                {
                    Frame(list, EventType.MouseDown, 2, 2, forms[form]);
                    GUITextEditState state = (GUITextEditState)GUIUtility.FindControlState(typeof(GUITextEditState),
                                                                                          GUIUtility.keyboardControl);
                    Assert.IsTrue(state != null, form + ": the press focused the field");
                    Assert.AreEqual(form >= 4, state.multiline, form + ": the line kind");
                });
            }
        }

        private static GUIStyle Segment(string name, float width, float height, int left, int right)
        {
            GUIStyle style = new GUIStyle();
            style.name = name;
            style.fixedWidth = width;
            style.fixedHeight = height;
            style.margin = new RectInsets(left, right, 0, 0);
            return style;
        }

        [Test]
        public static void AToolbarIsMeasuredSegmentBySegmentWithCollapsedMargins()
        {
            WithScene("toolbar", (scene, list) => Pass(list, EventType.Layout, () =>
            {
                GUISkin skin = GUIPass.NewSkin();
                GUIStyle segment = Segment("seg", 5, 5, 0, 0);
                GUIStyle plain = Segment("plain", 5, 5, 7, 9);
                skin.extraStyles = new GUIStyle[] {segment, plain, Segment("segleft", 30, 14, 1, 2),
                                                   Segment("segmid", 40, 12, 3, 4), Segment("segright", 50, 8, 5, 6)};
                GUI.skin = skin;
                GUIAutoLayout.Toolbar(0, new[] {"a", "b", "c", "d"}, segment);
                // Widest 50 (the last) and tallest 14 (the first); margins 1 + max(2, 3) + 4 + max(4, 5) + 6.
                Assert.AreEqual("219 219 14 14", Recorded()[0].minWidth + " " + Recorded()[0].maxWidth + " " +
                                                     Recorded()[0].minHeight + " " + Recorded()[0].maxHeight,
                                "four segments: 50 x 4 + 19 by 14");
                GUIAutoLayout.Toolbar(0, new string[0], plain);
                Assert.AreEqual("7 0", Recorded()[1].minWidth + " " + Recorded()[1].minHeight,
                                "no segments: the style's left margin by nothing");
            }));
        }

        [Test]
        public static void SlidersAndPasswordFieldsAreMeasuredInTheirOwnStyles()
        {
            WithScene("measured", (scene, list) => Pass(list, EventType.Layout, () =>
            {
                GUIStyle track = new GUIStyle();
                track.fixedHeight = 12;
                track.padding = new RectInsets(5, 5, 0, 0);
                Assert.AreEqual(3f, GUIAutoLayout.HorizontalSlider(3, 0, 10, track, GUIStyle.none),
                                "the value back on the layout event");
                Assert.AreEqual(12f, Recorded()[0].maxHeight, "the track's own height");
                Assert.IsTrue(object.ReferenceEquals(track, Recorded()[0].style), "measured in the track style");
                GUIAutoLayout.PasswordField("secret", '*', Plain(9));
                Assert.IsTrue(object.ReferenceEquals(GUI.skin.textField, Recorded()[1].style),
                              "a password field measures in the skin's text field style whatever draws it");
            }));
        }

        [Test]
        public static void ALayoutScrollViewHandsOnAContentAreaAsWideAsItsContent()
        {
            WithScene("scroll view", (scene, list) =>
            {
                // 10-point bars whose thumbs and buttons the skin has, of no size.
                GUIStyle bar = Segment("lbar", 10, 10, 0, 0);
                GUISkin skin = GUIPass.NewSkin();
                List<GUIStyle> parts = new List<GUIStyle> {bar};
                foreach (string part in new[] {"thumb", "leftbutton", "rightbutton", "upbutton", "downbutton"})
                    parts.Add(Segment("lbar" + part, 0, 0, 0, 0));
                skin.extraStyles = parts.ToArray();
                float[] seen = Frame(list, EventType.Repaint, 0, 0, () =>
                {
                    GUI.skin = skin;
                    GUIAutoLayout.BeginRegion(new Rect(0, 0, 300, 200));
                    Vector2 scroll = GUIAutoLayout.BeginScrollView(new Vector2(50, 0), bar, bar);
                    GUIAutoLayoutScrollGroup group = (GUIAutoLayoutScrollGroup)GUIAutoLayoutEngine.CurrentGroup();
                    GUIAutoLayout.Button("wide", Plain(2), GUIAutoLayout.MinWidth(400), GUIAutoLayout.Height(20));
                    GUIAutoLayout.EndScrollView();
                    GUIAutoLayout.EndRegion();
                    return new[] {scroll.x, group.viewWidth, group.rect.width};
                });
                Assert.AreEqual("50 400 300", seen[0] + " " + seen[1] + " " + seen[2],
                                "scrolled across a 400-wide content area in a 300-wide view");
            });
        }

        [Test]
        public static void GapsRunAlongTheOpenGroupAndAStretchGapPushesItsNeighboursApart()
        {
            WithScene("gaps", (scene, list) =>
            {
                Pass(list, EventType.Layout, () =>
                {
                    GUIAutoLayout.Gap(10);
                    GUIAutoLayout.BeginRow();
                    GUIAutoLayout.Gap(10);
                    GUIAutoLayoutEntry across = Recorded()[0];
                    GUIAutoLayout.EndRow();
                    GUIAutoLayoutEntry down = Recorded()[0];
                    Assert.AreEqual("0 10", down.maxWidth + " " + down.maxHeight, "in a column: 10 high");
                    Assert.AreEqual("10 0", across.maxWidth + " " + across.maxHeight, "in a row: 10 wide");
                });

                GUIStyle style = Plain(6);
                float a = style.CalcSize(new GUIItemContent("a")).x;
                float b = style.CalcSize(new GUIItemContent("bb")).x;
                float width = a + b + 10002 * 2;
                Rect[] rects = Frame(list, EventType.Repaint, 0, 0, () =>
                {
                    Rect[] seen = new Rect[2];
                    GUIAutoLayout.BeginRegion(new Rect(0, 0, width, 40));
                    GUIAutoLayout.BeginRow();
                    GUIAutoLayout.Button("a", style);
                    seen[0] = GUIAutoLayoutEngine.LastRect();
                    GUIAutoLayout.StretchGap();
                    GUIAutoLayout.Button("bb", style);
                    seen[1] = GUIAutoLayoutEngine.LastRect();
                    GUIAutoLayout.EndRow();
                    GUIAutoLayout.EndRegion();
                    return seen;
                });
                Assert.AreEqual("0 " + Mathf.Round(a + 2), rects[0].x + " " + rects[0].width,
                                "the first at the start, 2 wider");
                Assert.AreEqual(Mathf.Round(b + 2), rects[1].width, "the second 2 wider: each 1/10002 of the spare");
                Assert.IsTrue(Mathf.Abs(rects[1].xMax - width) <= 1, "the second at the end: " + rects[1]);
            });
        }

        [Test]
        public static void ARegionLaysOutFromItsCornerInExactlyItsSizeAndClosesOnEveryEvent()
        {
            WithScene("region", (scene, list) =>
            {
                Rect area = new Rect(100, 50, 200, 300);
                GUIStyle style = Plain(4);
                object[] seen = Frame(list, EventType.Repaint, 0, 0, () =>
                {
                    GUIAutoLayout.BeginRegion(area);
                    Rect region = GUIAutoLayoutEngine.CurrentGroup().rect;
                    Vector2 corner = GUIUtility.GUIPointToScreen(Vector2.zero);
                    GUIAutoLayout.Button("inside", style, GUIAutoLayout.MinWidth(500), GUIAutoLayout.MinHeight(900));
                    Rect button = GUIAutoLayoutEngine.LastRect();
                    GUIAutoLayout.EndRegion();
                    return new object[] {region, corner, button};
                });
                Assert.AreEqual(area, seen[0], "the region's group is exactly the rectangle given");
                Assert.AreEqual(new Vector2(100, 50), seen[1], "its content clipped at its corner");
                Assert.AreEqual(new Rect(0, 0, 200, 900), seen[2],
                                "laid out from (0, 0) across the region's own width");

                Pass(list, EventType.Used, () =>
                {
                    GUIAutoLayoutGroup root = GUIAutoLayoutEngine.CurrentGroup();
                    GUIAutoLayout.BeginRegion(area);
                    GUIAutoLayout.EndRegion();
                    Assert.IsTrue(object.ReferenceEquals(root, GUIAutoLayoutEngine.CurrentGroup()),
                                  "a used event closes the region's group too");
                    Assert.AreEqual(Vector2.zero, GUIUtility.GUIPointToScreen(Vector2.zero), "and its clip");
                });
                Assert.AreEqual(0, OwnLogCount(scene), "a balanced clip stack: " + scene.LogText());
            });
        }

        private static void Dispatch(EventType type, float x, float y)
        {
            NativeHooks.DispatchThroughGUIManager((int)type, x, y);
        }

        [Test]
        public static void ALayoutWindowTakesItsRecordsRectangleAndWritesAChangedOneBack()
        {
            GUIPass.SetField(typeof(GUI), "s_FocusedWindow", -1);
            using (TestScene scene = new TestScene())
            {
                scene.Add<Behaviours.GUIAutoLayoutScript>("window");
                Rect given = new Rect(50, 40, 300, 200);
                Rect returned = given;
                int clicks = 0;
                GUIStyle style = Plain(8);
                Behaviours.GUIAutoLayoutScript.Body = () =>
                {
                    returned = GUIAutoLayout.Window(7, given, id =>
                    {
                        if (GUIAutoLayout.Button("in the window", style))
                            ++clicks;
                    }, "layout window");
                };
                try
                {
                    Dispatch(EventType.Repaint, -1, -1);
                    IDictionary caches = (IDictionary)GUIPass.Field(typeof(GUIAutoLayoutEngine), "cachesByWindow");
                    GUIAutoLayoutGroup top = ((GUIAutoLayoutCache)caches[7]).openGroup;
                    Assert.IsTrue(top.windowGroup && top.localOrigin, "the window's top group, from its own origin");
                    Rect laidOut = new Rect(50, 40, top.maxWidth, top.maxHeight);
                    Assert.IsTrue(laidOut.width < given.width, "the content is narrower than the rectangle given");
                    Dispatch(EventType.Repaint, -1, -1);
                    Assert.AreEqual(laidOut, returned, "the moved rectangle handed back to the declaration");

                    Rect button = top.entries[0].rect;
                    float x = laidOut.x + button.x + 2;
                    float y = laidOut.y + button.y + 2;
                    Dispatch(EventType.MouseDown, x, y);
                    Dispatch(EventType.MouseUp, x, y);
                    Assert.AreEqual(1, clicks, "the window's button clicks where it was laid out");
                }
                finally
                {
                    Behaviours.GUIAutoLayoutScript.Body = null;
                    Dispatch(EventType.Repaint, -1, -1);
                    GUIUtility.mouseControl = 0;
                }
            }
        }
    }
}
