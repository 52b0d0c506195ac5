using System;
using Object = FenraEngine.Object;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The scene fader's fades and requests, the next-level decision and the story gate. The changes of scene
    // themselves are left pending: the tests' own scene is not replaced.
    public static class SceneFlowTests
    {
        private static void WithFlowScene(Action<TestScene> test)
        {
            SceneFader.ForgetRequests();
            ClockScene.Run(test, () => {
                SceneFader.ForgetRequests();
                Object.DestroyImmediate(MusicPlayer.Instance().gameObject);
            });
        }

        /// The scene's fader on a tinted quad, started in the frame this runs.
        private static SceneFader MakeFader(TestScene scene)
        {
            SceneFader fader = Bank.Square(scene, "Fader").AddComponent<SceneFader>();
            NativeHooks.StepFrames(1);
            return fader;
        }

        private static float Tint(SceneFader fader)
        {
            return fader.renderer.material.GetColor(GameConstants.TintProperty).a;
        }

        [Test]
        public static void EverySceneOpensBlackAndFadesIn()
        {
            WithFlowScene(scene => {
                SceneFader fader = MakeFader(scene);
                Assert.AreEqual(1.0f, fader.Alpha(), "black in the first frame, which does not advance the fade");
                Assert.AreEqual(1.0f, Tint(fader), "the tint's alpha");
                Assert.IsTrue(SceneFader.IsFading() && !SceneFader.IsFadingToBlack(), "fading in");
                NativeHooks.StepFrames(1);
                Near.Equal(1.0f - 1.5f * 0.02f, fader.Alpha(), 1e-5f, "1.5 a second");
                Frames.StepUntil(() => !SceneFader.IsFading());
                Assert.AreEqual(0.0f, fader.Alpha(), "snapped to clear");
                Assert.IsFalse(fader.renderer.enabled, "and the quad stops drawing");
            });
        }

        // The pause clock's time from a request to black, and the longest frame on the way.
        private static float TimeToBlack(SceneFader fader, out float longest)
        {
            SceneFader.StartFade(true);
            float elapsed = 0.0f;
            longest = 0.0f;
            for (int frames = 0; fader.Alpha() < 1.0f && frames < 1000; frames++)
            {
                System.Threading.Thread.Sleep(5);
                NativeHooks.StepFrames(1);
                elapsed += PauseClock.DeltaTime();
                longest = Math.Max(longest, PauseClock.DeltaTime());
            }
            return elapsed;
        }

        [Test]
        public static void AFadeToBlackTakesAboutSixTenthsOfASecondRunningOrPaused()
        {
            WithFlowScene(scene => {
                SceneFader fader = MakeFader(scene);
                foreach (bool paused in new bool[] {false, true})
                {
                    string what = paused ? "paused" : "running";
                    SceneFader.StartFade(false);
                    Frames.StepUntil(() => !SceneFader.IsFading());
                    PauseClock.SetPaused(paused);
                    float longest;
                    float elapsed = TimeToBlack(fader, out longest);
                    // 0.95 at 1.5 a second, then snapped to 1, within a frame; the fader may read the clock of the
                    // frame before, which is one frame more.
                    Assert.IsTrue(elapsed >= 0.95f / 1.5f - longest && elapsed <= 0.95f / 1.5f + 2.0f * longest,
                                  what + ": black after " + elapsed + " s");
                    Assert.IsTrue(fader.renderer.enabled, what + ": drawn while black");
                    Assert.AreEqual(1.0f, Tint(fader), what + ": exactly black");
                }
            });
        }

        [Test]
        public static void ARequestWhileFadingInTurnsRoundFromTheCurrentAlpha()
        {
            WithFlowScene(scene => {
                SceneFader fader = MakeFader(scene);
                NativeHooks.StepFrames(10);
                float current = fader.Alpha();
                Assert.IsTrue(current < 0.8f && current > 0.6f, "part way in: " + current);
                SceneFader.StartFade(true);
                NativeHooks.StepFrames(1);
                Near.Equal(current + 0.03f, fader.Alpha(), 1e-5f, "rising from where it was");
            });
        }

        [Test]
        public static void ASceneTheBuildDoesNotHoldIsAskedForOnceAndTheScreenStaysBlack()
        {
            WithFlowScene(scene => {
                SceneFader fader = MakeFader(scene);
                SceneFader.LoadScene("NoSuchScene", false, false);
                Assert.AreEqual("load NoSuchScene", SceneFader.PendingState(), "pending");
                Frames.StepUntil(() => SceneFader.PendingState() == "");
                int errors = scene.CountOfType(LogType.Error);
                NativeHooks.StepFrames(10);
                Assert.AreEqual(1, errors, "the loader's error once");
                Assert.AreEqual(errors, scene.CountOfType(LogType.Error), "no retry");
                Assert.AreEqual(1.0f, fader.Alpha(), "still black");
            });
        }

        [Test]
        public static void TheRequestsLeaveTheirChangesPending()
        {
            WithFlowScene(scene => {
                SceneFader.LoadScene("Select", false, false);
                Assert.AreEqual("load Select", SceneFader.PendingState(), "a direct load");
                Assert.IsTrue(SceneFader.IsFading() && SceneFader.IsFadingToBlack(), "fading to black");
                SceneFader.LoadScene("Board-3", true, true);
                Assert.AreEqual("load Board-3 via", SceneFader.PendingState(), "through the loading scene");
                SceneFader.ReloadLevel();
                Assert.AreEqual("reload load Board-3 via", SceneFader.PendingState(), "a reload as well");
            });
        }

        [Test]
        public static void AReloadTheNextLevelAndALoadAllRunInOrderInTheFrameTheScreenTurnsBlack()
        {
            WithFlowScene(scene => {
                // A build of four scenes, playing level 5 (scene 0); its loads are queued, never made.
                string[] scenes = {"Scenes/Board-5.yaml", "Scenes/Loading.yaml", "Scenes/Select.yaml",
                                   "Scenes/MainMenu.yaml"};
                NativeHooks.UseLevels(scenes);
                NativeHooks.SetLoadedLevel(0);
                try
                {
                    SceneFader fader = MakeFader(scene);
                    Frames.StepUntil(() => !SceneFader.IsFading());
                    LoadingScreen.SetTargetForTests("");
                    SceneFader.LoadScene("MainMenu", false, false);
                    SceneFader.NextLevelFrom(5);
                    SceneFader.ReloadLevel();
                    Assert.AreEqual("reload next load MainMenu", SceneFader.PendingState(), "all three pending");
                    int frames = 0;
                    while (true)
                    {
                        NativeHooks.StepFrames(1);
                        frames++;
                        if (fader.Alpha() == 1.0f || frames > 100)
                            break;
                        Assert.AreEqual("reload next load MainMenu", SceneFader.PendingState(),
                                        "frame " + frames + ": still pending at alpha " + fader.Alpha());
                        Assert.AreEqual("", NativeHooks.QueuedLevelLoads(), "frame " + frames + ": nothing loaded");
                    }
                    Assert.AreEqual(1.0f, fader.Alpha(), "exactly black after " + frames + " frames");
                    Assert.AreEqual("", SceneFader.PendingState(), "every change ran in that frame");
                    // The reload and the next level both pass through the loading scene (scene 1, file level0); the
                    // load goes straight to the main menu (scene 3), last.
                    string loading = "level0 1 Replace NextFrame";
                    Assert.AreEqual(loading + "; " + loading + "; level2 3 Replace NextFrame",
                                    NativeHooks.QueuedLevelLoads(), "three loads in that frame");
                    // The reload left the level's own name for the loading scene, and the next level replaced it
                    // after.
                    Assert.AreEqual("Board-6", LoadingScreen.TargetScene(), "the next level ran after the reload");

                    // A reload alone, on the black screen: the loading scene, then the level itself.
                    NativeHooks.UseLevels(scenes);
                    NativeHooks.SetLoadedLevel(0);
                    SceneFader.ReloadLevel();
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual(loading, NativeHooks.QueuedLevelLoads(), "a reload alone");
                    Assert.AreEqual("Board-5", LoadingScreen.TargetScene(), "comes back to the level");
                }
                finally
                {
                    NativeHooks.UseLevels(null);
                    LoadingScreen.SetTargetForTests("");
                }
            });
        }

        [Test]
        public static void WhatFollowsALevel()
        {
            WithFlowScene(scene => {
                Assert.AreEqual("Intro", SceneFader.NextLevelScene(61), "the ending after the last level");
                Assert.AreEqual("Board-8", SceneFader.NextLevelScene(7), "an open next level");
                SaveGame.SetTotalStars(54);
                Assert.AreEqual("Select", SceneFader.NextLevelScene(19), "a star gate with too few stars");
                SaveGame.SetTotalStars(55);
                Assert.AreEqual("Board-20", SceneFader.NextLevelScene(19), "a star gate passed");
                SaveGame.SetTotalStars(54);
                Assert.AreEqual("Board-1", SceneFader.NextLevelScene(0), "from the main menu level 1");

                SceneFader.NextLevelFrom(19);
                Assert.AreEqual("next", SceneFader.PendingState(), "a closed gate: the next-level action");
                SceneFader.ForgetRequests();
                StoryScreen.chapterLevel = 0;
                SceneFader.NextLevelFrom(10);
                Assert.AreEqual("load Chapter2 via", SceneFader.PendingState(), "a chapter start: its story");
                Assert.AreEqual(11, StoryScreen.chapterLevel, "and the level after it");
                Assert.IsTrue(MusicPlayer.forgetPosition, "the music fades without remembering its place");
                SceneFader.ForgetRequests();
                SceneFader.NextLevelFrom(0);
                Assert.AreEqual("load Chapter1 via", SceneFader.PendingState(), "from the main menu: level 1's story");
            });
        }

        [Test]
        public static void TheStoryGateOpensOnlyForAChaptersFirstLevel()
        {
            WithFlowScene(scene => {
                int[] starts = {1, 11, 21, 31, 41, 51};
                for (int chapter = 0; chapter < starts.Length; chapter++)
                {
                    SceneFader.ForgetRequests();
                    Assert.IsTrue(StoryScreen.TryShow("Board-" + starts[chapter]), "level " + starts[chapter]);
                    Assert.AreEqual(starts[chapter], StoryScreen.chapterLevel, "chapter level");
                    Assert.AreEqual("load Chapter" + (chapter + 1) + " via", SceneFader.PendingState(), "its story");
                }
                SceneFader.ForgetRequests();
                StoryScreen.chapterLevel = 99;
                foreach (string name in new string[] {"Board-2", "Board-61", "MainMenu", "Board-01", "", null})
                {
                    Assert.IsFalse(StoryScreen.TryShow(name), "\"" + name + "\"");
                    Assert.AreEqual(99, StoryScreen.chapterLevel, "chapter level kept");
                    Assert.AreEqual("", SceneFader.PendingState(), "nothing requested");
                }
            });
        }

        [Test]
        public static void TheLoadingScreenAsksForItsTargetOnceAndTurnsItsIconEachFrame()
        {
            WithFlowScene(scene => {
                LoadingScreen.SetTargetForTests("NoSuchScene");
                LoadingScreen icon = scene.Add<LoadingScreen>("Icon");
                NativeHooks.StepFrames(1);
                Near.Equal(360.0f - 3.02f, icon.transform.eulerAngles.z, 1e-3f, "-(3 + 0.02) degrees a frame");
                NativeHooks.StepFrames(1);
                Near.Equal(360.0f - 6.04f, icon.transform.eulerAngles.z, 1e-3f, "and again");
                Assert.AreEqual(0.0f, icon.transform.eulerAngles.x, "about z only");
                NativeHooks.StepFrames(3);
                Assert.AreEqual(1, scene.CountOfType(LogType.Error), "the target asked for once: " + LogText(scene));
                LoadingScreen.SetTargetForTests("");
            });
        }

        private static string LogText(TestScene scene)
        {
            string text = "";
            foreach (LogEntry entry in scene.Log)
                text += entry.message + " | ";
            return text;
        }

        [Test]
        public static void AnEmptyLoadingTargetIsTheMainMenu()
        {
            LoadingScreen.SetTargetForTests("");
            Assert.AreEqual("MainMenu", LoadingScreen.TargetScene(), "empty becomes the main menu");
            LoadingScreen.SetTargetForTests(null);
            Assert.AreEqual("MainMenu", LoadingScreen.TargetScene(), "none too");
        }
    }
}
