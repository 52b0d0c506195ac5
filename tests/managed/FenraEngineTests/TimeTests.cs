using System;
using FenraEngine;

namespace FenraEngineTests.Behaviours
{
    // Records the clock it sees in each pass.
    public class ClockWatcher : MonoBehaviour
    {
        public static float fixedDelta;
        public static float fixedTime;
        public static float updateDelta;

        void FixedUpdate()
        {
            fixedDelta = Time.deltaTime;
            fixedTime = Time.time;
        }

        void Update()
        {
            updateDelta = Time.deltaTime;
        }
    }
}

namespace FenraEngineTests
{
    // FenraEngine.Time over the host's time manager, whose frame clock advances 1/50 s a frame.
    public sealed class TimeTests
    {
        private const string kScaleError = "Time.timeScale is out of range. Needs to be between 0.01 and 100.";

        // Every test leaves the clock settings as the host set them.
        private static void WithDefaultsRestored(Action test)
        {
            try
            {
                test();
            }
            finally
            {
                Time.timeScale = 1.0f;
                Time.fixedDeltaTime = 0.02f;
                Time.maximumDeltaTime = 1.0f / 3.0f;
                Time.captureFramerate = 50;
            }
        }

        [Test]
        public void ScalesOfOneHundredAndMoreAreRefusedWithTheError()
        {
            WithDefaultsRestored(() => {
                using (TestScene scene = new TestScene())
                {
                    Time.timeScale = 0.5f;
                    Time.timeScale = 150.0f;
                    Assert.AreEqual(0.5f, Time.timeScale, "the old scale stays");
                    Assert.AreEqual(1, scene.Count(kScaleError), "one error: " + scene.LogText());
                    Time.timeScale = 100.0f;
                    Assert.AreEqual(0.5f, Time.timeScale, "100 is refused too");
                    Time.timeScale = 99.0f;
                    Assert.AreEqual(99.0f, Time.timeScale, "below 100 is stored");
                }
            });
        }

        [Test]
        public void ScaleZeroStopsTimeAndDeltaTime()
        {
            WithDefaultsRestored(() => {
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0.02f, Time.deltaTime, "a frame at 50 frames a second");
                Time.timeScale = 0.0f;
                NativeHooks.StepFrames(1);
                float stopped = Time.time;
                int frames = Time.frameCount;
                NativeHooks.StepFrames(3);
                Assert.AreEqual(stopped, Time.time, "time stands");
                Assert.AreEqual(0.0f, Time.deltaTime, "and the step is 0");
                Assert.AreEqual(frames + 3, Time.frameCount, "frames still count");
                Assert.AreEqual((float)NativeHooks.Time(), Time.time, "time is the time manager's clock");
            });
        }

        [Test]
        public void FixedStepsAreClampedAndRaiseTheMaximum()
        {
            WithDefaultsRestored(() => {
                Time.fixedDeltaTime = 0.0f;
                Assert.AreEqual(9.99999975e-05f, Time.fixedDeltaTime, "0 stores 0.0001");
                Time.fixedDeltaTime = 20.0f;
                Assert.AreEqual(10.0f, Time.fixedDeltaTime, "20 stores 10");
                Assert.AreEqual(10.0f, Time.maximumDeltaTime, "the maximum step rose to the fixed step");
                Time.fixedDeltaTime = 0.02f;
                Time.maximumDeltaTime = 0.001f;
                Assert.AreEqual(0.02f, Time.maximumDeltaTime, "a maximum below the fixed step stores the step");
                Time.maximumDeltaTime = 0.25f;
                Assert.AreEqual(0.25f, Time.maximumDeltaTime, "others are stored");
            });
        }

        [Test]
        public void DeltaTimeInsideFixedUpdateIsTheFixedStep()
        {
            WithDefaultsRestored(() => {
                using (TestScene scene = new TestScene())
                {
                    scene.Add<Behaviours.ClockWatcher>("clock");
                    Time.fixedDeltaTime = 0.01f;
                    NativeHooks.StepFrames(2);
                    Assert.AreEqual(0.01f, Behaviours.ClockWatcher.fixedDelta, "deltaTime in FixedUpdate");
                    Assert.AreEqual(0.02f, Behaviours.ClockWatcher.updateDelta, "deltaTime in Update");
                    Assert.AreEqual(Time.fixedTime, Behaviours.ClockWatcher.fixedTime, "time in FixedUpdate is fixedTime");
                    Assert.AreEqual(0.02f, Time.deltaTime, "outside the fixed steps the frame step again");
                }
            });
        }

        [Test]
        public void TimeSinceLevelLoadRestartsAtALevelLoad()
        {
            NativeHooks.StepFrames(2);
            DeviceHooks.LevelWasLoaded();
            Assert.AreEqual(0.0f, Time.timeSinceLevelLoad, "0 just after the load");
            NativeHooks.StepFrames(5);
            Assert.IsTrue(Math.Abs(Time.timeSinceLevelLoad - 0.1f) < 1e-5f,
                          "five frames of 1/50 s since the load, was " + Time.timeSinceLevelLoad);
            Assert.IsTrue(Time.time > Time.timeSinceLevelLoad, "the frame clock did not restart");
        }

        [Test]
        public void CountersAndRealTimeAdvance()
        {
            WithDefaultsRestored(() => {
                int frames = Time.frameCount;
                int rendered = Time.renderedFrameCount;
                float real = Time.realtimeSinceStartup;
                NativeHooks.StepFrames(2);
                Assert.AreEqual(frames + 2, Time.frameCount, "frameCount counts frames");
                Assert.AreEqual(NativeHooks.FrameCount(), Time.frameCount, "the time manager's counter");
                Assert.AreEqual(rendered + 2, Time.renderedFrameCount, "renderedFrameCount too");
                Assert.IsTrue(Time.realtimeSinceStartup >= real, "real time never runs back");
                Time.captureFramerate = 25;
                Assert.AreEqual(25, Time.captureFramerate, "captureFramerate is stored");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0.04f, Time.deltaTime, "a captured frame is 1/25 s");
                Assert.IsTrue(Time.smoothDeltaTime > 0.02f && Time.smoothDeltaTime < 0.04f,
                              "the smoothed step moves towards it, was " + Time.smoothDeltaTime);
            });
        }
    }
}
