using System;
using FenraEngine;

namespace FenraEngineTests
{
    // The controls' internal steps, reached by reflection as the tests reach the pass's.
    internal static class GUIControlSteps
    {
        public static int LastDrawFlags
        {
            get { return (int)GUIPass.Field(typeof(GUIStyle), "s_LastDrawFlags"); }
            set { GUIPass.SetField(typeof(GUIStyle), "s_LastDrawFlags", value); }
        }

        public static InternalDrawTextureArguments LastTexture
        {
            get { return (InternalDrawTextureArguments)GUIPass.Field(typeof(GUI), "s_LastTextureArguments"); }
            set { GUIPass.SetField(typeof(GUI), "s_LastTextureArguments", value); }
        }

        public static GUIStyle[] SegmentStyles(GUIStyle style)
        {
            object[] args = {style, null, null, null};
            GUIPass.Call(typeof(GUI), "FindSegmentStyles", args);
            return new GUIStyle[] {(GUIStyle)args[0], (GUIStyle)args[1], (GUIStyle)args[2], (GUIStyle)args[3]};
        }

        public static string Suffix(string name)
        {
            return (string)GUIPass.Field(typeof(GUI), name);
        }

        public static Rect[] CellRects(Rect position, int count, int columns, float width, float height,
                                       GUIStyle style)
        {
            return (Rect[])GUIPass.Call(typeof(GUI), "GridCellRects", position, count, columns, width, height, style,
                                        style, style, style, false);
        }

        public static int CellAt(Rect[] cells, Vector2 point, bool nearest)
        {
            return (int)GUIPass.Call(typeof(GUI), "GridCellAt", cells, point, nearest);
        }

        public static bool TextureRectangles(Rect position, ScaleMode mode, float aspect, out Rect screen,
                                             out Rect source)
        {
            object[] args = {position, mode, aspect, null, null};
            bool drawn = (bool)GUIPass.Call(typeof(GUI), "TextureRectangles", args);
            screen = (Rect)args[3];
            source = (Rect)args[4];
            return drawn;
        }

        public static Color32 ToBytes(Color color)
        {
            return (Color32)GUIPass.Call(typeof(GUI), "ToBytes", color);
        }

        public static Color CursorColorAt(Color cursor, float speed, double elapsed)
        {
            return (Color)GUIPass.Call(typeof(GUIStyle), "CursorColorAt", cursor, speed, elapsed);
        }
    }

    // The basic controls over a run of events, each in its own pass as the engine sends them: what they return,
    // who holds the pointer after them, what they change and what they hand to the drawing.
    public static class GUIControlsScriptTests
    {
        private static readonly Rect kControl = new Rect(10, 10, 100, 20);

        internal static T InPass<T>(IDList list, EventType type, float x, float y, Func<T> control)
        {
            Event e = GUIPass.MakeEvent(type, x, y);
            e.button = 1;
            GUIPass.Begin(e, list, 1);
            try
            {
                return control();
            }
            finally
            {
                GUIPass.End(list);
            }
        }

