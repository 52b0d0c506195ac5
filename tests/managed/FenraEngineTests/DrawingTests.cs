using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Scenes drawn on the host's device by cameras, their pixels read back.
    public static class DrawingTests
    {
        private const int kRgb = 0xFFFFFF;
        private const int kRed = 0x0000FF;
        private const int kGreen = 0x00FF00;

        // The scene in a window of the host's screen size, with one camera at the origin that clears to black.
        private static void InWindow(Action<TestScene, Camera> test)
        {
            Assert.IsTrue(RenderingHooks.HasDevice(), "the host has a device");
            RenderingHooks.UseRenderManager(320, 480);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    Camera camera = scene.Make("Eye").AddComponent<Camera>();
                    camera.clearFlags = CameraClearFlags.SolidColor;
                    camera.backgroundColor = new Color(0, 0, 0, 1);
                    test(scene, camera);
                }
            }
            finally
            {
                RenderingHooks.UseRenderManager(0, 0);
            }
        }

        private static string Hex(int color)
        {
            return color.ToString("X6");
        }

        [Test]
        public static void ACameraWithZeroFieldOfViewIsSkippedByTheFrame()
        {
            InWindow((scene, camera) =>
            {
                camera.backgroundColor = new Color(0, 1, 0, 1);
                Camera over = scene.Make("Over").AddComponent<Camera>();
                over.depth = 1;
                over.clearFlags = CameraClearFlags.SolidColor;
                over.backgroundColor = new Color(1, 0, 0, 1);
                over.fieldOfView = 0;

                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kGreen), Hex(RenderingHooks.ReadPixel(160, 240) & kRgb),
                                "the later camera drew nothing");

                over.fieldOfView = 60;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kRed), Hex(RenderingHooks.ReadPixel(160, 240) & kRgb),
                                "with an angle it draws over");
            });
        }
    }
}
