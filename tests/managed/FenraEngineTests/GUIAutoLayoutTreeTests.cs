using System;
using System.Collections.Generic;
using FenraEngine;

namespace FenraEngineTests
{
    // The layout engine's records on their own: options, measuring and placing of hand-built trees, the scroll
    // group and the three special entries. Each case is a tree and the rectangles it must come out with.
    public static class GUIAutoLayoutTreeTests
    {
        // A style of the given margins (left, right, top, bottom) that stretches as asked.
        internal static GUIStyle Margins(int left, int right, int top, int bottom, bool stretch)
        {
            GUIStyle style = new GUIStyle();
            style.margin = new RectInsets(left, right, top, bottom);
            style.stretchWidth = stretch;
            return style;
        }

        internal static GUIStyle Padding(int left, int right, int top, int bottom)
        {
            GUIStyle style = new GUIStyle();
            style.padding = new RectInsets(left, right, top, bottom);
            return style;
        }

        internal static GUIAutoLayoutEntry Fixed(float width, float height, GUIStyle style)
        {
            return new GUIAutoLayoutEntry(width, width, height, height, style);
        }

        internal static GUIAutoLayoutGroup Group(bool vertical, GUIStyle style, params GUIAutoLayoutEntry[] children)
        {
            GUIAutoLayoutGroup group = new GUIAutoLayoutGroup();
            group.style = style;
            group.vertical = vertical;
            foreach (GUIAutoLayoutEntry child in children)
                group.Add(child);
            return group;
        }

        // Both passes, widths first as the engine runs them.
        internal static void Layout(GUIAutoLayoutEntry top, Rect at)
        {
            top.MeasureWidth();
            top.PlaceHorizontally(at.x, at.width);
            top.MeasureHeight();
            top.PlaceVertically(at.y, at.height);
        }

        private static GUIAutoLayoutOption Option(int kind, object value)
        {
            return new GUIAutoLayoutOption((GUIAutoLayoutOptionKind)kind, value);
        }

        private struct OptionCase
        {
            public string what;
            public float maxWidthBefore;
            public GUIAutoLayoutOption[] options;
            // min width, max width, width share, min height, max height, height share
            public float[] expected;
        }

        [Test]
        public static void OptionsApplyInOrderAndEachAdjustsTheOtherBound()
        {
            OptionCase[] cases = {
                new OptionCase {what = "a min width raises a smaller max", maxWidthBefore = 30,
                                options = new[] {GUIAutoLayout.MinWidth(50)},
                                expected = new float[] {50, 50, 1, 0, 0, 0}},
                new OptionCase {what = "and a max of 0", maxWidthBefore = 0,
                                options = new[] {GUIAutoLayout.MinWidth(50)},
                                expected = new float[] {50, 50, 1, 0, 0, 0}},
                new OptionCase {what = "a later max below the min lowers the min and stops the stretch",
                                maxWidthBefore = 0,
                                options = new[] {GUIAutoLayout.MinWidth(50), GUIAutoLayout.MaxWidth(20)},
                                expected = new float[] {20, 20, 0, 0, 0, 0}},
                new OptionCase {what = "a fixed width", maxWidthBefore = 90, options = new[] {GUIAutoLayout.Width(40)},
                                expected = new float[] {40, 40, 0, 0, 0, 0}},
                new OptionCase {what = "a max height above the min", maxWidthBefore = 0,
                                options = new[] {GUIAutoLayout.MinHeight(10), GUIAutoLayout.MaxHeight(25)},
                                expected = new float[] {0, 0, 1, 10, 25, 0}},
                new OptionCase {what = "the stretch builders store shares", maxWidthBefore = 0,
                                options = new[] {GUIAutoLayout.StretchWidth(false), GUIAutoLayout.StretchHeight(true)},
                                expected = new float[] {0, 0, 0, 0, 0, 1}},
                new OptionCase {what = "kinds 8 to 13 and from 14 change no entry", maxWidthBefore = 0,
                                options = new[] {Option(8, "x"), Option(12, null), Option(13, 5), Option(14, 2f),
                                                 Option(99, 1)},
                                expected = new float[] {0, 0, 1, 0, 0, 0}},
            };
            foreach (OptionCase c in cases)
            {
                GUIAutoLayoutEntry entry = new GUIAutoLayoutEntry(0, c.maxWidthBefore, 0, 0, new GUIStyle());
                entry.ApplyOptions(c.options);
                float[] actual = {entry.minWidth, entry.maxWidth, entry.stretchWidth, entry.minHeight,
                                  entry.maxHeight, entry.stretchHeight};
                Assert.AreEqual(string.Join(" ", Array.ConvertAll(c.expected, v => v.ToString())),
                                string.Join(" ", Array.ConvertAll(actual, v => v.ToString())), c.what);
            }

            GUIAutoLayoutEntry plain = new GUIAutoLayoutEntry(0, 0, 0, 0, new GUIStyle());
            Assert.Throws<InvalidCastException>(() => plain.ApplyOptions(new[] {Option(2, 50)}),
                                                "an int where a min width's float belongs");
            Assert.Throws<InvalidCastException>(() => plain.ApplyOptions(new[] {Option(6, 1f)}),
                                                "a float where a stretch share's int belongs");
            GUIAutoLayoutGroup group = new GUIAutoLayoutGroup();
            group.ApplyOptions(new[] {Option(13, 7), Option(9, 3)});
            Assert.AreEqual(7f, group.spacing, "kind 13 sets a group's spacing");
            Assert.IsFalse(group.widthOptionSet || group.heightOptionSet, "spacing sets no size flag");
            group.ApplyOptions(new[] {GUIAutoLayout.MinWidth(1), GUIAutoLayout.MaxHeight(9)});
            Assert.IsTrue(group.widthOptionSet && group.heightOptionSet, "size options set the group's flags");
        }

