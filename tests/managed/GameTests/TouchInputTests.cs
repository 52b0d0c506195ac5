using System;
using Object = FenraEngine.Object;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // A scene that takes touches: a main camera at the origin looking along +z, the scene's TouchInput, and boxes
    // placed along the camera's view. The upright screen is 320 x 480, so its centre (160, 240) looks straight ahead.
    public sealed class TouchScene : IDisposable
    {
        public const float kCentreX = 160.0f;
        public const float kCentreY = 240.0f;
        public readonly TestScene scene = new TestScene();
        private int nextFinger = 40;
        private readonly System.Collections.Generic.List<int> fingersDown = new System.Collections.Generic.List<int>();

        public TouchScene()
        {
            NativeHooks.SetFrameRate(50);
            Store.Fresh();
            RenderingHooks.UseRenderManager(320, 480);
            NativeHooks.UseBuiltTags();
            GameObject camera = scene.Make("Main Camera");
            camera.tag = "MainCamera";
            camera.AddComponent<Camera>();
            scene.Add<PauseClock>("Clock");
            scene.Add<TouchInput>("Touch");
            TouchInput.hitPoint = Vector3.zero;
            NativeHooks.StepFrames(1);
        }

        /// A unit box with its centre at distance z straight ahead, on the layer.
        public GameObject Box(string name, float z, int layer)
        {
            GameObject box = scene.Make(name);
            box.layer = layer;
            box.transform.position = new Vector3(0.0f, 0.0f, z);
            box.AddComponent<BoxCollider>();
            return box;
        }

        public GameObject Box(string name, float z)
        {
            return Box(name, z, 0);
        }

        /// A fresh finger put down at the screen point (origin bottom left), lifted when the scene ends; its id.
        public int Down(float x, float y)
        {
            int finger = nextFinger++;
            DeviceHooks.Finger(0, finger, x, 480.0f - y);
            fingersDown.Add(finger);
            return finger;
        }

        /// A finger put down and one frame run; its id.
        public int Tap(float x, float y)
        {
            int finger = Down(x, y);
            NativeHooks.StepFrames(1);
            return finger;
        }

        public int TapCentre()
        {
            return Tap(kCentreX, kCentreY);
        }

        public void Up(int finger, float x, float y)
        {
            DeviceHooks.Finger(3, finger, x, 480.0f - y);
            fingersDown.Remove(finger);
        }

        /// Lifts the finger and runs the frame that sees it end, then one without it.
        public void Lift(int finger, float x, float y)
        {
            Up(finger, x, y);
            NativeHooks.StepFrames(2);
        }

        public void Dispose()
        {
            // A finger left down would be the first touch of the next test.
            foreach (int finger in fingersDown)
                DeviceHooks.Finger(3, finger, 0.0f, 0.0f);
            NativeHooks.StepFrames(2);
            PauseClock.SetPaused(false);
            scene.Dispose();
            RenderingHooks.UseRenderManager(0, 0);
        }
    }

    // Counts a button's clicks, in the frame each came.
    public sealed class ClickLog
    {
        public int count;
        public int lastFrame = -1;
        public MonoBehaviour lastSender;

        public void OnClick(MonoBehaviour sender)
        {
            count++;
            lastFrame = Time.frameCount;
            lastSender = sender;
        }
    }

    // TouchInput: the first touch's phase flags, the ray through it, cells of the touch surfaces and button presses.
    public static class TouchInputTests
    {
        [Test]
        public static void TheFirstTouchsPhaseSetsItsFlagsForOneFrame()
        {
            using (TouchScene touch = new TouchScene())
            {
                int finger = touch.TapCentre();
                Assert.IsTrue(TouchInput.touching, "a touch is down");
                Assert.IsTrue(TouchInput.Began() && TouchInput.Pressed(), "began sets began and pressed");
                Assert.IsFalse(TouchInput.Moved() || TouchInput.Ended(), "and nothing else");

                NativeHooks.StepFrames(1);
                Assert.IsTrue(TouchInput.touching, "a held finger is still a touch");
                Assert.IsFalse(TouchInput.Began() || TouchInput.Pressed() || TouchInput.Moved() || TouchInput.Ended(),
                               "a stationary touch sets no flag");

                DeviceHooks.Finger(1, finger, TouchScene.kCentreX + 10.0f, 240.0f);
                NativeHooks.StepFrames(1);
                Assert.IsTrue(TouchInput.Moved(), "moved");
                Assert.IsFalse(TouchInput.Began() || TouchInput.Pressed() || TouchInput.Ended(), "only moved");

                touch.Up(finger, TouchScene.kCentreX + 10.0f, TouchScene.kCentreY);
                NativeHooks.StepFrames(1);
                Assert.IsTrue(TouchInput.Ended(), "ended");
                Assert.IsFalse(TouchInput.Began() || TouchInput.Pressed() || TouchInput.Moved(), "only ended");

                NativeHooks.StepFrames(1);
                Assert.IsFalse(TouchInput.touching, "no touch after its end");
                Assert.IsFalse(TouchInput.Ended(), "and no flag");
            }
        }

        [Test]
        public static void OnlyTheFirstTouchCounts()
        {
            using (TouchScene touch = new TouchScene())
            {
                GameObject target = touch.Box("Button", 5.0f);
                ClickLog log = new ClickLog();
                target.AddComponent<Button3D>().AddClick(log.OnClick);
                NativeHooks.StepFrames(1);
                // The first finger is on empty space at the screen's corner; the second, on the button, is ignored.
                touch.Down(5.0f, 5.0f);
                touch.Down(TouchScene.kCentreX, TouchScene.kCentreY);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(new Vector2(5.0f, 5.0f), TouchInput.currentTouch.position, "the first touch");
                Assert.AreEqual(0, log.count, "the second finger pressed nothing");
            }
        }

        [Test]
        public static void TheRayReachesAThousandUnitsAndSkipsLayerTwo()
        {
            using (TouchScene touch = new TouchScene())
            {
                // Near faces at 1000.5 and at 9.5 on the ignore-raycast layer: neither is hit.
                touch.Box("Too far", 1001.0f);
                touch.Box("Ignored", 10.0f, 2);
                TouchInput.hitPoint = new Vector3(7.0f, 7.0f, 7.0f);
                touch.TapCentre();
                Assert.IsTrue(TouchInput.Began(), "the touch began");
                Assert.AreEqual(new Vector3(7.0f, 7.0f, 7.0f), TouchInput.HitPoint(), "a miss keeps the hit point");

                touch.Box("Far", 999.0f);
                touch.TapCentre();
                Near.Equal(998.5f, TouchInput.HitPoint().z, 1e-2f, "a face at 998.5 is within reach");
            }
        }

        [Test]
        public static void CellsRoundHalvesToTheEvenNumber()
        {
            float[] coordinates = {2.5f, 3.5f, -0.5f, 2.49f, 2.51f, -1.6f};
            int[] cells = {2, 4, 0, 2, 3, -2};
            for (int i = 0; i < coordinates.Length; i++)
            {
                TouchInput.hitPoint = new Vector3(coordinates[i], 0.0f, coordinates[coordinates.Length - 1 - i]);
                Assert.AreEqual(cells[i], TouchInput.HitCellX(), "x " + coordinates[i]);
                Assert.AreEqual(cells[cells.Length - 1 - i], TouchInput.HitCellZ(), "z " + coordinates[i]);
            }
        }

        [Test]
        public static void ATouchSurfaceGivesItsPointAndPressesNothing()
        {
            using (TouchScene touch = new TouchScene())
            {
                GameObject board = touch.Box("Board", 5.0f);
                board.tag = GameConstants.BoardTag;
                ClickLog log = new ClickLog();
                board.AddComponent<Button3D>().AddClick(log.OnClick);
                NativeHooks.StepFrames(1);
                touch.TapCentre();
                Near.Equal(new Vector3(0.0f, 0.0f, 4.5f), TouchInput.HitPoint(), 1e-3f, "on the surface's face");
                Assert.AreEqual(0, TouchInput.HitCellX(), "cell x");
                Assert.AreEqual(4, TouchInput.HitCellZ(), "cell z, 4.5 to the even 4");
                Assert.AreEqual(0, log.count, "a touch surface is never a button");
            }
        }

        [Test]
        public static void AnObjectWithoutAButtonIsHitButNotPressed()
        {
            using (TouchScene touch = new TouchScene())
            {
                touch.Box("Plain", 5.0f);
                touch.TapCentre();
                Near.Equal(4.5f, TouchInput.HitPoint().z, 1e-3f, "the hit is recorded");
                Assert.AreEqual(0, touch.scene.CountOfType(LogType.Exception) + touch.scene.CountOfType(LogType.Error),
                                "nothing failed");
            }
        }

        [Test]
        public static void AButtonIsPressedInTheFrameItsTouchBeganButNotByASlidingFinger()
        {
            using (TouchScene touch = new TouchScene())
            {
                GameObject target = touch.Box("Button", 5.0f);
                ClickLog log = new ClickLog();
                Button3D button = target.AddComponent<Button3D>();
                button.AddClick(log.OnClick);
                NativeHooks.StepFrames(1);

                int frame = Time.frameCount;
                int finger = touch.TapCentre();
                Assert.AreEqual(1, log.count, "one click");
                Assert.AreEqual(frame + 1, log.lastFrame, "in the frame the touch began");
                Assert.IsTrue(object.ReferenceEquals(button, log.lastSender), "sent by the button");
                NativeHooks.StepFrames(3);
                Assert.AreEqual(1, log.count, "holding the finger clicks no more");
                touch.Lift(finger, TouchScene.kCentreX, TouchScene.kCentreY);

                // A finger put down beside the button and slid onto it.
                finger = touch.Tap(5.0f, 5.0f);
                DeviceHooks.Finger(1, finger, TouchScene.kCentreX, 480.0f - TouchScene.kCentreY);
                NativeHooks.StepFrames(1);
                Assert.IsTrue(TouchInput.Moved(), "the finger moved onto it");
                Assert.AreEqual(1, log.count, "a sliding finger presses nothing");
            }
        }
    }
}
