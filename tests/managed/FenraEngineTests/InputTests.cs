using System;
using FenraEngine;

namespace FenraEngineTests.Behaviours
{
    // Runs the test's check inside the frame's Update, where this frame's presses and releases are visible, and
    // keeps what it threw for the test to rethrow.
    public class InputWatcher : MonoBehaviour
    {
        public static Action check;
        public static Exception failure;
        public static int runs;

        void Update()
        {
            if (check == null)
                return;
            runs++;
            try
            {
                check();
            }
            catch (Exception e)
            {
                failure = e;
            }
        }
    }
}

namespace FenraEngineTests
{
    // FenraEngine.Input over the engine's input layer: touches, keys and text are fed where the window's events
    // enter, and read by a script during the next frame.
    public sealed class InputTests
    {
        private const int kScreenHeight = 480;

        // One frame with the check run in its Update.
        private static void Frame(Action check)
        {
            Behaviours.InputWatcher.check = check;
            Behaviours.InputWatcher.failure = null;
            int runs = Behaviours.InputWatcher.runs;
            NativeHooks.StepFrames(1);
            Behaviours.InputWatcher.check = null;
            if (Behaviours.InputWatcher.failure != null)
                throw Behaviours.InputWatcher.failure;
            Assert.AreEqual(runs + 1, Behaviours.InputWatcher.runs, "the check ran in the frame's Update");
        }

        private static void WithWatcher(Action test)
        {
            using (TestScene scene = new TestScene())
            {
                scene.Add<Behaviours.InputWatcher>("input watcher");
                NativeHooks.StepFrames(2);
                test();
            }
        }

        private static void AssertFenraException(string message, Action action, string what)
        {
            FenraException raised = Assert.Throws<FenraException>(action, what);
            Assert.AreEqual(message, raised.Message, what);
        }

        private static void AssertSameTouch(Touch expected, Touch actual, string what)
        {
            Assert.AreEqual(expected.fingerId, actual.fingerId, what + ": fingerId");
            Assert.AreEqual(expected.position, actual.position, what + ": position");
            Assert.AreEqual(expected.deltaPosition, actual.deltaPosition, what + ": deltaPosition");
            Assert.AreEqual(expected.deltaTime, actual.deltaTime, what + ": deltaTime");
            Assert.AreEqual(expected.tapCount, actual.tapCount, what + ": tapCount");
            Assert.AreEqual(expected.phase, actual.phase, what + ": phase");
        }

        [Test]
        public void NoFingerMeansNoTouches()
        {
            WithWatcher(() => Frame(() => {
                Assert.AreEqual(0, Input.touchCount, "touchCount");
                Touch[] touches = Input.touches;
                Assert.IsTrue(touches != null && touches.Length == 0, "touches is an empty array, not null");
                AssertFenraException("Index out of bounds.", () => Input.GetTouch(0), "GetTouch(0) without touches");
            }));
        }

        [Test]
        public void ATapShorterThanAFrameIsSeenBeganThenEnded()
        {
            WithWatcher(() => {
                DeviceHooks.Mouse(true, 100, 50);
                DeviceHooks.Mouse(false, 100, 50);
                int fingerId = -1;
                Frame(() => {
                    Assert.AreEqual(1, Input.touchCount, "the tap is seen");
                    Touch touch = Input.touches[0];
                    Assert.AreEqual(TouchPhase.Began, touch.phase, "first as began");
                    Assert.AreEqual(new Vector2(100.0f, kScreenHeight - 50.0f), touch.position, "bottom-left origin");
                    fingerId = touch.fingerId;
                    Assert.IsTrue(Input.GetMouseButtonDown(0), "button 0 went down with it");
                    Assert.IsTrue(Input.anyKeyDown, "anyKeyDown");
                    Assert.AreEqual(Input.GetKey(KeyCode.Mouse0), Input.GetMouseButton(0), "button 0 is key 323");
                    Assert.IsTrue(Input.GetMouseButton(0), "and is held");
                });
                Frame(() => {
                    Assert.AreEqual(1, Input.touchCount, "the end is seen in the next frame");
                    Touch touch = Input.GetTouch(0);
                    Assert.AreEqual(TouchPhase.Ended, touch.phase, "then as ended");
                    Assert.AreEqual(fingerId, touch.fingerId, "the same finger");
                    Assert.IsTrue(Input.GetMouseButtonUp(0), "button 0 was released");
                    Assert.IsFalse(Input.GetMouseButton(0), "and is no longer held");
                    Assert.AreEqual(Input.GetKey(KeyCode.Mouse0), Input.GetMouseButton(0), "button 0 is key 323");
                    Assert.AreEqual(new Vector3(100.0f, kScreenHeight - 50.0f, 0.0f), Input.mousePosition,
                                    "the mouse at the touch, z 0");
                });
                Frame(() => Assert.AreEqual(0, Input.touchCount, "gone after its end"));
            });
        }