        [Test]
        public static void TheDebugTextShowsTheTreeIndentedWithItsSizes()
        {
            GUIStyle named = Margins(0, 0, 0, 0, true);
            named.name = "leaf";
            GUIAutoLayoutGroup tree = Group(true, GUIStyle.none, Fixed(30, 10, named), Group(false, GUIStyle.none,
                                                                                          Fixed(20, 5, named)));
            Layout(tree, new Rect(0, 0, 100, 100));
            string[] lines = tree.ToString().Split('\n');
            Assert.AreEqual(6, lines.Length, "the root, two children, the row's child and two closings: " + tree);
            Assert.AreEqual("GUIAutoLayoutGroup [0, 100, 0, 100] w 30-30 stretches, h 15-15 { content h 15 }",
                            lines[0], "the root with its edges, sizes and content height");
            Assert.IsTrue(lines[1].StartsWith("    leaf GUIAutoLayoutEntry [0, 100, 0, 10] w 30-30 stretches"),
                          "a child four deeper with its sizes: " + lines[1]);
            Assert.IsTrue(lines[3].StartsWith("        leaf GUIAutoLayoutEntry"), "the row's child deeper still");
            Assert.AreEqual(0, (int)GUIPass.Field(typeof(GUIAutoLayoutEntry), "debugIndent"), "the indent back at 0");
        }

        [Test]
        public static void AGroupsMinWidthOptionIsAFloorWithoutStretch()
        {
            float[][] cases = {new float[] {150, 200}, new float[] {250, 250}};
            foreach (float[] c in cases)
            {
                GUIAutoLayoutGroup group = Group(true, GUIStyle.none, Fixed(c[0], 10, Margins(0, 0, 0, 0, false)));
                group.ApplyOptions(new[] {GUIAutoLayout.MinWidth(200)});
                group.MeasureWidth();
                Assert.AreEqual(c[1] + " " + c[1] + " 0",
                                group.minWidth + " " + group.maxWidth + " " + group.stretchWidth,
                                "content of " + c[0] + ": min, max and share");
            }
        }

        [Test]
        public static void AStylelessColumnTakesItsChildrensMarginsAndSpansThemAcross()
        {
            GUIStyle margins = Margins(4, 4, 4, 4, true);
            GUIAutoLayoutEntry narrow = Fixed(50, 20, margins);
            GUIAutoLayoutEntry wide = Fixed(80, 20, margins);
            GUIAutoLayoutGroup column = Group(true, GUIStyle.none, narrow, wide);
            column.MeasureWidth();
            Assert.AreEqual(80f, column.minWidth, "the widest child, margins handed up");
            Assert.AreEqual("4 4", column.Margin().left + " " + column.Margin().right, "the column's own margin");
            column.PlaceHorizontally(10, 100);
            column.MeasureHeight();
            column.PlaceVertically(0, 100);
            Assert.AreEqual(new Rect(10, 0, 100, 20), narrow.rect, "the first button: x 10, the whole width");
            Assert.AreEqual(new Rect(10, 24, 100, 20), wide.rect, "the second, below the collapsed margin");
        }

