using System;
using System.Diagnostics;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The touch input's frame with a finger held on one of 20 buttons in front of the board against its frame without
    // a touch: the cost of the ray cast and the button lookup, the frame without a touch the baseline. Its Update is
    // called directly, many times within one frame (the frames themselves are paced). Run on demand:
    //     fenra_script_test_host <build>/tests/managed/GameTests/Data --tests=TouchBenchmark
    public static class TouchBenchmark
    {
        private const int Calls = 20000;

        private static double MicrosecondsPerUpdate(TouchInput input)
        {
            NativeHooks.StepFrames(2);
            System.Reflection.MethodInfo update = typeof(TouchInput).GetMethod(
                "Update", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic);
            for (int call = 0; call < 100; call++)
                update.Invoke(input, null);
            Stopwatch watch = Stopwatch.StartNew();
            for (int call = 0; call < Calls; call++)
                update.Invoke(input, null);
            watch.Stop();
            return watch.ElapsedTicks * 1e6 / Stopwatch.Frequency / Calls;
        }

        [Benchmark]
        public static void AFrameWithAHeldTouchOverButtonsAndTheBoard()
        {
            using (TouchScene touch = new TouchScene())
            {
                GameObject board = touch.Box("Board", 20.0f);
                board.transform.localScale = new Vector3(40.0f, 40.0f, 1.0f);
                board.tag = GameConstants.BoardTag;
                for (int button = 0; button < 20; button++)
                {
                    GameObject target = touch.Box("Button " + button, 10.0f);
                    target.transform.position = new Vector3(button % 5 - 2.0f, button / 5 - 1.5f, 10.0f);
                    target.transform.localScale = new Vector3(0.8f, 0.8f, 0.8f);
                    target.AddComponent<Button3D>().AddClick(sender => { });
                }
                TouchInput input = touch.scene.Make("Benchmark").AddComponent<TouchInput>();
                double idle = MicrosecondsPerUpdate(input);
                touch.Down(TouchScene.kCentreX, TouchScene.kCentreY);
                double held = MicrosecondsPerUpdate(input);
                Assert.IsTrue(TouchInput.touching, "the finger is held");
                Console.WriteLine("TouchInput.Update without a touch: {0:F2} us (baseline)", idle);
                Console.WriteLine("TouchInput.Update with a touch:    {0:F2} us", held);
                Console.WriteLine("Held / without: {0:F3}", held / idle);
            }
        }
    }
}
