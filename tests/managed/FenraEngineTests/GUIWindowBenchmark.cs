using System;
using FenraEngine;

namespace FenraEngineTests
{
    // A repaint of twenty windows of ten buttons each through the window pass, against the same 200 buttons drawn
    // in the pass without windows, in this run: what the window pass costs. Run with --tests=GUIWindowBenchmark.
    public static class GUIWindowBenchmark
    {
        private const int kWindows = 20;
        private const int kButtonsPerWindow = 10;
        private const int kWindowRounds = 200;

        private static void TenButtons(int id)
        {
            Texture none = null;
            for (int i = 0; i < kButtonsPerWindow; i++)
                GUI.Button(new Rect(5, 5 + i * 12, 60, 10), none);
        }

        [Benchmark]
        public static void WindowPassAgainstTheSameButtonsWithoutWindows()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("window bench"));
                IDList windows = (IDList)GUIPass.Call(typeof(GUIUtility), "GetInGameWindowsIDList");
                GUI.WindowFunction draw = TenButtons;
                double plain = BenchmarkTimer.BestMicroseconds(kWindowRounds, () =>
                {
                    GUIPass.Begin(GUIPass.MakeEvent(EventType.Repaint, -50, -50), list, 1);
                    for (int w = 0; w < kWindows; w++)
                        TenButtons(w);
                    GUIPass.End(list);
                });
                double windowed = BenchmarkTimer.BestMicroseconds(kWindowRounds, () =>
                {
                    GUIPass.Begin(GUIPass.MakeEvent(EventType.Repaint, -50, -50), list, 1);
                    for (int w = 0; w < kWindows; w++)
                        GUI.Window(1000 + w, new Rect(w * 20, 0, 70, 130), draw, (Texture)null, GUIStyle.none);
                    GUIPass.Call(typeof(GUI), "EndWindows", windows);
                    GUIPass.End(list);
                });
                // The windows go with the next layout event that does not declare them.
                GUIPass.Begin(GUIPass.MakeEvent(EventType.Layout, -50, -50), list, 1);
                GUIPass.Call(typeof(GUI), "BeginWindows", Event.current, 0, windows, 0);
                GUIPass.Call(typeof(GUI), "EndWindows", windows);
                GUIPass.End(list);
                Console.WriteLine("{0} buttons without windows: {1:F2} us (baseline)", kWindows * kButtonsPerWindow,
                                  plain);
                Console.WriteLine("{0} windows of {1} buttons: {2:F2} us", kWindows, kButtonsPerWindow, windowed);
                Console.WriteLine("windows / plain buttons: {0:F3}", windowed / plain);
            }
        }
    }
}
