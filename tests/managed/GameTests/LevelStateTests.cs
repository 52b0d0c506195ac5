using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The level clock's settings, the score and the level director, over the host's fixed clock.
    public static class LevelStateTests
    {
        [Test]
        public static void TheLevelClockStartsWithItsDefaultsAndCountsDownOnScaledTime()
        {
            using (TestScene scene = new TestScene())
            {
                Store.Fresh();
                NativeHooks.SetFrameRate(50);
                LevelClock clock = scene.Add<LevelClock>("Clock");
                object[] expected = {false, false, false, false, 1, 10, false, 5.0f, false, 3};
                System.Reflection.FieldInfo[] fields = typeof(LevelClock).GetFields(
                    System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.Public);
                Assert.AreEqual(expected.Length, fields.Length, "ten settings");
                for (int i = 0; i < fields.Length; i++)
                    Assert.AreEqual(expected[i], fields[i].GetValue(clock), fields[i].Name);
                Assert.AreEqual("followTrackedWalker", fields[0].Name, "the follow mode comes first");
                Assert.IsTrue(LevelClock.instance == clock, "the scene's clock");

                NativeHooks.StepFrames(50);
                Near.Equal(4.0f, clock.startCountdown, 1e-3f, "a second later");
                Assert.AreEqual(3, MusicPlayer.CurrentTrack(), "Start played the clock's track");
                Time.timeScale = 0.0f;
                NativeHooks.StepFrames(10);
                Near.Equal(4.0f, clock.startCountdown, 1e-3f, "held at time scale 0");
                Time.timeScale = 1.0f;
                Object.DestroyImmediate(MusicPlayer.Instance().gameObject);
            }
        }

        [Test]
        public static void AwardsAddAtOnceAndTheDisplayCountsUpToThem()
        {
            using (TestScene scene = new TestScene())
            {
                Store.Fresh();
                NativeHooks.SetFrameRate(60);
                scene.Add<ScoreCounter>("Score");
                NativeHooks.StepFrames(1);
                ScoreCounter.AddSilently(5000);
                ScoreCounter.AddSilently(5000);
                Assert.AreEqual(10000, ScoreCounter.Total(), "at once");
                NativeHooks.StepFrames(60);
                float part = ScoreCounter.Shown() / ScoreCounter.Total();
                Assert.IsTrue(part > 0.975f && part < 0.99f, "about 98 % after a second: " + part);

                ScoreCounter.Hide();
                float shown = ScoreCounter.Shown();
                ScoreCounter.AddPoints(1000, Vector3.zero);
                NativeHooks.StepFrames(5);
                Assert.AreEqual(11000, ScoreCounter.Total(), "hidden awards still count");
                Assert.AreEqual(shown, ScoreCounter.Shown(), "but show nothing");
                Assert.AreEqual(0, scene.CountOfType(LogType.Exception), scene.LogText());
            }
            using (TestScene scene = new TestScene())
            {
                scene.Add<ScoreCounter>("Score");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0, ScoreCounter.Total(), "the next scene starts from 0");
                Assert.IsFalse(ScoreCounter.IsHidden(), "and shows its score");
            }
        }

        [Test]
        public static void EachLevelGetsAFreshDirector()
        {
            using (new TestScene())
            {
                LevelDirector first = LevelDirector.Instance;
                first.walkerTotal = 3;
                first.breakables.Add(null);
                Assert.IsTrue(LevelDirector.Instance == first, "one per level");
                Assert.AreEqual(LevelDirector.kObjectName, first.gameObject.name, "its object");
                Object.DestroyImmediate(first.gameObject); // as the scene's load does
                LevelDirector next = LevelDirector.Instance;
                Assert.IsTrue(next != first, "a fresh director");
                Assert.AreEqual(0, next.walkerTotal + next.walkersSaved + next.walkersLost + next.bonusTotal,
                                "counters at 0");
                Assert.AreEqual(0, next.breakables.Count, "no breakables");
                Object.DestroyImmediate(next.gameObject);
            }
        }

        [Test]
        public static void DistancesAndChildRenderers()
        {
            Assert.AreEqual(5.0f, LevelDirector.Distance1(2.0f, -3.0f), "on one axis");
            Assert.AreEqual(5.0f, LevelDirector.Distance2(0.0f, 0.0f, 3.0f, 4.0f), "in a plane");
            Assert.AreEqual(5.0f, LevelDirector.Distance(new Vector3(1, 1, 1), new Vector3(1, 4, 5)), "in space");
            using (TestScene scene = new TestScene())
            {
                GameObject parent = scene.Make("Parent");
                Renderer child = Bank.Square(scene, "Child").renderer;
                Renderer grandchild = Bank.Square(scene, "Grandchild").renderer;
                child.transform.parent = parent.transform;
                grandchild.transform.parent = child.transform;
                LevelDirector.SetChildRenderers(parent.transform, false);
                Assert.IsFalse(child.enabled, "the direct child is switched off");
                Assert.IsTrue(grandchild.enabled, "deeper ones are left");
                LevelDirector.SetChildRenderers(parent.transform, true);
                Assert.IsTrue(child.enabled, "and on again");
            }
        }
    }
}