        [Test]
        public void AFingerKeepsItsIdThroughItsPhases()
        {
            WithWatcher(() => {
                DeviceHooks.Finger(0, 7, 200.0f, 100.0f);
                int fingerId = -1;
                Frame(() => {
                    Touch touch = Input.GetTouch(0);
                    Assert.AreEqual(TouchPhase.Began, touch.phase, "began");
                    fingerId = touch.fingerId;
                });
                DeviceHooks.Finger(1, 7, 210.0f, 100.0f);
                Frame(() => {
                    Touch touch = Input.GetTouch(0);
                    Assert.AreEqual(TouchPhase.Moved, touch.phase, "moved");
                    Assert.AreEqual(new Vector2(10.0f, 0.0f), touch.deltaPosition, "by its move");
                    Assert.AreEqual(fingerId, touch.fingerId, "same id while moving");
                    AssertSameTouch(touch, Input.touches[0], "touches[0] is GetTouch(0)");
                    AssertFenraException("Index out of bounds.", () => Input.GetTouch(Input.touchCount),
                                         "GetTouch(touchCount)");
                    AssertFenraException("Index out of bounds.", () => Input.GetTouch(-1), "GetTouch(-1)");
                });
                Frame(() => {
                    Touch touch = Input.GetTouch(0);
                    Assert.AreEqual(TouchPhase.Stationary, touch.phase, "stationary without events");
                    Assert.AreEqual(new Vector2(0.0f, 0.0f), touch.deltaPosition, "without movement");
                    Assert.AreEqual(fingerId, touch.fingerId, "same id while resting");
                });
                DeviceHooks.Finger(3, 7, 210.0f, 100.0f);
                Frame(() => Assert.AreEqual(TouchPhase.Ended, Input.GetTouch(0).phase, "ended"));
                Frame(() => Assert.AreEqual(0, Input.touchCount, "gone"));
            });
        }

        [Test]
        public void ASecondFingerPressesButtonOne()
        {
            WithWatcher(() => {
                DeviceHooks.Finger(0, 1, 100.0f, 100.0f);
                Frame(() => Assert.IsTrue(Input.GetMouseButtonDown(0), "the first finger presses button 0"));
                DeviceHooks.Finger(0, 2, 300.0f, 200.0f);
                Frame(() => {
                    Assert.AreEqual(2, Input.touchCount, "two touches");
                    Assert.IsTrue(Input.GetMouseButtonDown(1), "the second presses button 1");
                    Assert.IsFalse(Input.GetMouseButtonDown(0), "not button 0 again");
                    Assert.IsTrue(Input.GetMouseButton(0) && Input.GetMouseButton(1), "both held");
                    Assert.AreEqual(new Vector3(200.0f, kScreenHeight - 150.0f, 0.0f), Input.mousePosition,
                                    "the mouse at the touches' average");
                });
                DeviceHooks.Finger(3, 1, 100.0f, 100.0f);
                DeviceHooks.Finger(3, 2, 300.0f, 200.0f);
                Frame(() => Assert.IsTrue(Input.GetMouseButtonUp(0) && Input.GetMouseButtonUp(1), "both released"));
                Frame(() => Assert.AreEqual(0, Input.touchCount, "gone"));
            });
        }

