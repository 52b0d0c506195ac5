using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The game's four level panels from their prefabs, at 50 frames a second with the pause clock's real frame time
    // fixed at 0.02 s: the rating, saving and reveal of the level-complete panel, and each panel's buttons.
    public static class LevelPanelTests
    {
        private const float kFrame = 0.02f;

        private static void WithPanels(string sceneName, Action<LevelRig> test)
        {
            LevelRig.Run(50, sceneName, clock => clock.clockStopped = true, test);
        }

        private static void Counters(int total, int saved, int bonusTotal, int bonusCollected)
        {
            LevelDirector director = LevelDirector.Instance;
            director.walkerTotal = total;
            director.walkersSaved = saved;
            director.bonusTotal = bonusTotal;
            director.bonusCollected = bonusCollected;
        }

        /// The panel opened through the menu and started.
        private static T Open<T>(LevelRig rig, SlidingPanel opened) where T : SlidingPanel
        {
            rig.menu.ShowPanel(opened);
            Assert.IsTrue(rig.menu.panelOpen, "the menu watches the panel");
            NativeHooks.StepFrames(1);
            T panel = rig.Panel<T>();
            Assert.IsTrue(panel != null, typeof(T).Name + " under the camera");
            return panel;
        }

        /// The digits a display shows, once the ones it replaced are gone.
        private static string Digits(DigitDisplay display)
        {
            string shown = "";
            foreach (Transform child in display.transform)
                shown += child.gameObject.name.Substring(5, 1);
            return shown;
        }

        [Test]
        public static void TheRatingTable()
        {
            // (walkers, saved, bonus items, collected, saved shown, bonus shown or "" when hidden, stars)
            object[][] cases = {
                new object[] {8, 4, 0, 0, "50", "", 2},     new object[] {8, 1, 0, 0, "12", "", 1},
                new object[] {6, 6, 3, 2, "100", "67", 2},  new object[] {6, 6, 3, 3, "100", "100", 3},
                new object[] {8, 3, 4, 4, "38", "100", 1},  new object[] {8, 8, 0, 0, "100", "", 3},
                // No rescue walkers at all: every one of none was saved.
                new object[] {0, 0, 0, 0, "100", "", 3},    new object[] {0, 0, 2, 1, "100", "50", 2},
            };
            foreach (object[] c in cases)
            {
                WithPanels(null, rig => {
                    string what = c[0] + "/" + c[1] + " walkers, " + c[3] + "/" + c[2] + " items: ";
                    Counters((int)c[0], (int)c[1], (int)c[2], (int)c[3]);
                    LevelCompletePanel panel = Open<LevelCompletePanel>(rig, LevelCompletePanel.Open());
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual((int)c[6], panel.StarCount(), what + "stars");
                    Assert.AreEqual((string)c[4], Digits(panel.savedDigits), what + "saved");
                    bool bonusShown = ((string)c[5]).Length > 0;
                    Assert.AreEqual((string)c[5], Digits(panel.bonusDigits), what + "bonus");
                    Assert.AreEqual(bonusShown, panel.bonusLabel.renderer.enabled, what + "bonus caption");
                    Vector3 group = panel.savedGroup.localPosition;
                    if (bonusShown)
                        Near.Equal(new Vector3(-0.4f, 0.02f, 0.0f), group, 1e-5f, what + "the saved group in its place");
                    else
                        Near.Equal(new Vector3(0.0f, 0.0f, 0.0f), group, 1e-5f, what + "the saved group centred");
                    Assert.AreEqual(0, rig.scene.CountOfType(LogType.Exception), what + "nothing thrown");
                });
            }
        }

        [Test]
        public static void TheStarsFlyInOneByOneAndKnockThePanel()
        {
            WithPanels(null, rig => {
                Counters(4, 4, 0, 0);
                rig.Seconds(1.0f);
                LevelCompletePanel panel = Open<LevelCompletePanel>(rig, LevelCompletePanel.Open());
                Assert.AreEqual(3, panel.StarCount(), "three stars");
                float baseZ = panel.transform.localPosition.z;
                float[] homes = new float[3];
                for (int i = 0; i < 3; i++)
                {
                    homes[i] = panel.stars[i].localPosition.z + 5.0f;
                    Assert.IsFalse(panel.stars[i].renderer.enabled, "star " + i + " hidden at first");
                }
                int[] started = {-1, -1, -1};
                int[] arrived = {-1, -1, -1};
                float deepest = baseZ;
                // The opening frame is frame 1: its update ran once the panel started.
                for (int frame = 2; frame <= 150; frame++)
                {
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual(0.0f, Time.timeScale, "the board stands still");
                    for (int i = 0; i < 3; i++)
                    {
                        float z = panel.stars[i].localPosition.z;
                        if (started[i] < 0 && z > homes[i] - 5.0f + 1e-4f)
                        {
                            started[i] = frame;
                            Assert.IsTrue(panel.stars[i].renderer.enabled, "star " + i + " shows once it flies");
                            Near.Equal(homes[i] - 5.0f + 30.0f * kFrame, z, 1e-4f, "star " + i + " at 30 a second");
                        }
                        if (arrived[i] < 0 && Math.Abs(z - homes[i]) < 1e-4f)
                        {
                            arrived[i] = frame;
                            Assert.AreEqual(i + 1, rig.Count("star/0"), "star " + i + " sounds as it lands");
                            Near.Equal(baseZ + 0.5f - 5.0f * kFrame, panel.transform.localPosition.z, 1e-4f,
                                       "star " + i + " knocks the panel");
                        }
                    }
                    deepest = Math.Max(deepest, panel.transform.localPosition.z);
                    if (arrived[2] > 0 && frame == arrived[2] + 5)
                        Assert.AreEqual(baseZ, panel.transform.localPosition.z, "settled within 0.1 s");
                }
                float[] starts = {1.3f, 1.8f, 2.3f};
                for (int i = 0; i < 3; i++)
                {
                    Near.Equal(starts[i], started[i] * kFrame, 1.5f * kFrame, "star " + i + " starts");
                    Assert.AreEqual(9, arrived[i] - started[i] + 1, "star " + i + " flies 5 units in 9 frames");
                }
                Assert.AreEqual(3, rig.Count("star/0"), "three star sounds");
                Assert.AreEqual(3, panel.RevealedCount(), "all revealed");
            });
        }

        private static string Stars(int level, int stars)
        {
            char[] text = new string('0', 61).ToCharArray();
            text[level - 1] = (char)('0' + stars);
            return new string(text);
        }

        [Test]
        public static void StoredStarsOnlyImproveAndTheNextLevelOpensEveryTime()
        {
            // (stars stored before, stars won, stars stored after, set and total sums after from 10 and 12)
            int[][] cases = {
                new int[] {0, 3, 3, 13, 15}, new int[] {1, 3, 3, 12, 14}, new int[] {3, 2, 3, 10, 12},
                new int[] {2, 2, 2, 10, 12},
            };
            foreach (int[] c in cases)
            {
                WithPanels("Board-7", rig => {
                    string what = c[0] + " stored, " + c[1] + " won: ";
                    PlayerPrefs.SetString("0_LevelStars1", Stars(7, c[0]));
                    PlayerPrefs.SetInt("0_SetStars1", 10);
                    PlayerPrefs.SetInt("0_TotalStars", 12);
                    Counters(4, c[1] == 3 ? 4 : 2, 0, 0);
                    LevelCompletePanel panel = Open<LevelCompletePanel>(rig, LevelCompletePanel.Open());
                    Assert.AreEqual(c[1], panel.StarCount(), what + "rated");
                    Assert.AreEqual(Stars(7, c[2]), PlayerPrefs.GetString("0_LevelStars1"), what + "level stars");
                    Assert.AreEqual(c[3], PlayerPrefs.GetInt("0_SetStars1"), what + "set stars");
                    Assert.AreEqual(c[4], PlayerPrefs.GetInt("0_TotalStars"), what + "total stars");
                    Assert.AreEqual("1000000" + "1" + new string('0', 53), PlayerPrefs.GetString("0_LevelOpen1"),
                                    what + "level 8 opened");
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual((c[3] - c[1]).ToString(), Digits(panel.setStarsDigits),
                                    what + "the set's stars before this level's reveal");
                    Assert.AreEqual("007", SceneNames.CurrentLevelLabel(), what + "the title's label");
                    Assert.AreEqual(3, panel.title.transform.childCount, what + "the title shows it");
                });
            }
        }

        [Test]
        public static void TheGateShowsTheStarsOfTheNextClosedGate()
        {
            // (leading open levels, stars of the gate shown)
            int[][] cases = { new int[] {5, 55}, new int[] {25, 115}, new int[] {45, 180} };
            foreach (int[] c in cases)
            {
                WithPanels("Board-3", rig => {
                    PlayerPrefs.SetString("0_LevelOpen1", new string('1', c[0]) + new string('0', 61 - c[0]));
                    Counters(2, 1, 0, 0);
                    LevelCompletePanel panel = Open<LevelCompletePanel>(rig, LevelCompletePanel.Open());
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual(c[1].ToString(), Digits(panel.gateDigits), c[0] + " open");
                    Assert.IsTrue(panel.gateLabel.renderer.enabled, c[0] + " open: the gate caption shows");
                });
            }
        }

        [Test]
        public static void TheLastLevelWithEveryLevelOpenShowsNoTotalsAndOpensNothing()
        {
            WithPanels("Board-61", rig => {
                string allOpen = new string('1', 61);
                PlayerPrefs.SetString("0_LevelOpen1", allOpen);
                Counters(2, 2, 0, 0);
                LevelCompletePanel panel = Open<LevelCompletePanel>(rig, LevelCompletePanel.Open());
                Assert.AreEqual(allOpen, PlayerPrefs.GetString("0_LevelOpen1"), "no level 62");
                Assert.AreEqual(Stars(61, 3), PlayerPrefs.GetString("0_LevelStars1"), "the stars are saved");
                rig.Seconds(3.0f);
                Assert.AreEqual("", Digits(panel.setStarsDigits), "no set total");
                Assert.AreEqual("", Digits(panel.gateDigits), "no gate");
                Assert.IsFalse(panel.gateLabel.renderer.enabled, "no gate caption");
                Assert.AreEqual(3, panel.RevealedCount(), "the stars still fly");
            });
        }

        [Test]
        public static void ASceneThatIsNoLevelSavesNothing()
        {
            WithPanels(null, rig => {
                Counters(2, 2, 0, 0);
                LevelCompletePanel panel = Open<LevelCompletePanel>(rig, LevelCompletePanel.Open());
                Assert.AreEqual(3, panel.StarCount(), "rated");
                Assert.IsFalse(PlayerPrefs.HasKey("0_LevelStars1"), "no stars saved");
                Assert.AreEqual("1" + new string('0', 60), PlayerPrefs.GetString("0_LevelOpen1"), "no level opened");
                Assert.AreEqual(0, PlayerPrefs.GetInt("0_TotalStars"), "no total");
            });
        }

        [Test]
        public static void TheScoreCountsUpWhileTheClockDrainsASecondAFrame()
        {
            WithPanels(null, rig => {
                ScoreCounter.AddSilently(500);
                rig.Seconds(1.0f);
                LevelCompletePanel panel = Open<LevelCompletePanel>(rig, LevelCompletePanel.Open());
                Assert.IsTrue(ScoreCounter.IsHidden(), "the heads-up score is hidden");
                int frames = 0;
                while (panel.DistanceToTarget() >= 0.5f)
                {
                    Assert.AreEqual(0.0f, panel.CountedScore(), "no count while the panel is far off");
                    Assert.AreEqual(70, rig.clock.minutes * 60 + rig.clock.seconds, "nor any second taken");
                    NativeHooks.StepFrames(1);
                    Assert.IsTrue(++frames < 200, "the panel comes near");
                }
                float counted = panel.CountedScore();
                int left = rig.clock.minutes * 60 + rig.clock.seconds;
                int counting = 0;
                while (Mathf.RoundToInt(counted) != 500)
                {
                    NativeHooks.StepFrames(1);
                    counting++;
                    Near.Equal(Mathf.Lerp(counted, 500.0f, 4.0f * kFrame), panel.CountedScore(), 1e-3f,
                               "eased by 4 x the frame, frame " + counting);
                    counted = panel.CountedScore();
                    Assert.AreEqual(Math.Max(left - counting, 0), rig.clock.minutes * 60 + rig.clock.seconds,
                                    "a second a counting frame");
                    Assert.AreEqual(0.0f, Time.timeScale, "paused all along");
                }
                int after = rig.clock.minutes * 60 + rig.clock.seconds;
                rig.Seconds(1.0f);
                Assert.AreEqual(after, rig.clock.minutes * 60 + rig.clock.seconds, "the clock stops with the count");
                Assert.AreEqual("500", Digits(panel.scoreDigits), "the score shown");
                Assert.AreEqual(500, ScoreCounter.Total(), "the seconds add no points");
            });
        }

        [Test]
        public static void ThePausePanelPausesDimsAndClosesOnTheBackKeyOnceItRests()
        {
            WithPanels(null, rig => {
                rig.Seconds(1.0f);
                PausePanel panel = Open<PausePanel>(rig, PausePanel.Open());
                Assert.IsTrue(PauseClock.IsPaused() && Time.timeScale == 0.0f, "paused");
                Assert.IsTrue(panel.buttons[1] is SoundToggleButton, "button 1 is the sound toggle");
                Frames.StepUntil(() => !ScreenFade.IsFading());
                Assert.AreEqual(0.25f, ScreenFade.CurrentAlpha(), "dimmed to a quarter");
                Assert.IsTrue(panel.DistanceToTarget() >= 0.05f, "still sliding in");
                LevelMenuTests.PressBack();
                Assert.IsTrue(PauseClock.IsPaused() && panel.DistanceToTarget() < 1.0f, "the key waits for rest");
                Assert.IsFalse(panel.buttons[0].disabled, "buttons still live");
                Frames.StepUntil(() => panel.DistanceToTarget() < 0.05f);
                ButtonTests.PressNow(panel.buttons[1]);
                Assert.IsFalse(SaveGame.GetSoundOn(), "the sound button turned sound off");
                Assert.IsTrue(SoundPlayer.IsMuted(), "and muted the effects");
                ButtonTests.PressNow(panel.buttons[1]);
                Assert.IsTrue(SaveGame.GetSoundOn() && !SoundPlayer.IsMuted(), "and on again");
                LevelMenuTests.PressBack();
                Assert.IsFalse(PauseClock.IsPaused(), "closed: unpaused");
                Assert.IsTrue(panel.buttons[0].disabled && panel.buttons[2].disabled, "its buttons disabled at once");
                Frames.StepUntil(() => panel == null);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0.0f, ScreenFade.CurrentAlpha(), "the dimming gone");
                Assert.IsFalse(rig.menu.panelOpen || rig.pauseButton.disabled, "the menu has its buttons back");
            });
        }

        [Test]
        public static void ASoundPressFromAnythingButASoundToggleIsReportedAndChangesNothing()
        {
            WithPanels(null, rig => {
                PausePanel panel = Open<PausePanel>(rig, PausePanel.Open());
                panel.OnSound(panel.buttons[0]);
                panel.OnSound(null);
                Assert.AreEqual(2, rig.scene.Count("The sound button of a level panel is not a sound toggle."),
                                "each one reported");
                Assert.IsTrue(SaveGame.GetSoundOn(), "the sound stays on");
            });
        }

        [Test]
        public static void ThePausePanelDoesNotFadeAgainWhenTheScreenIsDimmedAlready()
        {
            WithPanels(null, rig => {
                ScreenFade.FadeTo(0.25f);
                Frames.StepUntil(() => !ScreenFade.IsFading());
                Open<PausePanel>(rig, PausePanel.Open());
                Assert.IsFalse(ScreenFade.IsFading(), "no fade started");
                Assert.AreEqual(0.25f, ScreenFade.CurrentAlpha(), "still a quarter");
            });
        }

        private static SlidingPanel OpenPanel(string kind)
        {
            return kind == "complete" ? LevelCompletePanel.Open()
                 : kind == "failed"   ? LevelFailedPanel.Open()
                                      : TimeUpPanel.Open();
        }

        [Test]
        public static void TheResultPanelsPauseDimPlayTheirJingleAndLeadOn()
        {
            // (panel, jingle, button order of "levels", "retry" and "next")
            object[][] cases = {
                new object[] {"complete", 13, new string[] {"levels", "retry", "next"}},
                new object[] {"failed", 2, new string[] {"retry", "levels"}},
                new object[] {"timeup", 2, new string[] {"retry", "levels"}},
            };
            foreach (object[] c in cases)
            {
                string[] order = (string[])c[2];
                for (int pressed = 0; pressed < order.Length; pressed++)
                {
                    WithPanels("Board-4", rig => {
                        string what = c[0] + ", " + order[pressed] + ": ";
                        Counters(2, 1, 0, 0);
                        rig.Seconds(1.0f);
                        rig.menu.ShowPanel(OpenPanel((string)c[0]));
                        NativeHooks.StepFrames(1);
                        SlidingPanel panel = rig.Panel<SlidingPanel>();
                        Assert.IsTrue(panel is LevelPanel, what + "a level panel");
                        Assert.AreEqual(order.Length, panel.buttons.Length, what + "its buttons");
                        Assert.AreEqual((int)c[1], MusicPlayer.Instance().pendingTrack, what + "the jingle");
                        Assert.IsTrue(PauseClock.IsPaused(), what + "paused");
                        Frames.StepUntil(() => !ScreenFade.IsFading());
                        Assert.AreEqual(0.25f, ScreenFade.CurrentAlpha(), what + "dimmed");
                        ButtonTests.PressNow(panel.buttons[pressed]);
                        string expected = order[pressed] == "levels" ? "load Select via"
                                        : order[pressed] == "retry"  ? "reload"
                                                                     : "next";
                        Assert.AreEqual(expected, SceneFader.PendingState(), what + "what follows");
                        Assert.IsTrue(PauseClock.IsPaused(), what + "still paused until the next scene");
                        bool disables = order[pressed] == "retry";
                        foreach (Button3D button in panel.buttons)
                            Assert.AreEqual(disables, button.disabled, what + button.name + " disabled");
                        if (order[pressed] == "levels")
                            Assert.IsFalse(MusicPlayer.Instance().fadingUp, what + "the music fades");
                        if (disables)
                        {
                            SceneFader.ForgetRequests();
                            ButtonTests.PressNow(panel.buttons[pressed]);
                            Assert.AreEqual("", SceneFader.PendingState(), what + "a second press does nothing");
                        }
                    });
                }
            }
        }

        [Test]
        public static void TheRetryAndLevelsButtonsShowTheirIconsInFrontOfTheirBlocks()
        {
            // (panel, its buttons that carry an icon)
            object[][] cases = {
                new object[] {"complete", new string[] {"LevelsButton", "Retry Button"}},
                new object[] {"failed", new string[] {"Retry Button", "LevelsButton"}},
                new object[] {"timeup", new string[] {"Retry Button", "LevelsButton"}},
                new object[] {"pause", new string[] {"LevelsButton"}},
            };
            foreach (object[] c in cases)
            {
                WithPanels("Board-4", rig => {
                    Counters(2, 1, 0, 0);
                    rig.menu.ShowPanel((string)c[0] == "pause" ? PausePanel.Open() : OpenPanel((string)c[0]));
                    NativeHooks.StepFrames(1);
                    SlidingPanel panel = rig.Panel<SlidingPanel>();
                    Frames.StepUntil(() => panel.DistanceToTarget() < 0.05f);
                    int shown = 0;
                    foreach (Button3D button in panel.buttons)
                    {
                        if (Array.IndexOf((string[])c[1], button.name) < 0)
                            continue;
                        shown++;
                        string what = c[0] + ", " + button.name + ": ";
                        string mesh = button.name == "Retry Button" ? "Icon Retry" : "Icon Levels";
                        Transform icon = button.transform.FindChild("Icon");
                        Assert.IsTrue(icon != null && icon.gameObject.active, what + "an active icon");
                        Assert.AreEqual(mesh, icon.GetComponent<MeshFilter>().sharedMesh.name, what + "its mesh");
                        Assert.IsTrue(icon.GetComponent<Collider>() == null, what + "the icon takes no touches");
                        Assert.IsTrue(button.collider is BoxCollider, what + "the button keeps its box");

                        Bounds face = button.collider.bounds;
                        Bounds drawn = icon.renderer.bounds;
                        Assert.IsTrue(icon.renderer.enabled, what + "drawn");
                        Assert.IsTrue(drawn.max.z < face.min.z, what + "in front of the block: " + drawn.max.z +
                                                                    " against " + face.min.z);
                        Assert.IsTrue(drawn.min.x > face.min.x && drawn.max.x < face.max.x &&
                                          drawn.min.y > face.min.y && drawn.max.y < face.max.y,
                                      what + "within the button's face");
                        Near.Equal(drawn.size.x, drawn.size.y, 0.1f * drawn.size.y, what + "about square");

                        Color iconTint = icon.renderer.sharedMaterial.GetColor(GameConstants.TintProperty);
                        Color blockTint = button.renderer.sharedMaterial.GetColor(GameConstants.TintProperty);
                        float contrast = Math.Abs(iconTint.r - blockTint.r) + Math.Abs(iconTint.g - blockTint.g) +
                                         Math.Abs(iconTint.b - blockTint.b);
                        Assert.IsTrue(contrast > 0.6f, what + "a tint that stands out from the block's: " + contrast);

                        // A touch on the icon's middle still reaches the button.
                        Vector3 eye = rig.camera.transform.position;
                        RaycastHit hit;
                        Assert.IsTrue(Physics.Raycast(new Ray(eye, drawn.center - eye), out hit, 1000.0f),
                                      what + "a ray through the icon hits");
                        Assert.IsTrue(hit.transform == button.transform, what + "the button: " + hit.transform.name);
                    }
                    Assert.AreEqual(((string[])c[1]).Length, shown, c[0] + ": every button with an icon");
                });
            }
        }
    }
}
