using System;
using System.Diagnostics;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // A frame of the level-complete panel's count-up (the score display rebuilt and a second taken off the clock
    // display every frame) against a steady frame of the same panel once the count is done: time and managed bytes
    // allocated by a frame's update and late-update passes, the steady frame the baseline. Run on demand:
    //     fenra_script_test_host <build>/tests/managed/GameTests/Data --tests=CountUpBenchmark
    public static class CountUpBenchmark
    {
        private const int MeasuredFrames = 25;

        private struct FrameCost
        {
            public double microseconds;
            public double bytes;
        }

        private static FrameCost MeasureFrames()
        {
            long ticks = 0;
            long bytes = 0;
            for (int frame = 0; frame < MeasuredFrames; frame++)
            {
                // The scripts' passes alone: the whole frame's drawing and pacing would hide them.
                long allocatedBefore = GC.GetAllocatedBytesForCurrentThread();
                Stopwatch watch = Stopwatch.StartNew();
                NativeHooks.RunPass("Update");
                NativeHooks.RunPass("LateUpdate");
                watch.Stop();
                bytes += GC.GetAllocatedBytesForCurrentThread() - allocatedBefore;
                ticks += watch.ElapsedTicks;
                // The digits replaced in the passes leave at the end of a frame.
                NativeHooks.StepFrames(1);
            }
            return new FrameCost {
                microseconds = ticks * 1e6 / Stopwatch.Frequency / MeasuredFrames,
                bytes = (double)bytes / MeasuredFrames,
            };
        }

        [Benchmark]
        public static void ACountUpFrameAgainstASteadyPanelFrame()
        {
            LevelRig.Run(50, null, clock => { clock.clockStopped = true; clock.minutes = 500; }, rig => {
                LevelDirector.Instance.walkerTotal = 1;
                LevelDirector.Instance.walkersSaved = 1;
                // About 175 counting frames from the panel's arrival (each measured one counts twice), to about 4 s:
                // past the stars' reveal.
                ScoreCounter.AddSilently(1000000);
                rig.menu.ShowPanel(LevelCompletePanel.Open());
                NativeHooks.StepFrames(1);
                LevelCompletePanel panel = rig.Panel<LevelCompletePanel>();
                // The stars have landed by 2.7 s; the count goes on.
                rig.Seconds(2.8f);
                Assert.IsTrue(Mathf.RoundToInt(panel.CountedScore()) != ScoreCounter.Total(), "still counting");
                int clockBefore = rig.clock.minutes * 60 + rig.clock.seconds;
                FrameCost counting = MeasureFrames();
                Assert.AreEqual(clockBefore - 2 * MeasuredFrames, rig.clock.minutes * 60 + rig.clock.seconds,
                                "counting throughout: a second in each measured pass and in each frame after it");
                Frames.StepUntil(() => Mathf.RoundToInt(panel.CountedScore()) == ScoreCounter.Total());
                NativeHooks.StepFrames(5);
                FrameCost steady = MeasureFrames();
                Console.WriteLine("steady panel frame: {0:F1} us, {1:F0} managed bytes (baseline)", steady.microseconds,
                                  steady.bytes);
                Console.WriteLine("count-up frame:     {0:F1} us, {1:F0} managed bytes", counting.microseconds,
                                  counting.bytes);
                Console.WriteLine("count-up / steady: time {0:F3}, bytes {1:F3}",
                                  counting.microseconds / steady.microseconds,
                                  steady.bytes > 0 ? counting.bytes / steady.bytes : double.PositiveInfinity);
            });
        }
    }
}
