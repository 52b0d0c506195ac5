using System;
using FenraEngine;

namespace FenraEngineTests
{
    // 500 layout buttons in 10 columns of 5 rows of 10 (the layout event that records and lays them out, then the
    // repaint that replays them) against the same 500 buttons drawn at fixed rectangles in one repaint, in this run:
    // what the second pass and the tree rebuilt on every layout event cost. The buttons show an empty image content
    // in a style of fixed size, since the test host has no font. Run with --tests=GUIAutoLayoutBenchmark.
    public static class GUIAutoLayoutBenchmark
    {
        private const int kColumns = 10;
        private const int kRows = 5;
        private const int kButtonsPerRow = 10;
        private const int kRounds = 200;

        private static void LaidOut(GUIStyle style)
        {
            Texture none = null;
            GUIAutoLayout.BeginRow();
            for (int column = 0; column < kColumns; ++column)
            {
                GUIAutoLayout.BeginColumn();
                for (int row = 0; row < kRows; ++row)
                {
                    GUIAutoLayout.BeginRow();
                    for (int i = 0; i < kButtonsPerRow; ++i)
                        GUIAutoLayout.Button(none, style);
                    GUIAutoLayout.EndRow();
                }
                GUIAutoLayout.EndColumn();
            }
            GUIAutoLayout.EndRow();
        }

        private static void Fixed(GUIStyle style)
        {
            Texture none = null;
            for (int column = 0; column < kColumns; ++column)
            {
                for (int row = 0; row < kRows; ++row)
                {
                    for (int i = 0; i < kButtonsPerRow; ++i)
                        GUI.Button(new Rect(column * 100 + i * 10, row * 20, 9, 18), none, style);
                }
            }
        }

        private static void Run(IDList list, EventType type, bool useLayout, Action<GUIStyle> body)
        {
            NativeHooks.MakeGUISkinScript();
            GUIPass.Call(typeof(GUIUtility), "BeginGUI", GUIPass.MakeEvent(type, -50, -50), 0, 1, useLayout, list);
            try
            {
                body(s_Style);
            }
            finally
            {
                GUIPass.Call(typeof(GUIUtility), "EndGUI", useLayout, false, list);
            }
        }

        // The skin's button of a fixed size, so that measuring needs no font.
        private static GUIStyle s_Style;

        [Benchmark]
        public static void LayoutAndReplayAgainstFixedRectangles()
        {
            using (TestScene scene = new TestScene())
            {
                s_Style = new GUIStyle(GUIPass.NewSkin().button);
                s_Style.fixedWidth = 9;
                s_Style.fixedHeight = 18;
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("layout"));
                Action<GUIStyle> laidOut = LaidOut;
                Action<GUIStyle> fixedRects = Fixed;
                double plain = BenchmarkTimer.BestMicroseconds(
                    kRounds, () => Run(list, EventType.Repaint, false, fixedRects));
                double layout = BenchmarkTimer.BestMicroseconds(
                    kRounds, () => Run(list, EventType.Layout, true, laidOut));
                double both = BenchmarkTimer.BestMicroseconds(kRounds, () =>
                {
                    Run(list, EventType.Layout, true, laidOut);
                    Run(list, EventType.Repaint, true, laidOut);
                });
                long before = GC.GetAllocatedBytesForCurrentThread();
                Run(list, EventType.Layout, true, laidOut);
                long layoutBytes = GC.GetAllocatedBytesForCurrentThread() - before;

                int buttons = kColumns * kRows * kButtonsPerRow;
                Console.WriteLine("{0} buttons at fixed rectangles, one repaint: {1:F1} us (baseline)", buttons, plain);
                Console.WriteLine("{0} layout buttons, the layout event alone: {1:F1} us, {2} managed bytes", buttons,
                                  layout, layoutBytes);
                Console.WriteLine("{0} layout buttons, layout event and repaint: {1:F1} us", buttons, both);
                Console.WriteLine("layout and repaint / fixed repaint: {0:F3}", both / plain);
            }
        }
    }
}
