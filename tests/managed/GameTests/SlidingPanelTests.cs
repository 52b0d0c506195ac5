using System;
using Object = FenraEngine.Object;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // SlidingPanel: the ease in from below, the slide away on Hide and its events, and Open's refusals.
    public static class SlidingPanelTests
    {
        private const float kAuthoredY = 0.2f;

        private static void WithPanelScene(Action<TestScene> test)
        {
            ClockScene.Run(test, null);
        }

        /// A panel authored at local y 0.2, started in the frame this runs.
        private static SlidingPanel MakePanel(TestScene scene)
        {
            GameObject holder = Bank.Asleep(scene, "Panel");
            holder.transform.localPosition = new Vector3(0.3f, kAuthoredY, 2.0f);
            SlidingPanel panel = holder.AddComponent<SlidingPanel>();
            holder.active = true;
            NativeHooks.StepFrames(1);
            return panel;
        }

        private static float LocalY(SlidingPanel panel)
        {
            return panel.transform.localPosition.y;
        }

        [Test]
        public static void APanelEasesInFromBelowToItsAuthoredHeight()
        {
            WithPanelScene(scene => {
                SlidingPanel panel = MakePanel(scene);
                // Started at -1.5, then one step of 3 x 0.02 of the way.
                Near.Equal(-1.5f + (kAuthoredY + 1.5f) * 0.06f, LocalY(panel), 1e-4f, "the first step");
                Assert.AreEqual(0.3f, panel.transform.localPosition.x, "x kept");
                Assert.AreEqual(2.0f, panel.transform.localPosition.z, "z kept");
                Assert.IsFalse(panel.IsIdle(), "moving");
                int frames = 1;
                while (!panel.IsIdle() && frames < 1000)
                {
                    if (frames < 30)
                        Assert.IsTrue(panel.DistanceToTarget() >= 0.05f, "far from its height at frame " + frames);
                    float before = LocalY(panel);
                    NativeHooks.StepFrames(1);
                    frames++;
                    Near.Equal(before + (kAuthoredY - before) * 0.06f, LocalY(panel), 1e-5f, "eased at " + frames);
                }
                Assert.IsTrue(panel.IsIdle(), "comes to rest");
                Assert.IsTrue(panel.DistanceToTarget() < 0.005f, "within 0.005 of its height");
                float rest = LocalY(panel);
                NativeHooks.StepFrames(5);
                Assert.AreEqual(rest, LocalY(panel), "and stays there");
            });
        }

        [Test]
        public static void AHiddenPanelSlidesUpRaisesItsEventsOnceAndIsDestroyed()
        {
            foreach (bool paused in new bool[] {false, true})
            {
                WithPanelScene(scene => {
                    SlidingPanel panel = MakePanel(scene);
                    Frames.StepUntil(() => panel.IsIdle());
                    PauseClock.SetPaused(paused);
                    string what = paused ? "paused: " : "running: ";
                    int closing = 0, hidden = 0;
                    panel.AddClosing(sender => {
                        closing++;
                        Assert.IsTrue(sender == null, "no sender");
                    });
                    panel.AddHidden(sender => {
                        hidden++;
                        Assert.IsTrue(sender == null, "no sender");
                    });
                    panel.Hide();
                    Assert.AreEqual(1, closing, what + "Closing at once");
                    Assert.AreEqual(0, hidden, what + "Hidden only at the end");
                    float before = LocalY(panel);
                    NativeHooks.StepFrames(1);
                    Near.Equal(before + PauseClock.DeltaTime(), LocalY(panel), 1e-4f, what + "one unit a second upward");
                    Frames.StepUntil(() => panel == null);
                    NativeHooks.StepFrames(2);
                    Assert.AreEqual(1, closing, what + "Closing once");
                    Assert.AreEqual(1, hidden, what + "Hidden once");
                });
            }
        }

        [Test]
        public static void OneSlowFrameStillEndsTheSlideOut()
        {
            WithPanelScene(scene => {
                SlidingPanel panel = MakePanel(scene);
                int hidden = 0;
                panel.AddHidden(sender => hidden++);
                panel.Hide();
                Frames.StepUntil(() => LocalY(panel) >= 0.9f);
                // A frame of a quarter second from 0.9 or so goes well past the top.
                NativeHooks.SetFrameRate(4);
                NativeHooks.StepFrames(1);
                NativeHooks.SetFrameRate(50);
                NativeHooks.StepFrames(2);
                Assert.IsTrue(panel == null, "destroyed");
                Assert.AreEqual(1, hidden, "Hidden once");
            });
        }

        [Test]
        public static void DisablingThePanelsButtonsSetsEachOne()
        {
            WithPanelScene(scene => {
                SlidingPanel panel = MakePanel(scene);
                Button3D first = scene.Add<Button3D>("First");
                Button3D second = scene.Add<Button3D>("Second");
                panel.buttons = new Button3D[] {first, null, second};
                panel.SetButtonsDisabled(true);
                Assert.IsTrue(first.disabled && second.disabled, "both disabled, a missing one skipped");
                panel.SetButtonsDisabled(false);
                Assert.IsFalse(first.disabled || second.disabled, "both enabled");
            });
        }

        [Test]
        public static void OpenNeedsAMainCameraAndAPanelBehindThePath()
        {
            WithPanelScene(scene => {
                Assert.IsTrue(SlidingPanel.Open("Panels/Nothing") == null, "no main camera: nothing");
                Assert.AreEqual(0, scene.Log.Count, "and nothing said");
                GameObject camera = scene.Make("Main Camera");
                camera.tag = "MainCamera";
                camera.AddComponent<Camera>();
                Assert.IsTrue(SlidingPanel.Open("Panels/Nothing") == null, "no prefab at the path: nothing");
                Assert.AreEqual(1, scene.Count("No panel at the resource path \"Panels/Nothing\"."), "said once");
                Assert.AreEqual(0, camera.transform.childCount, "nothing hung under the camera");
            });
        }
    }
}