        private struct RowCase
        {
            public string what;
            public GUIAutoLayoutGroup row;
            public float width;
            // x and width of each child
            public float[] expected;
        }

        private static GUIAutoLayoutEntry Ranged(float min, float max, int share, GUIStyle style)
        {
            GUIAutoLayoutEntry entry = new GUIAutoLayoutEntry(min, max, 10, 10, style);
            entry.stretchWidth = share;
            return entry;
        }

        [Test]
        public static void ARowSharesItsWidthByOneFractionThenByStretchShares()
        {
            GUIStyle none = Margins(0, 0, 0, 0, false);
            GUIAutoLayoutGroup spaced = Group(false, GUIStyle.none, Ranged(20, 20, 0, Margins(5, 4, 0, 0, false)),
                                              Ranged(20, 20, 0, Margins(6, 9, 0, 0, false)));
            spaced.spacing = 3;
            GUIAutoLayoutEntry space = new GUIAutoLayoutEntry(0, 0, 0, 0, GUIAutoLayoutEngine.gapStyle,
                                                              new[] {GUIAutoLayout.StretchWidth(true)});
            space.stretchWidth = 10000;
            RowCase[] cases = {
                new RowCase {what = "neighbouring margins 4 and 6 collapse to 6, plus spacing; outer ones do not count",
                             row = spaced, width = 100, expected = new float[] {0, 20, 29, 20}},
                new RowCase {what = "three 40s of share 1 in 200: the extra split in three, rounded",
                             row = Group(false, GUIStyle.none, Ranged(40, 40, 1, none), Ranged(40, 40, 1, none),
                                         Ranged(40, 40, 1, none)),
                             width = 200, expected = new float[] {0, 67, 67, 67, 133, 67}},
                new RowCase {what = "a flexible space of 10000 leaves the entry of share 1 one part in 10001",
                             row = Group(false, GUIStyle.none, space, Ranged(0, 0, 1, none)), width = 100010,
                             expected = new float[] {0, 100000, 100000, 10}},
                new RowCase {what = "between the minima and maxima one t for all, no stretch used",
                             row = Group(false, GUIStyle.none, Ranged(10, 30, 1, none), Ranged(20, 60, 1, none)),
                             width = 50, expected = new float[] {0, 17, 17, 33}},
                new RowCase {what = "below the minima t is 0 and the children overflow",
                             row = Group(false, GUIStyle.none, Ranged(10, 30, 1, none), Ranged(20, 60, 1, none)),
                             width = 20, expected = new float[] {0, 10, 10, 20}},
                new RowCase {what = "a styled row keeps the larger of padding and outer margin at its ends",
                             row = Group(false, Padding(7, 2, 0, 0), Ranged(10, 10, 0, Margins(3, 5, 0, 0, false))),
                             width = 100, expected = new float[] {7, 10}},
            };
            foreach (RowCase c in cases)
            {
                Layout(c.row, new Rect(0, 0, c.width, 50));
                List<string> actual = new List<string>();
                foreach (GUIAutoLayoutEntry child in c.row.entries)
                    actual.Add(child.rect.x + " " + child.rect.width);
                List<string> expected = new List<string>();
                for (int i = 0; i < c.expected.Length; i += 2)
                    expected.Add(c.expected[i] + " " + c.expected[i + 1]);
                Assert.AreEqual(string.Join(", ", expected.ToArray()), string.Join(", ", actual.ToArray()), c.what);
            }
        }