        [Test]
        public void KeyCodesOutsideTheKeySetsRaise()
        {
            WithWatcher(() => {
                DeviceHooks.SetKeyState(529, true);
                Frame(() => {
                    Assert.IsFalse(Input.GetKey(KeyCode.None), "code 0 is no key");
                    Assert.IsTrue(Input.GetKey((KeyCode)529) && Input.GetKeyDown((KeyCode)529), "529 is tested");
                    int[] invalid = { 530, -1 };
                    foreach (int code in invalid)
                    {
                        AssertFenraException("Invalid KeyCode enum.", () => Input.GetKey((KeyCode)code), "GetKey " + code);
                        AssertFenraException("Invalid KeyCode enum.", () => Input.GetKeyDown((KeyCode)code),
                                             "GetKeyDown " + code);
                        AssertFenraException("Invalid KeyCode enum.", () => Input.GetKeyUp((KeyCode)code),
                                             "GetKeyUp " + code);
                    }
                });
                DeviceHooks.SetKeyState(529, false);
                Frame(() => Assert.IsTrue(Input.GetKeyUp((KeyCode)529), "529 released"));
            });
        }

        [Test]
        public void MouseButtonsOutsideTheKeySetsAreNeverPressed()
        {
            // Button 206 is key 529, the last code; the others fall outside 0..529, int.MaxValue without overflowing.
            int[] buttons = { -324, 206, 207, 1000, int.MaxValue };
            bool[] isLastCode = { false, true, false, false, false };
            WithWatcher(() => {
                DeviceHooks.SetKeyState(529, true);
                Frame(() => {
                    for (int i = 0; i < buttons.Length; i++)
                    {
                        Assert.AreEqual(isLastCode[i], Input.GetMouseButton(buttons[i]), "held, button " + buttons[i]);
                        Assert.AreEqual(isLastCode[i], Input.GetMouseButtonDown(buttons[i]), "down, button " + buttons[i]);
                        Assert.IsFalse(Input.GetMouseButtonUp(buttons[i]), "up, button " + buttons[i]);
                    }
                });
                DeviceHooks.SetKeyState(529, false);
                Frame(() => {
                    for (int i = 0; i < buttons.Length; i++)
                        Assert.AreEqual(isLastCode[i], Input.GetMouseButtonUp(buttons[i]), "released, button " + buttons[i]);
                });
            });
        }

        [Test]
        public void KeysByNameFollowTheKeyNameTable()
        {
            WithWatcher(() => {
                DeviceHooks.Key(27, true);
                Frame(() => {
                    Assert.IsTrue(Input.GetKeyDown(KeyCode.Escape), "escape went down this frame");
                    Assert.IsTrue(Input.GetKeyDown("escape") && Input.GetKey("escape"), "by name too");
                    Assert.IsTrue(Input.anyKey && Input.anyKeyDown, "anyKey and anyKeyDown");
                    AssertFenraException("Input Key named: nosuch is unknown", () => Input.GetKey("nosuch"),
                                         "an unknown name");
                    AssertFenraException("Input Key named:  is unknown", () => Input.GetKeyUp((string)null),
                                         "null is the empty name");
                });
                Frame(() => {
                    Assert.IsFalse(Input.GetKeyDown(KeyCode.Escape), "went down only in the first frame");
                    Assert.IsTrue(Input.GetKey(KeyCode.Escape), "still held");
                    Assert.IsFalse(Input.anyKeyDown, "nothing went down");
                });
                DeviceHooks.Key(27, false);
                Frame(() => Assert.IsTrue(Input.GetKeyUp("escape"), "released"));
            });
        }

        [Test]
        public void TypedTextIsTheFramesInputString()
        {
            WithWatcher(() => {
                DeviceHooks.Text("h\u00e9");
                Frame(() => Assert.AreEqual("h\u00e9", Input.inputString, "the text typed before the frame"));
                Frame(() => Assert.AreEqual("", Input.inputString, "forgotten in the next frame"));
            });
        }

