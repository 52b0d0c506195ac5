using System;
using System.Reflection;
using FenraEngine;

namespace FenraEngineTests
{
    // A repaint of 200 buttons against 200 direct draws of the engine's copy of the same style over the same
    // rectangle, in this run: what the managed control costs on top of the drawing. The buttons show an empty image
    // content, since the test host has no font. Run with --tests=GUIButtonBenchmark.
    public static class GUIButtonBenchmark
    {
        private const int kButtons = 200;
        private const int kRounds = 500;

        [Benchmark]
        public static void ButtonRepaintAgainstDirectStyleDraws()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("buttons"));
                Action reset = (Action)Delegate.CreateDelegate(
                    typeof(Action), list, typeof(IDList).GetMethod("ResetIdx", BindingFlags.Instance | BindingFlags.NonPublic));
                GUIPass.Begin(GUIPass.MakeEvent(EventType.Repaint, -50, -50), list, 1);
                try
                {
                    GUIStyle style = GUI.skin.button;
                    IntPtr handle = (IntPtr)typeof(GUIStyle).GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic)
                                        .GetValue(style);
                    Rect position = new Rect(10, 10, 120, 30);
                    Texture none = null;
                    double direct = BenchmarkTimer.BestMicroseconds(
                        kRounds, () => NativeHooks.DrawGUIStyle(handle, ref position, kButtons));
                    double buttons = BenchmarkTimer.BestMicroseconds(kRounds, () =>
                    {
                        reset();
                        for (int i = 0; i < kButtons; i++)
                            GUI.Button(position, none, style);
                    });
                    Console.WriteLine("{0} native style draws: {1:F2} us (baseline)", kButtons, direct);
                    Console.WriteLine("{0} buttons repainted: {1:F2} us", kButtons, buttons);
                    Console.WriteLine("buttons / native draws: {0:F3}", buttons / direct);
                }
                finally
                {
                    GUIPass.End(list);
                }
            }
        }
    }
}
