using System;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The level menu at 50 frames a second: which result panel opens and when, the back key, retry, a locked
    // scene and the title's fade. The panels are the game's own prefabs, found through the resources.
    public static class LevelMenuTests
    {
        private static void WithMenu(Action<LevelClock> settings, Action<LevelRig> test)
        {
            LevelRig.Run(50, null, LevelMenuStopped(settings), test);
        }

        /// The clock stands still, so that no time-up comes in between.
        private static Action<LevelClock> LevelMenuStopped(Action<LevelClock> settings)
        {
            return clock => {
                clock.clockStopped = true;
                if (settings != null)
                    settings(clock);
            };
        }

        /// Escape goes down in the next frame and comes up in the one after.
        internal static void PressBack()
        {
            DeviceHooks.Key(27, true);
            NativeHooks.StepFrames(1);
            DeviceHooks.Key(27, false);
            NativeHooks.StepFrames(1);
        }

        [Test]
        public static void TheFirstReportWinsAndItsPanelOpensEightTenthsOfASecondLater()
        {
            // (reports in order, the panel expected)
            object[][] cases = {
                new object[] {"win lose", typeof(LevelCompletePanel)},
                new object[] {"lose win", typeof(LevelFailedPanel)},
                new object[] {"win timeup", typeof(LevelCompletePanel)},
                new object[] {"lose timeup", typeof(LevelFailedPanel)},
            };
            foreach (object[] c in cases)
            {
                WithMenu(null, rig => {
                    string what = (string)c[0] + ": ";
                    foreach (string report in ((string)c[0]).Split(' '))
                    {
                        if (report == "win")
                            rig.menu.Win();
                        else if (report == "lose")
                            rig.menu.Lose();
                        else
                            rig.menu.TimeUp();
                    }
                    Assert.AreEqual(0, rig.PanelCount(), what + "nothing at once");
                    rig.Seconds(0.76f);
                    Assert.AreEqual(0, rig.PanelCount(), what + "nothing before 0.8 s");
                    rig.Seconds(0.1f);
                    Assert.AreEqual(1, rig.PanelCount(), what + "one panel");
                    Type expected = (Type)c[1];
                    Assert.IsTrue(rig.camera.transform.GetChild(0).GetComponent(expected) != null, what + expected.Name);
                    Assert.IsTrue(rig.menu.panelOpen, what + "watched");
                    Assert.AreEqual(0, rig.menu.result, what + "the result is used up");
                    Assert.IsTrue(rig.pauseButton.disabled && rig.retryButton.disabled, what + "buttons disabled");
                    rig.menu.TimeUp();
                    rig.menu.Lose();
                    rig.Seconds(1.0f);
                    Assert.AreEqual(1, rig.PanelCount(), what + "no second panel of any kind");
                });
            }
        }

        [Test]
        public static void TheBackKeyPausesOnlyAfterTheRetryDelayAndNeverUnderAPanel()
        {
            WithMenu(null, rig => {
                rig.Seconds(0.6f);
                PressBack();
                Assert.AreEqual(0, rig.PanelCount(), "nothing in the first 0.8 s");
                Assert.IsTrue(rig.retryButton.disabled, "retry still waits");
                rig.Seconds(0.3f);
                Assert.IsFalse(rig.retryButton.disabled, "retry is ready after 0.8 s");
                PressBack();
                Assert.IsTrue(rig.Panel<PausePanel>() != null, "the pause panel opened");
                Assert.IsTrue(rig.menu.panelOpen && rig.retryButton.disabled, "watched, buttons disabled");
                PressBack();
                Assert.AreEqual(1, rig.PanelCount(), "a second press while it slides in opens nothing more");
                Assert.IsTrue(rig.Panel<PausePanel>() != null, "and does not close it before it rests");
            });
        }

        [Test]
        public static void RetryDisablesItselfAndReloads()
        {
            WithMenu(null, rig => {
                rig.Seconds(1.0f);
                ButtonTests.PressNow(rig.retryButton);
                Assert.IsTrue(rig.retryButton.disabled, "disabled at once");
                Assert.AreEqual("reload", SceneFader.PendingState(), "the level reloads");
                SceneFader.ForgetRequests();
                ButtonTests.PressNow(rig.retryButton);
                Assert.AreEqual("", SceneFader.PendingState(), "a second press does nothing");
            });
        }

        [Test]
        public static void ALockedMenuHidesItsButtonsAndOpensOnlyTheTimeUpPanel()
        {
            WithMenu(clock => clock.menuLocked = true, rig => {
                Assert.IsTrue(rig.menu.locked, "locked");
                foreach (Button3D button in new Button3D[] {rig.pauseButton, rig.retryButton})
                {
                    Assert.IsTrue(button.disabled && button.highlightStyle == 1, button.name + " disabled and hidden");
                    Assert.IsFalse(button.renderer.enabled, button.name + " not drawn");
                }
                rig.Seconds(2.0f);
                Assert.IsTrue(rig.retryButton.disabled, "retry never comes back");
                PressBack();
                Assert.AreEqual(0, rig.PanelCount(), "the back key does nothing");
                rig.menu.Win();
                rig.Seconds(2.0f);
                Assert.AreEqual(0, rig.PanelCount(), "no level-complete panel");
                rig.menu.result = 0;
                rig.menu.Lose();
                rig.Seconds(2.0f);
                Assert.AreEqual(0, rig.PanelCount(), "no level-failed panel");
                rig.menu.result = 0;
                rig.menu.TimeUp();
                Assert.IsTrue(rig.Panel<TimeUpPanel>() != null, "the time-up panel still opens");
            });
        }

        [Test]
        public static void APanelThatSlidesAwayGivesTheButtonsBack()
        {
            WithMenu(null, rig => {
                rig.Seconds(1.0f);
                rig.menu.OnPause(null);
                Assert.IsTrue(rig.menu.panelOpen && rig.pauseButton.disabled, "open, buttons disabled");
                NativeHooks.StepFrames(1);
                PausePanel panel = rig.Panel<PausePanel>();
                Assert.IsTrue(panel != null, "the pause panel under the camera");
                panel.OnClose(null);
                Frames.StepUntil(() => panel == null);
                NativeHooks.StepFrames(1);
                Assert.IsFalse(rig.menu.panelOpen, "no panel open");
                Assert.IsFalse(rig.pauseButton.disabled || rig.retryButton.disabled, "both buttons back");
            });
        }

        [Test]
        public static void ASecondPanelHandedToTheMenuIsRemovedAtOnce()
        {
            WithMenu(null, rig => {
                rig.menu.OnPause(null);
                NativeHooks.StepFrames(1);
                PausePanel first = rig.Panel<PausePanel>();
                rig.menu.ShowPanel(LevelFailedPanel.Open());
                NativeHooks.StepFrames(1);
                Assert.AreEqual(1, rig.PanelCount(), "one panel on screen");
                Assert.IsTrue(MusicPlayer.Instance().pendingTrack != 2 && MusicPlayer.CurrentTrack() != 2,
                              "the removed one never started: no failed jingle");
                Assert.IsTrue(rig.Panel<PausePanel>() == first, "the first one");
                first.OnClose(null);
                Frames.StepUntil(() => first == null);
                NativeHooks.StepFrames(1);
                Assert.IsFalse(rig.menu.panelOpen, "its slide away still gives the menu back");
            });
        }

        [Test]
        public static void NothingBehindAPanelPathLeavesTheMenuAlone()
        {
            WithMenu(null, rig => {
                rig.menu.ShowPanel(SlidingPanel.Open("Prefabs/LevelPanels/Nothing"));
                Assert.IsFalse(rig.menu.panelOpen, "no panel recorded");
                Assert.IsTrue(rig.pauseButton.disabled == false, "the pause button untouched");
                Assert.AreEqual(1, rig.scene.Count("No panel at the resource path \"Prefabs/LevelPanels/Nothing\"."),
                                "the missing panel is reported");
            });
        }

        private static float TitleAlpha(LevelRig rig)
        {
            Renderer[] renderers = rig.title.GetComponentsInChildren<Renderer>();
            Assert.IsTrue(renderers.Length > 0, "the title shows glyphs");
            return renderers[0].material.GetColor(GameConstants.TintProperty).a;
        }

        [Test]
        public static void TheTitleFadesInHoldsAndFadesOutOnTheGameClock()
        {
            LevelRig.Run(50, "Board-7", LevelMenuStopped(null), rig => {
                Assert.AreEqual(3, rig.title.transform.childCount, "\"007\" in three glyphs");
                // (game time, alpha); the scene's first frame is already behind.
                float[][] steps = {
                    new float[] {1.2f, 0.0f}, new float[] {1.875f, 0.25f}, new float[] {3.0f, 0.5f},
                    new float[] {3.7f, 0.5f}, new float[] {4.375f, 0.25f}, new float[] {6.0f, 0.0f},
                };
                float now = 0.02f;
                foreach (float[] step in steps)
                {
                    rig.Seconds(step[0] - now);
                    now = step[0];
                    Near.Equal(step[1], TitleAlpha(rig), 0.011f, "alpha at " + step[0] + " s");
                }
                PauseClock.SetPaused(true);
                rig.Seconds(1.0f);
                Assert.AreEqual(3, rig.title.transform.childCount, "paused, the title stands still");
                PauseClock.SetPaused(false);
                rig.Seconds(0.2f);
                Assert.AreEqual(3, rig.title.transform.childCount, "6.2 s of game time: still there");
                rig.Seconds(0.1f);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0, rig.title.transform.childCount, "gone at 6.25 s");
                Assert.IsFalse(rig.menu.titleActive, "done");
            });
        }

        [Test]
        public static void ASceneWithoutALevelNumberShowsNoTitle()
        {
            WithMenu(null, rig => {
                Assert.AreEqual(LevelMenu.NoTitleLabel, SceneNames.CurrentLevelLabel(), "the test scene's label");
                Assert.IsFalse(rig.menu.titleActive, "no title");
                rig.Seconds(2.0f);
                Assert.AreEqual(0, rig.title.transform.childCount, "nothing drawn");
            });
        }
    }
}