        [Test]
        public static void EmptyAndStylelessGroupsMeasureAsTheirRulesSay()
        {
            GUIAutoLayoutGroup empty = Group(true, Padding(3, 4, 5, 6));
            Layout(empty, new Rect(0, 0, 300, 300));
            Assert.AreEqual("7 7 11 11", empty.minWidth + " " + empty.maxWidth + " " + empty.minHeight + " " +
                                             empty.maxHeight, "an empty group is its padding");

            GUIAutoLayoutEntry tall = Fixed(10, 10, new GUIStyle());
            tall.stretchHeight = 1;
            foreach (bool vertical in new[] {false, true})
            {
                GUIAutoLayoutGroup line = Group(vertical, GUIStyle.none, Fixed(10, 10, new GUIStyle()), tall);
                line.MeasureWidth();
                line.MeasureHeight();
                Assert.AreEqual("4 1", line.stretchWidth + " " + line.stretchHeight,
                                (vertical ? "column" : "row") +
                                    ": 2 plus the children's width shares, only theirs in height");
            }
        }

        // An entry whose height follows its width as wrapped text does: its area stays 6000.
        private sealed class AreaEntry : GUIAutoLayoutEntry
        {
            public AreaEntry(float minWidth) : base(minWidth, minWidth, 0, 0, new GUIStyle())
            {
            }

            public override void MeasureHeight()
            {
                minHeight = maxHeight = 6000 / rect.width;
            }
        }

        private static GUIAutoLayoutScrollGroup ScrollGroup(GUIAutoLayoutOption[] options,
                                                            params GUIAutoLayoutEntry[] children)
        {
            GUIAutoLayoutScrollGroup group = new GUIAutoLayoutScrollGroup();
            group.localOrigin = true;
            group.stretchWidth = group.stretchHeight = 1;
            GUIStyle horizontal = new GUIStyle();
            horizontal.fixedHeight = 10;
            GUIStyle vertical = new GUIStyle();
            vertical.fixedWidth = 12;
            vertical.margin = new RectInsets(3, 0, 0, 0);
            group.horizontalBarStyle = horizontal;
            group.verticalBarStyle = vertical;
            group.ApplyOptions(options);
            foreach (GUIAutoLayoutEntry child in children)
                group.Add(child);
            return group;
        }

        [Test]
        public static void AScrollGroupGivesItsContentItsOwnSizeAndRoomForTheBars()
        {
            GUIAutoLayoutEntry content = Fixed(400, 50, new GUIStyle());
            GUIAutoLayoutScrollGroup wide = ScrollGroup(null, content);
            wide.MeasureWidth();
            Assert.AreEqual(32f, wide.minWidth, "its minimum is capped at 32");
            wide.PlaceHorizontally(0, 300);
            wide.MeasureHeight();
            wide.PlaceVertically(0, 100);
            Assert.IsTrue(wide.showHorizontalBar, "content 400 wide in 300 shows the horizontal bar");
            Assert.AreEqual(400f, content.rect.width, "the content keeps its width");
            Assert.AreEqual(new Rect(0, 0, 400, 90), new Rect(0, 0, wide.viewWidth, wide.viewHeight),
                            "the view handed to the scroll view, less the bar's height");
            Assert.AreEqual(300f, wide.rect.width, "the group's own rect stays 300 wide");

            GUIAutoLayoutScrollGroup floored =
                ScrollGroup(new[] {GUIAutoLayout.MinWidth(100), GUIAutoLayout.MinHeight(60)},
                            Fixed(400, 50, new GUIStyle()));
            floored.MeasureWidth();
            floored.MeasureHeight();
            Assert.AreEqual("100 60", floored.minWidth + " " + floored.minHeight, "options give the minimum");

            // Taller than its view and no bar yet: placed again 300 - 12 - 3 wide and measured again there.
            AreaEntry area = new AreaEntry(50);
            area.stretchWidth = 1;
            GUIAutoLayoutScrollGroup tall = ScrollGroup(null, area);
            Layout(tall, new Rect(0, 0, 300, 10));
            Assert.AreEqual(285f, area.rect.width, "narrowed by the vertical bar's width and margin");
            Assert.AreEqual(6000f / 285f, tall.viewHeight, "the height measured again at the narrower width");
            Assert.AreEqual(300f, tall.rect.width, "the group's own width kept");

            AreaEntry wideArea = new AreaEntry(295);
            GUIAutoLayoutScrollGroup notBelow = ScrollGroup(null, wideArea);
            Layout(notBelow, new Rect(0, 0, 300, 10));
            Assert.AreEqual(295f, notBelow.viewWidth, "not narrowed below the content's minimum");
        }

