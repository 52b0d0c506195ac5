using FenraEngine;

namespace FenraEngineTests
{
    // FenraEngine.Screen over the engine's handheld screen manager, its preferences and the idle-dimming switch.
    public static class ScreenTests
    {
        [Test]
        public static void ResolutionsAndTheCurrentOne()
        {
            NativeHooks.SetScreen(1024, 768, (int)ScreenOrientation.LandscapeLeft);
            Resolution[] listed = Screen.resolutions;
            Assert.IsTrue(listed != null && listed.Length == 0, "an empty list, never null");
            Assert.AreEqual(0, Screen.allResolutions.Length, "the same list");
            Resolution current = Screen.currentResolution;
            Assert.AreEqual(1024, current.width, "width");
            Assert.AreEqual(768, current.height, "height");
            Assert.AreEqual(60, current.refreshRate, "refresh rate");
            Resolution made = new Resolution();
            Assert.AreEqual(0, made.width + made.height + made.refreshRate, "a script's record starts at 0");
        }

        [Test]
        public static void AResolutionRequestTakesEffectAfterTheFrameInTheOrientationsShape()
        {
            PlayerPrefs.DeleteAll();
            int[,] cases = {
                // orientation, requested width and height, then the size read from the next frame
                { (int)ScreenOrientation.LandscapeLeft, 768, 1024, 1024, 768 },
                { (int)ScreenOrientation.LandscapeRight, 1024, 768, 1024, 768 },
                { (int)ScreenOrientation.Portrait, 1024, 768, 768, 1024 },
                { (int)ScreenOrientation.PortraitUpsideDown, 768, 1024, 768, 1024 },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                string name = "orientation " + cases[i, 0];
                NativeHooks.SetScreen(320, 480, cases[i, 0]);
                int width = Screen.width;
                int height = Screen.height;
                Screen.SetResolution(cases[i, 1], cases[i, 2], true);
                Assert.AreEqual(cases[i, 1] + " " + cases[i, 2] + " 0", NativeHooks.ResolutionRequest(),
                                name + ": the three-argument form asks for rate 0");
                Assert.AreEqual(width, Screen.width, name + ": the width holds for the rest of the frame");
                Assert.AreEqual(height, Screen.height, name + ": so does the height");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(cases[i, 3], Screen.width, name + ": width");
                Assert.AreEqual(cases[i, 4], Screen.height, name + ": height");
                Assert.AreEqual(cases[i, 3], NativeHooks.NativePreferenceInt("Screenmanager Resolution Width", -1),
                                name + ": the width kept");
                Assert.AreEqual(cases[i, 4], NativeHooks.NativePreferenceInt("Screenmanager Resolution Height", -1),
                                name + ": the height kept");
                Assert.IsTrue(PlayerPrefs.HasKey("Screenmanager Is Fullscreen mode"), name + ": the mode kept");
                Assert.AreEqual("-1 -1 0", NativeHooks.ResolutionRequest(), name + ": the request is served");
            }
            Screen.SetResolution(640, 480, false, 30);
            Assert.AreEqual("640 480 30", NativeHooks.ResolutionRequest(), "the full form passes its rate");
            NativeHooks.StepFrames(1);
            PlayerPrefs.DeleteAll();
        }

        [Test]
        public static void EachAutorotationFlagIsItsOwnBit()
        {
            Screen.autorotateToPortrait = true;
            Screen.autorotateToPortraitUpsideDown = true;
            Screen.autorotateToLandscapeLeft = true;
            Screen.autorotateToLandscapeRight = true;
            Screen.autorotateToLandscapeLeft = false;
            Assert.IsFalse(Screen.autorotateToLandscapeLeft, "cleared");
            Assert.IsTrue(Screen.autorotateToLandscapeRight, "landscape right kept");
            Assert.IsTrue(Screen.autorotateToPortrait, "portrait kept");
            Assert.IsTrue(Screen.autorotateToPortraitUpsideDown, "upside down kept");
            Screen.autorotateToPortrait = false;
            Screen.autorotateToPortraitUpsideDown = false;
            Screen.autorotateToLandscapeRight = false;
            Assert.IsFalse(Screen.autorotateToPortrait || Screen.autorotateToPortraitUpsideDown ||
                           Screen.autorotateToLandscapeRight, "all cleared");
        }

        [Test]
        public static void SleepCursorFullScreenAndOrientationRequests()
        {
            try
            {
                Screen.sleepTimeout = 30.0f;
                Assert.AreEqual(15.0f, Screen.sleepTimeout, "the system's timeout");
                Assert.IsTrue(NativeHooks.ScreenCanDarken(), "the screen may dim");
                Screen.sleepTimeout = 0.0f;
                Assert.AreEqual(0.0f, Screen.sleepTimeout, "never sleeps");
                Assert.IsFalse(NativeHooks.ScreenCanDarken(), "dimming switched off");
            }
            finally
            {
                Screen.sleepTimeout = 15.0f;
            }

            Screen.showCursor = false;
            Assert.IsTrue(Screen.showCursor, "the cursor always shows");
            Screen.lockCursor = true;
            Assert.IsFalse(Screen.lockCursor, "and never locks");

            bool fullScreen = Screen.fullScreen;
            Screen.fullScreen = !fullScreen;
            NativeHooks.StepFrames(1);
            Assert.AreEqual(fullScreen, Screen.fullScreen, "the handheld screen keeps its flag");

            NativeHooks.SetScreen(1024, 768, (int)ScreenOrientation.LandscapeLeft);
            Screen.orientation = ScreenOrientation.Portrait;
            Assert.AreEqual(ScreenOrientation.LandscapeLeft, Screen.orientation, "only requested: the shell turns it");
        }
    }
}