        internal static void WithList(string name, Action<IDList> test)
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>(name));
                try
                {
                    test(list);
                }
                finally
                {
                    GUIUtility.mouseControl = 0;
                }
            }
        }

        [Test]
        public static void AButtonClicksOnlyWhenReleasedOverItWithAnyMouseButton()
        {
            WithList("button", list =>
            {
                Func<bool> button = () => GUI.Button(kControl, "Press");
                Assert.IsFalse(InPass(list, EventType.MouseDown, 20, 20, button), "pressed");
                Assert.IsTrue(GUIUtility.mouseControl != 0, "takes the mouse (the right button)");
                Assert.IsTrue(InPass(list, EventType.MouseUp, 20, 20, button), "released over it");
                Assert.AreEqual(0, GUIUtility.mouseControl, "releases the mouse");

                InPass(list, EventType.MouseDown, 20, 20, button);
                Assert.IsFalse(InPass(list, EventType.MouseUp, 500, 20, button), "released outside");
                Assert.AreEqual(0, GUIUtility.mouseControl, "still releases the mouse");

                InPass(list, EventType.MouseDown, 500, 20, button);
                Assert.AreEqual(0, GUIUtility.mouseControl, "a press outside takes nothing");
                Assert.IsFalse(InPass(list, EventType.MouseUp, 20, 20, button), "then a release inside");
            });
        }

        [Test]
        public static void ARepeatButtonIsTrueOnEachRepaintWhileHeldOverIt()
        {
            WithList("repeat", list =>
            {
                Func<bool> repeat = () => GUI.RepeatButton(kControl, "Hold");
                Assert.IsFalse(InPass(list, EventType.Repaint, 20, 20, repeat), "not held");
                Assert.IsFalse(InPass(list, EventType.MouseDown, 20, 20, repeat), "the press itself");
                Assert.IsTrue(InPass(list, EventType.Repaint, 20, 20, repeat), "held over it");
                Assert.IsTrue(InPass(list, EventType.Repaint, 25, 15, repeat), "and on the next repaint");
                Assert.IsFalse(InPass(list, EventType.Repaint, 500, 20, repeat), "held outside");
                Assert.IsTrue(InPass(list, EventType.MouseUp, 20, 20, repeat), "released over it");
                Assert.IsFalse(InPass(list, EventType.Repaint, 20, 20, repeat), "let go");
            });
        }

        [Test]
        public static void AToggleFlipsOnlyWhenReleasedOverIt()
        {
            WithList("toggle", list =>
            {
                Func<bool> toggle = () =>
                {
                    bool value = GUI.Toggle(kControl, false, "Toggle");
                    return value;
                };
                InPass(list, EventType.MouseDown, 20, 20, toggle);
                bool changed = true;
                Assert.IsFalse(InPass(list, EventType.MouseUp, 500, 20, () =>
                {
                    bool value = toggle();
                    changed = GUI.changed;
                    return value;
                }), "released outside keeps the value");
                Assert.IsFalse(changed, "and leaves changed");
                Assert.AreEqual(0, GUIUtility.mouseControl, "the mouse is released");

                InPass(list, EventType.MouseDown, 20, 20, toggle);
                Assert.IsTrue(InPass(list, EventType.MouseUp, 20, 20, () =>
                {
                    bool value = toggle();
                    changed = GUI.changed;
                    return value;
                }), "released over it flips");
                Assert.IsTrue(changed, "and sets changed");
                InPass(list, EventType.Repaint, 500, 20, () => GUI.Toggle(kControl, true, "Toggle"));
                Assert.AreEqual(4, GUIControlSteps.LastDrawFlags, "an on toggle draws on");
            });
        }

        [Test]
        public static void ToolbarSegmentsTakeTheirStylesBySuffix()
        {
            WithList("segments", list => InPass(list, EventType.Layout, 0, 0, () =>
            {
                GUISkin skin = GUIPass.NewSkin();
                GUIStyle left = new GUIStyle();
                left.name = "buttonleft";
                GUIStyle mid = new GUIStyle();
                mid.name = "buttonmid";
                GUIStyle right = new GUIStyle();
                right.name = "buttonright";
                GUI.skin = skin;
                GUIStyle[] found = GUIControlSteps.SegmentStyles(null);
                GUIStyle style = found[0], first = found[1], middle = found[2], last = found[3];
                Assert.IsTrue(object.ReferenceEquals(skin.button, style), "null takes the skin's button");
                Assert.IsTrue(object.ReferenceEquals(style, first) && object.ReferenceEquals(style, middle) &&
                                  object.ReferenceEquals(style, last),
                              "no segment styles: the style itself");
                skin.extraStyles = new GUIStyle[] {mid};
                found = GUIControlSteps.SegmentStyles(style);
                first = found[1];
                middle = found[2];
                last = found[3];
                Assert.IsTrue(object.ReferenceEquals(mid, first) && object.ReferenceEquals(mid, last),
                              "the ends fall back to the middle");
                skin.extraStyles = new GUIStyle[] {left, mid, right};
                found = GUIControlSteps.SegmentStyles(style);
                first = found[1];
                middle = found[2];
                last = found[3];
                Assert.IsTrue(object.ReferenceEquals(left, first), "the first under the 4-letter suffix");
                Assert.IsTrue(object.ReferenceEquals(mid, middle), "the middle under the 3-letter one");
                Assert.IsTrue(object.ReferenceEquals(right, last), "the last");
                Assert.AreEqual(4, GUIControlSteps.Suffix("kFirstSegment").Length, "first suffix");
                Assert.AreEqual(3, GUIControlSteps.Suffix("kMiddleSegment").Length, "middle suffix");
                FenraEngine.Object.DestroyImmediate(skin);
                return 0;
            }));
        }

        [Test]
        public static void GridCellsRowsAndTheNearestCell()
        {
            GUIStyle plain = new GUIStyle();
            Rect[] cells = GUIControlSteps.CellRects(new Rect(0, 0, 200, 90), 5, 2, 100, 30, plain);
            Assert.AreEqual(5, cells.Length, "five cells");
            Assert.AreEqual(new Rect(0, 60, 100, 30), cells[4], "the fifth alone on the third row, at the left");
            Assert.AreEqual(new Rect(100, 30, 100, 30), cells[3], "the fourth on the second row, at the right");
            Assert.AreEqual(2, GUIControlSteps.CellAt(cells, new Vector2(50, 45), false), "a cell under the point");
            Assert.AreEqual(-1, GUIControlSteps.CellAt(cells, new Vector2(50, 100), false), "none without nearest");
            Assert.AreEqual(4, GUIControlSteps.CellAt(cells, new Vector2(50, 100), true), "the nearest: the fifth");
            Assert.AreEqual(3, GUIControlSteps.CellAt(cells, new Vector2(150, 80), true), "the fourth, 20 above");
            Assert.AreEqual(0, GUIControlSteps.CellAt(cells, new Vector2(100, -10), true), "a tie keeps the earlier");
            Assert.AreEqual(-1, GUIControlSteps.CellAt(new Rect[0], new Vector2(0, 0), true), "no cells");
        }

        [Test]
        public static void ReleasingOutsideAGridSelectsTheNearestCell()
        {
            WithList("grid", list =>
            {
                string[] cells = {"A", "B", "C", "D", "E"};
                Rect grid = new Rect(0, 0, 200, 90);
                Func<int> draw = () => GUI.SelectionGrid(grid, 0, cells, 2, GUIStyle.none);
                Assert.AreEqual(0, InPass(list, EventType.MouseDown, 150, 45, draw), "the press keeps the selection");
                bool changed = false;
                int selected = InPass(list, EventType.MouseUp, 50, 130, () =>
                {
                    int value = draw();
                    changed = GUI.changed;
                    return value;
                });
                Assert.AreEqual(4, selected, "released below the third row: the fifth cell is nearest");
                Assert.IsTrue(changed, "changed");
                Assert.AreEqual(0, GUIUtility.mouseControl, "the mouse is released");

                int before = 0;
                int after = 0;
                int kept = InPass(list, EventType.Repaint, 0, 0, () =>
                {
                    before = GUIUtility.NextControlID(FocusKind.PointerOnly);
                    int value = GUI.SelectionGrid(grid, 3, new string[0], 2, GUIStyle.none);
                    after = GUIUtility.NextControlID(FocusKind.PointerOnly);
                    return value;
                });
                Assert.AreEqual(3, kept, "no cells: the selection unchanged");
                Assert.AreEqual(before + 1, after, "and no control ID taken");
            });
        }

        [Test]
        public static void ALabelCapturesItsTooltipUnderThePointerAndDrawsOnlyOnRepaint()
        {
            WithList("label", list =>
            {
                GUIItemContent tip = new GUIItemContent("text", "the tip");
                GUIControlSteps.LastDrawFlags = -1;
                InPass(list, EventType.MouseMove, 20, 20, () =>
                {
                    GUI.Label(kControl, tip);
                    Assert.AreEqual("the tip", GUI.tooltip, "captured under the pointer");
                    Assert.AreEqual(new Rect(10, 10, 100, 20), GUI.tooltipRect, "with the label's rectangle");
                    return 0;
                });
                Assert.AreEqual(-1, GUIControlSteps.LastDrawFlags, "nothing drawn outside repaint");
                InPass(list, EventType.Repaint, 500, 20, () =>
                {
                    GUI.Label(kControl, tip);
                    Assert.AreEqual("", GUI.tooltip, "nothing captured away from it");
                    GUI.Label(kControl, new GUIItemContent("text", ""));
                    return 0;
                });
                Assert.AreEqual(0, GUIControlSteps.LastDrawFlags, "drawn on repaint with no flags");
                InPass(list, EventType.Repaint, 20, 20, () =>
                {
                    GUI.Label(kControl, new GUIItemContent("text", ""));
                    Assert.AreEqual("", GUI.tooltip, "an empty tooltip captures nothing");
                    return 0;
                });
            });
        }

        [Test]
        public static void TextureScaleModesPlaceTheImage()
        {
            Rect position = new Rect(10, 20, 100, 50);
            Rect screen, source;
            Assert.IsTrue(GUIControlSteps.TextureRectangles(position, ScaleMode.StretchToFill, 4, out screen, out source), "0");
            Assert.AreEqual(position, screen, "stretch: the rectangle");
            Assert.AreEqual(new Rect(0, 0, 1, 1), source, "stretch: the whole image");
            // An image twice the rectangle's aspect shows its middle half.
            GUIControlSteps.TextureRectangles(position, ScaleMode.ScaleAndCrop, 4, out screen, out source);
            Assert.AreEqual(position, screen, "crop: the rectangle");
            Assert.AreEqual(new Rect(0.25f, 0, 0.5f, 1), source, "crop: the middle half");
            GUIControlSteps.TextureRectangles(position, ScaleMode.ScaleAndCrop, 1, out screen, out source);
            Assert.AreEqual(new Rect(0, 0.25f, 1, 0.5f), source, "crop of a taller image");
            GUIControlSteps.TextureRectangles(position, ScaleMode.ScaleToFit, 4, out screen, out source);
            Assert.AreEqual(new Rect(10, 32.5f, 100, 25), screen, "fit a wider image");
            Assert.AreEqual(new Rect(0, 0, 1, 1), source, "fit: the whole image");
            GUIControlSteps.TextureRectangles(position, ScaleMode.ScaleToFit, 1, out screen, out source);
            Assert.AreEqual(new Rect(35, 20, 50, 50), screen, "fit a taller image");
            Assert.IsFalse(GUIControlSteps.TextureRectangles(position, (ScaleMode)3, 1, out screen, out source), "3 draws nothing");

            Color32 bytes = GUIControlSteps.ToBytes(new Color(2, -1, 0.5f, 1));
            Assert.AreEqual(new Color32(255, 0, 127, 255), bytes, "the colour clamped to bytes");
        }

        [Test]
        public static void DrawTextureHandsTheRecordDownOnRepaintOnly()
        {
            WithList("texture", list =>
            {
                Texture2D image = new Texture2D(8, 4);
                GUIControlSteps.LastTexture = new InternalDrawTextureArguments();
                InPass(list, EventType.MouseDown, 0, 0, () =>
                {
                    GUI.DrawTexture(kControl, image);
                    return 0;
                });
                Assert.IsTrue(GUIControlSteps.LastTexture.texture == null, "nothing outside repaint");
                InPass(list, EventType.Repaint, 0, 0, () =>
                {
                    GUI.color = new Color(1, 0.5f, 0, 1);
                    GUI.DrawTexture(new Rect(0, 0, 100, 100), image, ScaleMode.ScaleToFit, false);
                    return 0;
                });
                InternalDrawTextureArguments drawn = GUIControlSteps.LastTexture;
                Assert.IsTrue(drawn.texture == image, "the image");
                Assert.AreEqual(new Rect(0, 25, 100, 50), drawn.screenRect, "its aspect from its size");
                Assert.AreEqual(new Color32(255, 127, 0, 255), drawn.color, "the GUI colour");
                Assert.IsTrue(drawn.mat == GUI.blitMaterial, "no blending: the blit material");
                Assert.AreEqual(0, drawn.leftBorder + drawn.rightBorder + drawn.topBorder + drawn.bottomBorder,
                                "no borders");
                FenraEngine.Object.DestroyImmediate(image);
            });
        }
    }
}