        [Test]
        public static void AGridSizesItsCellsByTheLargestContentWithMarginGaps()
        {
            GUIStyle cell = new GUIStyle();
            cell.margin = new RectInsets(2, 3, 4, 1);
            cell.imagePosition = ImagePosition.ImageOnly;
            Texture2D small = new Texture2D(10, 12);
            Texture2D large = new Texture2D(30, 20);
            GUIItemContent[] contents = {new GUIItemContent(small), new GUIItemContent(large),
                                         new GUIItemContent(small), new GUIItemContent(small),
                                         new GUIItemContent(small)};
            try
            {
                GUIAutoLayoutGridSizer grid = new GUIAutoLayoutGridSizer(contents, 2, cell, null);
                Assert.AreEqual(3, grid.Rows(), "5 cells in 2 columns");
                Assert.AreEqual("63 63 68 68", grid.minWidth + " " + grid.maxWidth + " " + grid.minHeight + " " +
                                                   grid.maxHeight, "30 x 2 + 3 x 1 by 20 x 3 + 4 x 2");
                GUIAutoLayoutGridSizer capped =
                    new GUIAutoLayoutGridSizer(contents, 2, cell, new[] {GUIAutoLayout.MaxWidth(43)});
                Assert.AreEqual("43 43", capped.minWidth + " " + capped.maxWidth, "cells of (43 - 3) / 2 under a max");
                GUIAutoLayoutGridSizer none = new GUIAutoLayoutGridSizer(contents, 0, cell, null);
                Assert.AreEqual("0 0", none.minWidth + " " + none.maxHeight, "no columns: the options' sizes");
            }
            finally
            {
                DestroyTexture(small);
                DestroyTexture(large);
            }
        }

        private static void DestroyTexture(FenraEngine.Object target)
        {
            FenraEngine.Object.DestroyImmediate(target);
        }

        // The test host has no font, so the text's own height does not change here with the width; the player's
        // end-to-end run shows wrapped text growing in a narrow column.
        [Test]
        public static void WrappedTextFollowsItsWidthUnlessAnOptionFixesItsHeight()
        {
            GUIStyle wrapping = new GUIStyle();
            wrapping.wordWrap = true;
            GUIItemContent text = new GUIItemContent("many words that wrap onto several lines when they are narrow");
            foreach (float width in new float[] {60, 400})
            {
                GUIAutoLayoutWordWrapSizer free = new GUIAutoLayoutWordWrapSizer(wrapping, text, null);
                Layout(Group(true, GUIStyle.none, free), new Rect(0, 0, width, 1000));
                Assert.AreEqual(wrapping.CalcHeight(text, width), free.minHeight, "the height at width " + width);
                GUIAutoLayoutWordWrapSizer fixedHeight =
                    new GUIAutoLayoutWordWrapSizer(wrapping, text, new[] {GUIAutoLayout.Height(17)});
                Layout(Group(true, GUIStyle.none, fixedHeight), new Rect(0, 0, width, 1000));
                Assert.AreEqual("17 17", fixedHeight.minHeight + " " + fixedHeight.maxHeight,
                                "a fixed height kept at width " + width);
            }
        }

        [Test]
        public static void AnAspectEntryIsAsHighAsItsWidthAllowsAndABadAspectHasNoHeight()
        {
            GUIAutoLayoutAspectSizer two = new GUIAutoLayoutAspectSizer(2, null);
            Layout(Group(true, GUIStyle.none, two), new Rect(0, 0, 100, 500));
            Assert.AreEqual(new Rect(0, 0, 100, 50), two.rect, "aspect 2 placed 100 wide");
            Assert.AreEqual("0 0 1", two.minWidth + " " + two.maxWidth + " " + two.stretchWidth,
                            "no width of its own, the empty style's share");
            using (TestScene scene = new TestScene())
            {
                GUIAutoLayoutAspectSizer zero = new GUIAutoLayoutAspectSizer(0, null);
                GUIAutoLayoutAspectSizer negative = new GUIAutoLayoutAspectSizer(-1, null);
                Layout(Group(true, GUIStyle.none, zero, negative), new Rect(0, 0, 100, 500));
                Assert.AreEqual("0 0", zero.rect.height + " " + negative.rect.height, "no height from a bad aspect");
                Assert.AreEqual(
                    1, scene.Count("A layout entry of aspect 0 is given no height: the aspect must be above 0"),
                    "one warning: " + scene.LogText());
            }
        }
    }
}
