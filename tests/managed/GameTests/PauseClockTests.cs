using System.Threading;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // Pausing through the time scale, and the real frame time that goes on meanwhile. The host's clock is fixed:
    // each frame is exactly 1/50 s of game time, while real time is the wall clock.
    public static class PauseClockTests
    {
        [Test]
        public static void PausedTheGameTimeStandsWhileTheRealFrameTimeRuns()
        {
            NativeHooks.SetFrameRate(50);
            using (TestScene scene = new TestScene())
            {
                scene.Add<PauseClock>("Clock");
                NativeHooks.StepFrames(1);
                Assert.IsFalse(PauseClock.IsPaused(), "the scene starts unpaused");
                Near.Equal(0.02f, PauseClock.DeltaTime(), 1e-6f, "running: the game's frame time");

                PauseClock.SetPaused(true);
                Assert.AreEqual(0.0f, Time.timeScale, "time scale 0");
                Assert.IsTrue(PauseClock.IsPaused(), "paused");
                NativeHooks.StepFrames(1);
                float before = Time.realtimeSinceStartup;
                // At least 40 ms of real time between the two frames: a sleep may wake a little early.
                while (Time.realtimeSinceStartup - before < 0.04f)
                    Thread.Sleep(5);
                NativeHooks.StepFrames(1);
                float after = Time.realtimeSinceStartup;
                Assert.AreEqual(0.0f, Time.deltaTime, "the game's frame time is 0");
                float real = PauseClock.DeltaTime();
                Assert.IsTrue(real >= 0.04f && real <= after - before + 0.05f, "the real frame time, was " + real);

                PauseClock.SetPaused(false);
                Assert.AreEqual(1.0f, Time.timeScale, "resumed");
                NativeHooks.StepFrames(1);
                Near.Equal(0.02f, PauseClock.DeltaTime(), 1e-6f, "running again");
            }
        }

        [Test]
        public static void ANewClockUnpausesAndCountsItsFirstFrameFromItsOwnStart()
        {
            using (TestScene scene = new TestScene())
            {
                PauseClock.SetPaused(true);
                // Real time since start-up is well past a frame by now, so a count from 0 would show.
                while (Time.realtimeSinceStartup < 0.5f)
                    Thread.Sleep(10);
                float before = Time.realtimeSinceStartup;
                scene.Add<PauseClock>("Clock");
                Assert.IsFalse(PauseClock.IsPaused(), "Awake unpauses");
                Assert.AreEqual(1.0f, Time.timeScale, "and restores the time scale");
                PauseClock.SetPaused(true);
                NativeHooks.StepFrames(1);
                float first = PauseClock.DeltaTime();
                float elapsed = Time.realtimeSinceStartup - before;
                Assert.IsTrue(first >= 0.0f && first <= elapsed, "the first frame time " + first + " within " + elapsed);
                PauseClock.SetPaused(false);
            }
        }
    }
}
