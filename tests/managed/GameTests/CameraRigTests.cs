using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The camera rig over the host's fixed clock, 50 frames a second: its effects ease back on scaled time.
    public static class CameraRigTests
    {
        /// A rig on a camera object at the origin looking along +z, and a sound bank with a camera sound.
        private static CameraRig Rig(TestScene scene, out AudioClip sound)
        {
            SoundPlayerTests.Fresh();
            NativeHooks.SetFrameRate(50);
            sound = SoundPlayerTests.Clip();
            SoundBank bank = scene.Add<SoundBank>("Sounds");
            bank.cameraMove = sound;
            return scene.Add<CameraRig>("Camera");
        }

        [Test]
        public static void AZoomMovesHalfItsSpeedForwardAndPlaysTheSoundThrottled()
        {
            using (TestScene scene = new TestScene())
            {
                AudioClip sound;
                CameraRig rig = Rig(scene, out sound);
                CameraRig.Zoom(5.0f);
                Assert.IsTrue(rig.zooming, "zooming");
                Assert.IsFalse(SoundPlayer.Instance().PlayAt(sound, 10.0f, Time.realtimeSinceStartup),
                               "the camera sound has just played");
                NativeHooks.StepFrames(17);
                Near.Equal(2.5f, rig.zoomSpeed, 0.1f, "the speed halves in about 0.35 s");
                for (int i = 0; i < 500 && rig.zooming; i++)
                    NativeHooks.StepFrames(1);
                Assert.IsFalse(rig.zooming, "the zoom comes to rest");
                Near.Equal(new Vector3(0, 0, 2.5f), rig.transform.position, 0.15f, "about 2.5 units forward in all");
                SoundPlayerTests.Fresh();
            }
        }

        [Test]
        public static void AZoomOfZeroEndsAZoomWithoutMovingOrASound()
        {
            using (TestScene scene = new TestScene())
            {
                AudioClip sound;
                CameraRig rig = Rig(scene, out sound);
                CameraRig.Zoom(0.0f);
                NativeHooks.StepFrames(1);
                Assert.IsFalse(rig.zooming, "ended");
                Assert.AreEqual(Vector3.zero, rig.transform.position, "not moved");
                Assert.IsTrue(SoundPlayer.Instance().PlayAt(sound, 10.0f, Time.realtimeSinceStartup),
                              "the camera sound had not played");
                SoundPlayerTests.Fresh();
            }
        }

        [Test]
        public static void APanMovesSidewaysAndPlaysTheSound()
        {
            using (TestScene scene = new TestScene())
            {
                AudioClip sound;
                CameraRig rig = Rig(scene, out sound);
                CameraRig.Pan(2.0f, -4.0f);
                Assert.IsFalse(SoundPlayer.Instance().PlayAt(sound, 10.0f, Time.realtimeSinceStartup), "played");
                for (int i = 0; i < 500 && rig.panning; i++)
                    NativeHooks.StepFrames(1);
                Assert.IsFalse(rig.panning, "the pan comes to rest");
                Near.Equal(new Vector3(1.0f, 0.0f, -2.0f), rig.transform.position, 0.15f, "about half of each in all");
                SoundPlayerTests.Fresh();
            }
        }

        [Test]
        public static void AShakeRollsWithinItsAmplitudeTimesTheFrameTimeThenEasesBack()
        {
            using (TestScene scene = new TestScene())
            {
                AudioClip sound;
                CameraRig rig = Rig(scene, out sound);
                NativeHooks.StepFrames(1);
                for (int i = 0; i < 20; i++)
                {
                    CameraRig.Shake(rig, 25.0f);
                    Assert.IsTrue(Mathf.Abs(rig.roll) <= 25.0f * 0.02f, "within 0.5 degrees: " + rig.roll);
                    Assert.IsTrue(rig.rolling, "rolling");
                }
                for (int i = 0; i < 500 && rig.rolling; i++)
                    NativeHooks.StepFrames(1);
                Assert.IsFalse(rig.rolling, "at rest");
                Assert.AreEqual(0.0f, rig.roll, "rolled back");
                SoundPlayerTests.Fresh();
            }
        }

        [Test]
        public static void FollowModeDriftsAfterTheTrackedWalkerAndEverythingHoldsWhilePaused()
        {
            using (TestScene scene = new TestScene())
            {
                AudioClip sound;
                CameraRig rig = Rig(scene, out sound);
                LevelClock clock = scene.Add<LevelClock>("Clock");
                clock.followTrackedWalker = true;
                GameObject walker = scene.Make("Walker");
                walker.transform.position = new Vector3(3, 0, 4);
                LevelDirector director = LevelDirector.Instance;
                director.trackedWalker = walker.transform;
                director.spawnPoint = new Vector3(1, 0, 0);
                NativeHooks.StepFrames(1);
                Vector3 goal = new Vector3(2, 0, 4);
                Near.Equal(Vector3.Lerp(Vector3.zero, goal, 0.02f), rig.transform.position, 1e-4f, "a frame's drift");

                Time.timeScale = 0.0f;
                Vector3 held = rig.transform.position;
                CameraRig.Zoom(5.0f);
                NativeHooks.StepFrames(10);
                Assert.AreEqual(held, rig.transform.position, "held while paused");
                Assert.IsTrue(rig.zooming, "the zoom waits");
                Time.timeScale = 1.0f;
                Object.DestroyImmediate(director.gameObject);
                Object.DestroyImmediate(MusicPlayer.Instance().gameObject);
                SoundPlayerTests.Fresh();
            }
        }
    }
}
