using System;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // Fitting the main camera to the screen, and objects anchored to screen points.
    public static class ScreenSettingsTests
    {
        // A main camera at the origin looking along +z, on a screen and render window of the size.
        private static void OnScreen(int width, int height, Action<TestScene, Camera> test)
        {
            NativeHooks.SetScreen(width, height, (int)ScreenOrientation.LandscapeLeft);
            RenderingHooks.UseRenderManager(width, height);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    GameObject holder = scene.Make("Main Camera");
                    holder.tag = "MainCamera";
                    test(scene, holder.AddComponent<Camera>());
                }
            }
            finally
            {
                RenderingHooks.UseRenderManager(0, 0);
                NativeHooks.SetScreen(320, 480, (int)ScreenOrientation.Portrait);
            }
        }

        [Test]
        public static void TheFieldOfViewFollowsTheScreensShape()
        {
            float[,] cases = { { 1024, 768, 12.97f }, { 1920, 1080, 9.6f }, { 1280, 1024, 13.6f }, { 2560, 1080, 9.6f },
                               { 768, 1024, 13.6f } };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                string name = cases[i, 0] + " x " + cases[i, 1];
                OnScreen((int)cases[i, 0], (int)cases[i, 1], (scene, camera) =>
                {
                    ScreenSettings.ApplyCamera();
                    Near.Equal(cases[i, 2], camera.fov, 0.01f, name);
                });
            }
        }

        [Test]
        public static void PollFitsOnceInTheFirstFrameAfterFrameZero()
        {
            OnScreen(1920, 1080, (scene, camera) =>
            {
                int calls = 0;
                int senders = 0;
                ClickHandler count = sender =>
                {
                    calls++;
                    senders += sender != null ? 1 : 0;
                };
                ScreenSettings.AddResolutionChanged(count);
                try
                {
                    ScreenSettings.ForgetApplied();
                    camera.fov = 60;
                    ScreenSettings.Poll(0);
                    Assert.AreEqual(60.0f, camera.fov, "frame 0 fits nothing");
                    Assert.AreEqual(0, calls, "and tells nobody");
                    ScreenSettings.Poll(1);
                    Near.Equal(9.6f, camera.fov, 0.01f, "frame 1 fits");
                    Assert.AreEqual(1, calls, "and tells the subscribers");
                    camera.fov = 60;
                    ScreenSettings.Poll(2);
                    ScreenSettings.Poll();
                    Assert.AreEqual(60.0f, camera.fov, "once per run");
                    ScreenSettings.Apply();
                    Assert.AreEqual(2, calls, "Apply tells them again");
                    Assert.AreEqual(0, senders, "always with no sender");
                }
                finally
                {
                    ScreenSettings.RemoveResolutionChanged(count);
                }
                ScreenSettings.Apply();
                Assert.AreEqual(2, calls, "a removed handler is not called");
            });
        }

        [Test]
        public static void AnAnchorSitsOnTheRayThroughItsScreenPoint()
        {
            OnScreen(1024, 768, (scene, camera) =>
            {
                ScreenSettings.ApplyCamera();
                ScreenAnchor centre = Bank.Asleep(scene, "Centre").AddComponent<ScreenAnchor>();
                centre.anchorSetting = new Vector3(2, 2, 3);
                centre.gameObject.active = true;
                // Rays start on the near plane.
                float near = camera.nearClipPlane;
                Near.Equal(new Vector3(0, 0, near + 3), centre.transform.position, 1e-3f, "(2, 2, 3): the centre, 3 out");

                ScreenAnchor corner = scene.Add<ScreenAnchor>("Corner");
                Assert.AreEqual(new Vector3(1, 1, 3), corner.anchorSetting, "the default setting");
                Vector3 placed = corner.transform.position;
                Near.Equal(3.0f, (placed - camera.ScreenPointToRay(new Vector3(1024, 768, 0)).origin).magnitude, 1e-3f,
                           "3 units along the ray");
                Vector3 onScreen = camera.WorldToScreenPoint(placed);
                Near.Equal(1024.0f, onScreen.x, 0.5f, "at the screen's width");
                Near.Equal(768.0f, onScreen.y, 0.5f, "and height");

                camera.transform.position = new Vector3(0, 5, 0);
                ScreenSettings.Apply();
                Near.Equal(new Vector3(0, 5, near + 3), centre.transform.position, 1e-3f,
                           "placed again when the screen changes");
                centre.gameObject.active = false;
                camera.transform.position = Vector3.zero;
                ScreenSettings.Apply();
                Near.Equal(new Vector3(0, 5, near + 3), centre.transform.position, 1e-3f, "a disabled anchor stays");
            });
        }

        [Test]
        public static void AFacingAnchorTurnsItsFrontToTheCameraUpright()
        {
            OnScreen(1024, 768, (scene, camera) =>
            {
                ScreenAnchor anchor = Bank.Asleep(scene, "Facing").AddComponent<ScreenAnchor>();
                anchor.anchorSetting = new Vector3(1.25f, 1.5f, 4);
                anchor.faceCamera = true;
                anchor.gameObject.active = true;
                Transform placed = anchor.transform;

                GameObject probe = scene.Make("Probe");
                probe.transform.position = placed.position;
                probe.transform.LookAt(camera.transform.position);
                Vector3 looking = probe.transform.localEulerAngles;
                Vector3 angles = placed.localEulerAngles;
                Near.Equal(looking.x, angles.x, 1e-2f, "x as looking at the camera");
                Near.Equal(Mathf.Repeat(looking.y - 180, 360), Mathf.Repeat(angles.y, 360), 1e-2f, "y turned half round");
                Near.Equal(0.0f, Mathf.Repeat(angles.z + 180, 360) - 180, 1e-2f, "no roll");
                Vector3 away = new Vector3(placed.position.x, 0, placed.position.z).normalized;
                Vector3 back = new Vector3(placed.forward.x, 0, placed.forward.z).normalized;
                Near.Equal(away, back, 1e-3f, "seen from above, its back points away from the camera");
            });
        }
    }
}
