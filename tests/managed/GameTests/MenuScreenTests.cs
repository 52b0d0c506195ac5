using System;
using System.IO;
using Object = FenraEngine.Object;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The screens around the levels: the main menu, the exit screen, the application keys, the intro and the
    // three-state button, at 50 frames a second. Changes of scene are left pending.
    public static class MenuScreenTests
    {
        private static void WithMenuScene(Action<TestScene> test)
        {
            SceneFader.ForgetRequests();
            AppKeys.quitConfirmed = false;
            ClockScene.Run(test, () => {
                SceneFader.ForgetRequests();
                AppKeys.quitConfirmed = false;
                ExitScreen.openURL = Application.OpenURL;
                Application.CancelQuit();
                TouchInput.touchBegan = false;
                Object.DestroyImmediate(MusicPlayer.Instance().gameObject);
            });
        }

        private static T MakeButton<T>(TestScene scene, string name) where T : Button3D
        {
            return Bank.Square(scene, name).AddComponent<T>();
        }

        [Test]
        public static void AStateButtonShowsTheVisualOfItsStateAlone()
        {
            WithMenuScene(scene => {
                StateButton button = MakeButton<StateButton>(scene, "State");
                for (int i = 0; i < 3; i++)
                    button.stateVisuals[i] = Bank.Square(scene, "Visual" + i).renderer;
                string[] expected = { "off off off", "on off off", "off on off", "off off on", "off off off" };
                int[] states = { 0, 1, 2, 3, 0 };
                for (int row = 0; row < states.Length; row++)
                {
                    button.SetState(states[row]);
                    string shown = "";
                    for (int i = 0; i < 3; i++)
                        shown += (i > 0 ? " " : "") + (button.stateVisuals[i].renderer.enabled ? "on" : "off");
                    Assert.AreEqual(expected[row], shown, "state " + states[row]);
                }
            });
        }

        [Test]
        public static void TheMainMenuPlaysTheMenuTrackLeadsToTheSelectAndTogglesTheSound()
        {
            WithMenuScene(scene => {
                GameObject holder = Bank.Asleep(scene, "Menu");
                MainMenu menu = holder.AddComponent<MainMenu>();
                Button3D play = MakeButton<Button3D>(scene, "Play");
                SoundToggleButton sound = MakeButton<SoundToggleButton>(scene, "Sound");
                menu.menuButtons = new Button3D[] { play, sound };
                holder.active = true;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(8, MusicPlayer.CurrentTrack(), "the menu track");

                bool soundOn = SaveGame.GetSoundOn();
                ButtonTests.PressNow(sound);
                Assert.AreEqual(!soundOn, SaveGame.GetSoundOn(), "the sound button flips the setting");
                Assert.AreEqual(soundOn, MusicPlayer.IsMuted(), "and mutes the music to match");
                ButtonTests.PressNow(sound);
                Assert.AreEqual(soundOn, SaveGame.GetSoundOn(), "and back");
                Assert.AreEqual("", SceneFader.PendingState(), "no change of scene");

                ButtonTests.PressNow(play);
                Assert.AreEqual("load Select", SceneFader.PendingState(), "play: the level select, directly");
            });
        }

        [Test]
        public static void AFirstQuitShowsTheExitScreenAndTheNextGoesAhead()
        {
            WithMenuScene(scene => {
                AppKeys keys = scene.Add<AppKeys>("Keys");
                Application.Quit();
                NativeHooks.SendEngineMessage(keys.gameObject, "OnApplicationQuit", 0, 0);
                Assert.IsFalse(NativeHooks.QuitRequested(), "the first quit is cancelled");
                Assert.AreEqual("load Goodbye", SceneFader.PendingState(), "for the exit screen, directly");
                Assert.IsTrue(AppKeys.quitConfirmed, "confirmed from now on");

                SceneFader.ForgetRequests();
                Application.Quit();
                NativeHooks.SendEngineMessage(keys.gameObject, "OnApplicationQuit", 0, 0);
                Assert.IsTrue(NativeHooks.QuitRequested(), "the second goes ahead");
                Assert.AreEqual("", SceneFader.PendingState(), "with no screen in between");
            });
        }

        [Test]
        public static void TheExitScreensContinueQuitsAndItsLinkOpensTheAddressAndQuits()
        {
            WithMenuScene(scene => {
                string opened = null;
                ExitScreen.openURL = address => opened = address;
                GameObject holder = Bank.Asleep(scene, "Exit");
                ExitScreen exit = holder.AddComponent<ExitScreen>();
                exit.continueButton = MakeButton<Button3D>(scene, "Continue");
                exit.linkButton = MakeButton<Button3D>(scene, "Link");
                holder.active = true;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(8, MusicPlayer.CurrentTrack(), "the menu track");

                AppKeys.quitConfirmed = true;
                ButtonTests.PressNow(exit.continueButton);
                Assert.IsTrue(NativeHooks.QuitRequested(), "continue quits");
                Assert.IsTrue(opened == null, "and opens nothing");
                Application.CancelQuit();

                AppKeys.quitConfirmed = false;
                ButtonTests.PressNow(exit.linkButton);
                Assert.AreEqual(GameConstants.ExitScreenAddress, opened, "the link opens the game's page");
                Assert.IsTrue(AppKeys.quitConfirmed && NativeHooks.QuitRequested(), "and quits for good");
            });
        }

        [Test]
        public static void ScreenshotsTakeTheNextNumbersNoFileInTheFolderHas()
        {
            string folder = Path.Combine(Path.GetTempPath(), "fenra-screens-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            try
            {
                Assert.AreEqual("PuzzleScreen7.png", AppKeys.ScreenshotName(7), "prefix, number, suffix");
                Assert.AreEqual(12, GameConstants.ScreenshotPrefix.Length, "a twelve-character prefix");
                Assert.AreEqual(0, AppKeys.NextFreeScreenshot(folder, 0), "an empty folder: 0");
                Assert.AreEqual(0, AppKeys.NextFreeScreenshot("", 0), "no folder: 0");
                File.WriteAllText(Path.Combine(folder, "PuzzleScreen0.png"), "earlier run");
                File.WriteAllText(Path.Combine(folder, "PuzzleScreen1.png"), "earlier run");
                File.WriteAllText(Path.Combine(folder, "PuzzleScreen3.png"), "earlier run");
                Assert.AreEqual(2, AppKeys.NextFreeScreenshot(folder, 0), "past the earlier run's files");
                Assert.AreEqual(4, AppKeys.NextFreeScreenshot(folder, 3), "never onto one");
            }
            finally
            {
                Directory.Delete(folder, true);
            }

            // Through the engine: the Documents folder holds the two of an earlier run.
            string documents = Application.persistentDataPath;
            string[] earlier = { Path.Combine(documents, "PuzzleScreen0.png"), Path.Combine(documents, "PuzzleScreen1.png") };
            int count = AppKeys.screenshotCount;
            try
            {
                foreach (string path in earlier)
                    File.WriteAllText(path, "earlier run");
                AppKeys.screenshotCount = 0;
                AppKeys.CaptureScreenshot();
                Assert.AreEqual(Path.Combine(documents, "PuzzleScreen2.png"), NativeHooks.PendingScreenshot(), "the third");
                Assert.AreEqual(3, AppKeys.screenshotCount, "counted on from it");
            }
            finally
            {
                foreach (string path in earlier)
                    File.Delete(path);
                AppKeys.screenshotCount = count;
                NativeHooks.StepFrames(1);
                File.Delete(Path.Combine(documents, "PuzzleScreen2.png"));
            }
        }

        // The intro: a camera looking along +z, the billboard 10 units ahead with its sign as a child, the two
        // looks and the continue button, hidden while disabled.
        private sealed class Intro
        {
            public IntroScreen screen;
            public IntroBillboard billboard;
            public Transform sign;
            public Renderer first;
            public Renderer second;
            public Button3D continueButton;
        }

        private static Intro MakeIntro(TestScene scene)
        {
            Intro intro = new Intro();
            GameObject camera = scene.Make("Main Camera");
            camera.tag = "MainCamera";
            camera.AddComponent<Camera>();
            Bank.Square(scene, "Fader").AddComponent<SceneFader>();
            GameObject falling = Bank.Asleep(scene, "Billboard");
            falling.transform.position = new Vector3(0.0f, 1.0f, 10.0f);
            intro.sign = Bank.Child(scene, falling, "Sign", Vector3.zero).transform;
            intro.billboard = falling.AddComponent<IntroBillboard>();
            intro.billboard.billboard = intro.sign;
            intro.first = Bank.Square(scene, "First").renderer;
            intro.second = Bank.Square(scene, "Second").renderer;
            intro.second.enabled = false;
            intro.continueButton = MakeButton<Button3D>(scene, "Continue");
            intro.continueButton.disabled = true;
            intro.continueButton.highlightStyle = 1;
            GameObject holder = Bank.Asleep(scene, "Intro");
            intro.screen = holder.AddComponent<IntroScreen>();
            intro.screen.continueButton = intro.continueButton;
            intro.screen.introShownRenderer = intro.first;
            intro.screen.introAfterRenderer = intro.second;
            holder.active = true;
            falling.active = true;
            NativeHooks.StepFrames(1);
            Frames.StepUntil(() => !SceneFader.IsFading());
            return intro;
        }

        [Test]
        public static void TheIntrosBillboardFacesTheCameraAndItsFallStartsTheSwapOnce()
        {
            WithMenuScene(scene => {
                Intro intro = MakeIntro(scene);
                Near.Equal(new Vector3(0.0f, -0.0995f, -0.995f), intro.sign.forward, 1e-3f, "turned to the camera");
                Assert.IsFalse(intro.continueButton.renderer.enabled, "continue hidden while disabled");

                intro.billboard.transform.position = new Vector3(0.0f, -0.4f, 10.0f);
                NativeHooks.StepFrames(2);
                Assert.IsTrue(intro.billboard != null && !SceneFader.IsFading(), "at -0.4 it still stands");
                intro.billboard.transform.position = new Vector3(0.0f, -0.6f, 10.0f);
                NativeHooks.StepFrames(1);
                Assert.IsTrue(intro.billboard == null, "below -0.5 it is gone");
                Assert.IsTrue(SceneFader.IsFading() && SceneFader.IsFadingToBlack(), "and the fade to black began");
                Assert.IsTrue(intro.first.enabled && !intro.second.enabled, "the first look until black");

                Frames.StepUntil(() => !intro.first.enabled);
                Assert.IsTrue(intro.second.enabled, "at black the looks swap");
                Assert.IsFalse(intro.continueButton.disabled, "continue is enabled");
                Assert.IsTrue(SceneFader.IsFading() && !SceneFader.IsFadingToBlack(), "and the scene fades in");
                NativeHooks.StepFrames(1);
                Assert.IsTrue(intro.continueButton.renderer.enabled, "continue shows");

                IntroScreen.StartFade();
                Assert.IsFalse(SceneFader.IsFadingToBlack(), "a second fall starts nothing");
                Frames.StepUntil(() => !SceneFader.IsFading());
                ButtonTests.PressNow(intro.continueButton);
                Assert.AreEqual("load MainMenu via", SceneFader.PendingState(), "continue: the main menu");
            });
        }
    }
}
