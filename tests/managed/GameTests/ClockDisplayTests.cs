using System;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The clock display over the level clock, at 30 frames a second (a second of game time is exactly 30 frames).
    public static class ClockDisplayTests
    {
        private static void WithClock(Action<LevelClock> settings, Action<LevelRig> test)
        {
            LevelRig.Run(30, settings, test);
        }

        [Test]
        public static void TheTimeIsTheMinutesAndTwoDigitsOfSeconds()
        {
            // (minutes, seconds, text)
            object[][] cases = {
                new object[] {1, 9, "109"}, new object[] {0, 5, "005"}, new object[] {12, 30, "1230"},
                new object[] {0, 0, "000"}, new object[] {10, 59, "1059"},
            };
            foreach (object[] c in cases)
                Assert.AreEqual((string)c[2], ClockDisplay.FormatTime((int)c[0], (int)c[1]), c[0] + ":" + c[1]);
        }

        [Test]
        public static void FromOneTenTheClockCountsDownTicksTheLastSixSecondsAndTimesOutASecondAfterZero()
        {
            WithClock(null, rig => {
                Assert.AreEqual("110", ClockDisplay.Shown(), "drawn at the start");
                rig.Seconds(10.0f);
                Assert.AreEqual("100", ClockDisplay.Shown(), "after 10 s");
                rig.Seconds(1.0f);
                Assert.AreEqual("059", ClockDisplay.Shown(), "after 11 s");
                Assert.AreEqual(0, rig.Count("tick/0.1"), "no tick yet");
                rig.Seconds(53.0f);
                Assert.AreEqual("006", ClockDisplay.Shown(), "0:06");
                Assert.AreEqual(0, rig.Count("tick/0.1"), "no tick at 0:06");
                for (int left = 5; left >= 0; left--)
                {
                    rig.Seconds(1.0f);
                    Assert.AreEqual("00" + left, ClockDisplay.Shown(), "0:0" + left);
                    Assert.AreEqual(6 - left, rig.Count("tick/0.1"), "one tick a second, at 0:0" + left);
                }
                Assert.IsFalse(rig.menu.panelOpen, "no time-up while 0:00 shows");
                rig.Seconds(1.0f);
                Assert.AreEqual("000", ClockDisplay.Shown(), "still 0:00");
                Assert.AreEqual(6, rig.Count("tick/0.1"), "the time-up makes no tick");
                Assert.IsTrue(rig.menu.panelOpen, "the time-up reached the menu");
                Assert.IsTrue(rig.Panel<TimeUpPanel>() != null, "which opened the time-up panel");
                rig.Seconds(3.0f);
                Assert.AreEqual(0, rig.clock.minutes * 60 + rig.clock.seconds, "the clock does not move again");
            });
        }

        [Test]
        public static void WithoutATimeLimitTheClockIsInvisibleAndNeverCounts()
        {
            WithClock(clock => clock.noTimeLimit = true, rig => {
                Renderer[] renderers = rig.display.GetComponentsInChildren<Renderer>();
                Assert.IsTrue(renderers.Length >= 3, "the time's glyphs were drawn, " + renderers.Length);
                foreach (Renderer renderer in renderers)
                    Assert.IsFalse(renderer.enabled, "every renderer below the clock is off");
                rig.Seconds(80.0f);
                Assert.AreEqual("110", ClockDisplay.Shown(), "never counted");
                Assert.AreEqual(0, rig.sounds.Count, "never ticked");
                Assert.IsFalse(rig.menu.panelOpen, "never timed out");
                ClockDisplay.SetSeconds(3);
                foreach (Renderer renderer in rig.display.GetComponentsInChildren<Renderer>())
                    Assert.IsFalse(renderer.enabled, "a time the board sets stays invisible too");
            });
        }

        [Test]
        public static void AStoppedClockHoldsAndGoesOnFromTheSameSecond()
        {
            WithClock(null, rig => {
                // With the scene's first frame, 0.5 s and one frame have passed.
                rig.Seconds(0.5f);
                ClockDisplay.SetStopped(true);
                Assert.IsTrue(ClockDisplay.IsStopped() && rig.clock.clockStopped, "stopped");
                rig.Seconds(5.0f);
                Assert.AreEqual("110", ClockDisplay.Shown(), "held");
                ClockDisplay.SetStopped(false);
                rig.Seconds(0.4f);
                Assert.AreEqual("110", ClockDisplay.Shown(), "0.4 s on");
                rig.Seconds(0.1f);
                Assert.AreEqual("109", ClockDisplay.Shown(), "the time before the stop counted towards the second");
            });
        }

        [Test]
        public static void TakingASecondStopsAtZero()
        {
            WithClock(clock => clock.clockStopped = true, rig => {
                // (minutes, seconds, taken, minutes after, seconds after)
                int[][] cases = {
                    new int[] {1, 0, 1, 0, 59}, new int[] {0, 1, 1, 0, 0}, new int[] {0, 0, 0, 0, 0},
                    new int[] {2, 30, 1, 2, 29}, new int[] {-1, 5, 0, -1, 5},
                };
                foreach (int[] c in cases)
                {
                    rig.clock.minutes = c[0];
                    rig.clock.seconds = c[1];
                    string what = c[0] + ":" + c[1];
                    Assert.AreEqual(c[2] == 1, ClockDisplay.TakeSecond(), what);
                    Assert.AreEqual(c[3], rig.clock.minutes, what + " minutes");
                    Assert.AreEqual(c[4], rig.clock.seconds, what + " seconds");
                }
                ClockDisplay.SetMinutes(10);
                ClockDisplay.SetSeconds(0);
                Assert.AreEqual("1000", ClockDisplay.Shown(), "set and drawn");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(4, rig.display.transform.childCount, "four glyphs");
                ClockDisplay.SetMinutes(1);
                Assert.IsTrue(ClockDisplay.TakeSecond(), "1:00");
                Assert.AreEqual("059", ClockDisplay.Shown(), "redrawn");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(3, rig.display.transform.childCount, "a shorter time leaves no glyph of a longer one");
            });
        }

        [Test]
        public static void ASecondLastsAtLeastASecondOfGameTime()
        {
            WithClock(null, rig => {
                // 0.9 s, then a frame of 0.25 s: the second is taken and the 0.15 s over it is dropped.
                NativeHooks.SetFrameRate(50);
                NativeHooks.StepFrames(45);
                Assert.AreEqual("110", ClockDisplay.Shown(), "0.9 s");
                NativeHooks.SetFrameRate(4);
                NativeHooks.StepFrames(1);
                Assert.AreEqual("109", ClockDisplay.Shown(), "1.15 s");
                NativeHooks.SetFrameRate(50);
                NativeHooks.StepFrames(45);
                Assert.AreEqual("109", ClockDisplay.Shown(), "0.9 s later: nothing was carried over");
                NativeHooks.StepFrames(6);
                Assert.AreEqual("108", ClockDisplay.Shown(), "a whole second later");
                PauseClock.SetPaused(true);
                NativeHooks.StepFrames(40);
                Assert.AreEqual("108", ClockDisplay.Shown(), "paused, the clock holds");
            });
        }
    }
}