        [Test]
        public void AxesOfOneNameAnswerTheLargestTheEarlierOnTies()
        {
            WithWatcher(() => {
                try
                {
                    DeviceHooks.SetAxisPair("Tilt", 0.5f, -0.5f);
                    Frame(() => {
                        Assert.AreEqual(0.5f, Input.GetAxis("Tilt"), "the earlier of equal magnitudes");
                        Assert.AreEqual(0.5f, Input.GetAxisRaw("Tilt"), "raw too");
                        Assert.AreEqual(0.0f, Input.GetAxis("nosuch"), "an unknown axis is 0");
                        Assert.AreEqual(0.0f, Input.GetAxisRaw(null), "a null name is the empty one");
                        Assert.IsFalse(Input.GetButton("nosuch") || Input.GetButtonDown(null) || Input.GetButtonUp("nosuch"),
                                       "an unknown button is not pressed");
                    });
                    DeviceHooks.SetAxisPair("Tilt", -0.5f, 0.5f);
                    Frame(() => Assert.AreEqual(-0.5f, Input.GetAxis("Tilt"), "the order decides the tie"));
                }
                finally
                {
                    DeviceHooks.SetAxisPair(null, 0.0f, 0.0f);
                }
            });
        }

        [Test]
        public void AccelerometerSamplesAreQueuedOldestFirst()
        {
            WithWatcher(() => {
                DeviceHooks.Accelerate(0.1f, 0.2f, 0.3f, 10.0);
                DeviceHooks.Accelerate(0.4f, 0.5f, 0.6f, 10.25);
                Frame(() => {
                    Assert.AreEqual(2, Input.accelerationEventCount, "two samples");
                    AccelerationEvent[] events = Input.accelerationEvents;
                    Assert.AreEqual(new Vector3(0.1f, 0.2f, 0.3f), events[0].acceleration, "oldest first");
                    // No test before this one feeds the accelerometer: this is the first sample ever.
                    Assert.AreEqual(0.0f, events[0].deltaTime, "no time before the first sample");
                    Assert.AreEqual(new Vector3(0.4f, 0.5f, 0.6f), Input.GetAccelerationEvent(1).acceleration, "then");
                    Assert.AreEqual(0.25f, events[1].deltaTime, "the time since the one before");
                    Assert.AreEqual(new Vector3(0.4f, 0.5f, 0.6f), Input.acceleration, "acceleration is the latest");
                    AssertFenraException("Index out of bounds.", () => Input.GetAccelerationEvent(2), "past the end");
                    AssertFenraException("Index out of bounds.", () => Input.GetAccelerationEvent(-1), "before it");
                });
                DeviceHooks.Accelerate(0.7f, 0.8f, 0.9f, 10.5);
                Frame(() => {
                    Assert.AreEqual(1, Input.accelerationEventCount, "a sample of a later frame starts a new queue");
                    Assert.AreEqual(0.25f, Input.GetAccelerationEvent(0).deltaTime, "timed from the previous sample");
                });
            });
        }

        [Test]
        public void DevicesThisPlatformDoesNotTrackGiveTheirFixedAnswers()
        {
            Assert.AreEqual(new Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Input.GetRotation(3), "GetRotation is all zeros");
            Assert.AreEqual(0.0f, Input.GetRotation(0).w, "not the identity");
            Assert.AreEqual(new Vector3(0.0f, 0.0f, 0.0f), Input.GetPosition(1), "GetPosition is zero");
            string[] joysticks = Input.GetJoystickNames();
            Assert.IsTrue(joysticks != null && joysticks.Length == 0, "no joysticks, as an empty array");
            Assert.AreEqual(DeviceOrientation.Unknown, Input.deviceOrientation, "the orientation is unknown");
            Assert.IsFalse(Input.isGyroAvailable, "no gyroscope");
            Input.multiTouchEnabled = true;
            Assert.IsFalse(Input.multiTouchEnabled, "without a view multiple touch is off");
            Input.eatKeyPressOnTextFieldFocus = false;
            Assert.IsFalse(Input.eatKeyPressOnTextFieldFocus, "the flag is stored");
            Input.eatKeyPressOnTextFieldFocus = true;
            Assert.IsTrue(Input.eatKeyPressOnTextFieldFocus, "both ways");
            Input.ResetInputAxes();
        }
    }
}
