using System;
using FenraEngine;

namespace FenraEngineTests
{
    // A GUI pass of 200 NextControlID calls against 200 calls of an internal call that does nothing, the floor of
    // any call into the engine, in this run. Run with --tests=GUIControlIDBenchmark.
    public static class GUIControlIDBenchmark
    {
        private const int kCalls = 200;
        private const int kRounds = 2000;

        [Benchmark]
        public static void NextControlIDAgainstAnEmptyInternalCall()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("benchmark"));
                Event e = GUIPass.MakeEvent(EventType.Repaint, 0, 0);
                GUIPass.Begin(e, list, 1);
                Action reset = (Action)Delegate.CreateDelegate(typeof(Action), list, typeof(IDList).GetMethod(
                    "ResetIdx", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic));
                double floor = BenchmarkTimer.BestMicroseconds(kRounds, () => {
                    for (int i = 0; i < kCalls; i++)
                        NativeHooks.Nothing();
                });
                double ids = BenchmarkTimer.BestMicroseconds(kRounds, () => {
                    reset();
                    for (int i = 0; i < kCalls; i++)
                        GUIUtility.NextControlID(i & 7, FocusKind.PointerOnly);
                });
                GUIPass.End(list);
                Console.WriteLine("{0} empty internal calls:     {1:F2} us (baseline)", kCalls, floor);
                Console.WriteLine("{0} NextControlID in a pass: {1:F2} us", kCalls, ids);
                Console.WriteLine("NextControlID / empty internal call: {0:F3}", ids / floor);
            }
        }
    }
}
