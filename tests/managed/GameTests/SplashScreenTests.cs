using System;
using System.Collections.Generic;
using System.IO;
using Object = FenraEngine.Object;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The splash screen's slide show over a folder of the tests' own pictures, whose widths tell them apart, at 50
    // frames a second with the scene's fader.
    public static class SplashScreenTests
    {
        private sealed class Show : IDisposable
        {
            public readonly string folder =
                Path.Combine(Path.GetTempPath(), "fenra-slides-" + Guid.NewGuid().ToString("N"));
            public SplashScreen splash;

            private const string kPictureShader = @"Shader ""Test/Picture"" {
	Properties { _MainTex (""Picture"", 2D) = ""white"" {} }
	SubShader { Pass { SetTexture [_MainTex] { combine texture } } }
}";

            public Show()
            {
                Directory.CreateDirectory(folder);
            }

            /// A picture of that width and height 1 as "pic_<n>.png".
            public void Picture(int n, int width)
            {
                Texture2D texture = new Texture2D(width, 1);
                File.WriteAllBytes(Path.Combine(folder, "pic_" + n + ".png"), texture.EncodeToPNG());
                Object.DestroyImmediate(texture);
            }

            public void Start(TestScene scene)
            {
                Bank.Square(scene, "Fader").AddComponent<SceneFader>();
                GameObject quad = Bank.Asleep(scene, "Slide");
                quad.AddComponent<MeshFilter>();
                ((Renderer)quad.AddComponent("MeshRenderer")).material = new Material(kPictureShader);
                splash = quad.AddComponent<SplashScreen>();
                SplashScreen.folderForTests = folder;
                quad.active = true;
                NativeHooks.StepFrames(1);
            }

            public int ShownWidth()
            {
                Texture shown = splash.renderer.material.mainTexture;
                return shown != null ? shown.width : 0;
            }

            public void Dispose()
            {
                SplashScreen.folderForTests = null;
                Directory.Delete(folder, true);
            }
        }

        private static void WithShow(Action<TestScene, Show> test)
        {
            SceneFader.ForgetRequests();
            using (Show show = new Show())
                ClockScene.Run(scene => test(scene, show), () => SceneFader.ForgetRequests());
        }

        [Test]
        public static void WithoutPicturesTheMainMenuFollowsAtOnceThroughTheLoadingScene()
        {
            foreach (bool folderExists in new bool[] {true, false})
            {
                WithShow((scene, show) => {
                    if (!folderExists)
                        Directory.Delete(show.folder);
                    show.Start(scene);
                    Assert.AreEqual("load MainMenu via", SceneFader.PendingState(),
                                    folderExists ? "an empty folder" : "no folder");
                    if (!folderExists)
                        Directory.CreateDirectory(show.folder);
                });
            }
        }

        // Runs the show to its end: each picture's width with the time of the show at which it appeared.
        private static List<KeyValuePair<int, float>> RunToTheEnd(Show show)
        {
            List<KeyValuePair<int, float>> shown = new List<KeyValuePair<int, float>>();
            float elapsed = 0.0f;
            for (int frame = 0; frame < 2000 && SceneFader.PendingState() == ""; frame++)
            {
                int width = show.ShownWidth();
                if (width > 1 || (width == 1 && shown.Count == 0))
                {
                    if (shown.Count == 0 || shown[shown.Count - 1].Key != width)
                        shown.Add(new KeyValuePair<int, float>(width, elapsed));
                }
                NativeHooks.StepFrames(1);
                elapsed += 0.02f;
            }
            return shown;
        }

        [Test]
        public static void PicturesOneTwoAndFourShowInTurnEachForThreeSecondsAfterItsFadeIn()
        {
            WithShow((scene, show) => {
                show.Picture(1, 1);
                show.Picture(2, 2);
                show.Picture(4, 4);
                show.Start(scene);
                List<KeyValuePair<int, float>> shown = RunToTheEnd(show);
                Assert.AreEqual(3, shown.Count, "three pictures");
                Assert.AreEqual("1 2 4", shown[0].Key + " " + shown[1].Key + " " + shown[2].Key, "in their order");
                // Fade in (about 0.67 s), three seconds, fade out: the next picture comes 4.33 s later.
                for (int i = 1; i < 3; i++)
                    Near.Equal(4.33f, shown[i].Value - shown[i - 1].Value, 0.1f, "picture " + i);
                Assert.AreEqual("load MainMenu via", SceneFader.PendingState(), "then the main menu");
                Assert.AreEqual(0, scene.CountOfType(LogType.Warning), scene.LogText());
            });
        }

        [Test]
        public static void ATouchAdvancesButNotWhileTheScreenFades()
        {
            WithShow((scene, show) => {
                show.Picture(1, 1);
                show.Picture(2, 2);
                show.Start(scene);
                int finger = 60;
                DeviceHooks.Finger(0, finger, 100.0f, 100.0f);
                NativeHooks.StepFrames(1);
                DeviceHooks.Finger(3, finger, 100.0f, 100.0f);
                NativeHooks.StepFrames(1);
                Assert.IsTrue(SceneFader.IsFading() && !SceneFader.IsFadingToBlack(), "the touch came while fading in");
                Frames.StepUntil(() => !SceneFader.IsFading());
                NativeHooks.StepFrames(50);
                Assert.IsTrue(!SceneFader.IsFading() && show.ShownWidth() == 1, "and was ignored");

                DeviceHooks.Finger(0, finger + 1, 100.0f, 100.0f);
                NativeHooks.StepFrames(1);
                DeviceHooks.Finger(3, finger + 1, 100.0f, 100.0f);
                Assert.IsTrue(SceneFader.IsFading() && SceneFader.IsFadingToBlack(), "a touch on a picture advances");
                Frames.StepUntil(() => show.ShownWidth() == 2);
                Assert.AreEqual("", SceneFader.PendingState(), "to the second picture");
            });
        }

        [Test]
        public static void ASlideThatIsNoPictureKeepsTheQuadsPictureAndTheShowGoesOn()
        {
            WithShow((scene, show) => {
                show.Picture(1, 1);
                File.WriteAllText(Path.Combine(show.folder, "pic_2.png"), "no picture at all");
                show.Picture(3, 3);
                show.Start(scene);
                List<KeyValuePair<int, float>> shown = RunToTheEnd(show);
                Assert.AreEqual(2, shown.Count, "the two pictures");
                Assert.AreEqual(3, shown[1].Key, "the third after the first");
                Near.Equal(2 * 4.33f, shown[1].Value - shown[0].Value, 0.15f, "after the bad slide's turn");
                Assert.AreEqual(1, scene.CountOfType(LogType.Warning), scene.LogText());
                Assert.AreEqual("load MainMenu via", SceneFader.PendingState(), "then the main menu");
            });
        }
    }
}
