using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using FenraEngine;

namespace FenraEngineTests
{
    // The gyroscope and the handheld device classes over the engine's device services. This platform has no motion
    // sensors, positions, movie player or vibration; the tests pin the answers it gives instead.
    public sealed class DeviceTests
    {
        private const string kNoLocationLine =
            "Location service updates are not enabled. Check iPhoneSettings.locationServiceStatus before querying last location.\n";

        private static void AssertFenraException(string message, Action action, string what)
        {
            FenraException raised = Assert.Throws<FenraException>(action, what);
            Assert.AreEqual(message, raised.Message, what);
        }

        [Test]
        public void TheGyroscopeIsOneHandleThatStaysOff()
        {
            Gyroscope gyro = Input.gyro;
            Assert.IsTrue(object.ReferenceEquals(gyro, Input.gyro), "gyro is one object");
            gyro.updateInterval = 0.001f;
            Assert.AreEqual(0.0166666675f, DeviceHooks.RequestedGyroInterval(), "0.001 asks for 1/60 s");
            gyro.updateInterval = 5.0f;
            Assert.AreEqual(1.0f, DeviceHooks.RequestedGyroInterval(), "5 asks for 1 s");
            Assert.AreEqual(0.0f, gyro.updateInterval, "no interval is in force while the gyroscope is off");
            gyro.enabled = true;
            Assert.IsFalse(gyro.enabled, "without motion sensors it never starts");
            Assert.IsFalse(Input.isGyroAvailable, "and is not available");
            NativeHooks.StepFrames(1);
            Assert.AreEqual(new Quaternion(0.0f, 0.0f, 0.0f, 1.0f), gyro.attitude, "the attitude is the identity");
            Vector3 zero = new Vector3(0.0f, 0.0f, 0.0f);
            Assert.AreEqual(zero, gyro.rotationRate, "no rotation");
            Assert.AreEqual(zero, gyro.rotationRateUnbiased, "nor unbiased");
            Assert.AreEqual(zero, gyro.gravity, "no gravity reading");
            Assert.AreEqual(zero, gyro.userAcceleration, "no acceleration reading");
            gyro.updateInterval = 1.0f / 30.0f;
        }

        [Test]
        public void HandheldInputReadsTheSameTouchTable()
        {
            using (TestScene scene = new TestScene())
            {
                scene.Add<Behaviours.InputWatcher>("input watcher");
                NativeHooks.StepFrames(1);
                DeviceHooks.Finger(0, 4, 50.0f, 60.0f);
                NativeHooks.StepFrames(1);
                DeviceHooks.Finger(1, 4, 55.0f, 62.0f);
                NativeHooks.StepFrames(1);
                Touch[] touches = Input.touches;
                iPhoneTouch[] handheld = iPhoneInput.touches;
                Assert.AreEqual(1, touches.Length, "one touch");
                Assert.AreEqual(touches.Length, handheld.Length, "as many handheld touches");
                Assert.AreEqual(Input.touchCount, iPhoneInput.touchCount, "touchCount");
                Assert.AreEqual(touches[0].fingerId, handheld[0].fingerId, "fingerId");
                Assert.AreEqual(touches[0].position, handheld[0].position, "position");
                Assert.AreEqual(touches[0].deltaPosition, handheld[0].deltaPosition, "deltaPosition");
                Assert.AreEqual(new Vector2(5.0f, -2.0f), handheld[0].positionDelta, "positionDelta is the move");
                Assert.AreEqual(handheld[0].deltaTime, handheld[0].timeDelta, "timeDelta is deltaTime");
                Assert.AreEqual(touches[0].deltaTime, handheld[0].deltaTime, "deltaTime");
                Assert.AreEqual(touches[0].tapCount, handheld[0].tapCount, "tapCount");
                Assert.AreEqual((int)touches[0].phase, (int)handheld[0].phase, "phase");
                AssertFenraException("Index out of bounds.", () => iPhoneInput.GetTouch(1), "past the touches");
                AssertFenraException("Index out of bounds.", () => iPhoneInput.GetAccelerationEvent(-1),
                                     "before the samples");
                Assert.AreEqual(Input.accelerationEventCount, iPhoneInput.accelerationEventCount, "the same queue");
                Assert.AreEqual(Input.acceleration, iPhoneInput.acceleration, "the same acceleration");
                Assert.AreEqual((int)Input.deviceOrientation, (int)iPhoneInput.orientation, "the same orientation");
                iPhoneInput.multiTouchEnabled = true;
                Assert.AreEqual(Input.multiTouchEnabled, iPhoneInput.multiTouchEnabled, "the same view flag");
                DeviceHooks.Finger(3, 4, 55.0f, 62.0f);
                NativeHooks.StepFrames(2);
            }
        }

        [Test]
        public void LocationInfoIsPackedAsTheEngineReadsIt()
        {
            Assert.AreEqual(28, Marshal.SizeOf(typeof(LocationInfo)), "28 bytes");
            Assert.AreEqual(20, (int)Marshal.OffsetOf(typeof(LocationInfo), "m_Timestamp"), "the timestamp at byte 20");
        }

        [Test]
        public void TheLocationServiceStartsAndThenFails()
        {
            using (TestScene scene = new TestScene())
            {
                Assert.AreEqual(LocationServiceStatus.Stopped, iPhoneSettings.locationServiceStatus, "stopped at first");
                DeviceHooks.BeginConsoleCapture();
                LocationInfo before = iPhoneInput.lastLocation;
                LocationInfo again = iPhoneInput.lastLocation;
                string printed = DeviceHooks.EndConsoleCapture();
                Assert.AreEqual(kNoLocationLine + kNoLocationLine, printed, "the reminder on every read");
                Assert.AreEqual(0.0f, before.latitude, "latitude zero before a fix");
                Assert.AreEqual(0.0f, before.horizontalAccuracy, "accuracy zero");
                Assert.AreEqual(0.0, again.timestamp, "no timestamp");

                iPhoneSettings.StartLocationServiceUpdates();
                float[] settings = new float[2];
                DeviceHooks.LocationSettings(settings);
                Assert.AreEqual(10.0f, settings[0], "the desired accuracy defaults to 10 m");
                Assert.AreEqual(10.0f, settings[1], "the distance to 10 m");
                Assert.AreEqual(LocationServiceStatus.Initializing, iPhoneSettings.locationServiceStatus, "starting");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(LocationServiceStatus.Failed, iPhoneSettings.locationServiceStatus,
                                "no positions here: the start fails");
                iPhoneSettings.StopLocationServiceUpdates();
                Assert.AreEqual(LocationServiceStatus.Failed, iPhoneSettings.locationServiceStatus,
                                "stop works only while running");
                Assert.IsFalse(iPhoneSettings.locationServiceEnabledByUser, "no location switch to allow it");

                iPhoneSettings.StartLocationServiceUpdates(25.0f);
                DeviceHooks.LocationSettings(settings);
                Assert.AreEqual(25.0f, settings[0], "the accuracy given");
                Assert.AreEqual(10.0f, settings[1], "the distance filled in");
                NativeHooks.StepFrames(1);
            }
        }

        [Test]
        public void OrientationRequestsReachTheScreenManager()
        {
            try
            {
                Assert.IsTrue(iPhoneSettings.verticalOrientation, "upright at first");
                iPhoneSettings.verticalOrientation = false;
                Assert.AreEqual(iPhoneScreenOrientation.LandscapeLeft, iPhoneSettings.screenOrientation,
                                "false turns to landscape left");
                Assert.IsFalse(iPhoneSettings.verticalOrientation, "no longer vertical");
                iPhoneSettings.screenOrientation = iPhoneScreenOrientation.LandscapeRight;
                Assert.AreEqual(4, DeviceHooks.RequestedOrientation(), "setting records a request");
                Assert.AreEqual(iPhoneScreenOrientation.LandscapeLeft, iPhoneSettings.screenOrientation,
                                "which the shell applies later");
            }
            finally
            {
                iPhoneSettings.screenOrientation = iPhoneScreenOrientation.Unknown;
                iPhoneSettings.verticalOrientation = true;
            }
            Assert.AreEqual(iPhoneScreenOrientation.Portrait, iPhoneSettings.screenOrientation, "true turns upright");
        }

        [Test]
        public void DeviceFactsHaveThisMachinesAnswers()
        {
            Assert.AreEqual(iPhoneGeneration.Unknown, iPhoneSettings.generation, "no handheld generation here");
            Assert.IsTrue(iPhoneSettings.uniqueIdentifier != null && iPhoneSettings.uniqueIdentifier.Length > 0,
                          "an identifier");
            Assert.AreEqual(iPhoneSettings.uniqueIdentifier, iPhoneSettings.uniqueIdentifier, "the same every time");
            Assert.IsTrue(iPhoneSettings.systemName.Length > 0, "a system name");
            Assert.IsTrue(iPhoneSettings.name != null && iPhoneSettings.model != null && iPhoneSettings.systemVersion != null,
                          "the other strings");
            int reachability = (int)iPhoneSettings.internetReachability;
            Assert.IsTrue(reachability >= 0 && reachability <= 2, "a reachability of 0 to 2");
            bool canDarken = iPhoneSettings.screenCanDarken;
            iPhoneSettings.screenCanDarken = !canDarken;
            Assert.AreEqual(!canDarken, iPhoneSettings.screenCanDarken, "screenCanDarken is stored");
            iPhoneSettings.screenCanDarken = canDarken;
        }

        [Test]
        public void AKeyboardOpensWithItsArgumentsAndTakesTheTyping()
        {
            iPhoneKeyboard keyboard = iPhoneKeyboard.Open("t");
            try
            {
                int[] settings = new int[5];
                string placeholder = DeviceHooks.KeyboardSettings(keyboard, settings);
                Assert.AreEqual(0, settings[0], "the default keyboard type");
                Assert.AreEqual(1, settings[1], "autocorrection on");
                Assert.AreEqual("0 0 0", settings[2] + " " + settings[3] + " " + settings[4],
                                "multiline, secure and alert off");
                Assert.AreEqual("", placeholder, "no placeholder");
                Assert.IsTrue(keyboard.active && !keyboard.done && iPhoneKeyboard.visible, "open, active, not done");
                Rect area = iPhoneKeyboard.area;
                Assert.IsTrue(area.width > 0.0f && area.height > 0.0f, "it covers an area while shown");

                DeviceHooks.Text("ab");
                Assert.AreEqual("tab", keyboard.text, "typing adds to the text");
                DeviceHooks.Key(8, true);
                DeviceHooks.Key(8, false);
                Assert.AreEqual("ta", keyboard.text, "backspace deletes");
                keyboard.text = "new";
                Assert.AreEqual("new", keyboard.text, "the script sets the text");
                keyboard.text = null;
                Assert.AreEqual("", keyboard.text, "null is the empty text");
                DeviceHooks.Key(13, true);
                DeviceHooks.Key(13, false);
                Assert.IsTrue(keyboard.done, "Return finishes");
                Assert.IsFalse(keyboard.active || iPhoneKeyboard.visible, "and closes the keyboard");
                keyboard.active = true;
                Assert.IsTrue(keyboard.active && !keyboard.done, "setting active reopens it");
                keyboard.active = false;
                Assert.IsFalse(keyboard.active, "and false closes it");
                NativeHooks.StepFrames(1);
            }
            finally
            {
                keyboard.Destroy();
            }
        }

        [Test]
        public void ADestroyedKeyboardAnswersAsIfThereWereNone()
        {
            iPhoneKeyboard keyboard =
                iPhoneKeyboard.Open("secret", iPhoneKeyboardType.NumberPad, false, true, true, true, "pin");
            int[] settings = new int[5];
            Assert.AreEqual("pin", DeviceHooks.KeyboardSettings(keyboard, settings), "the placeholder is kept");
            Assert.AreEqual("4 0 1 1 1", string.Join(" ", Array.ConvertAll(settings, v => v.ToString())),
                            "type and flags as given");
            keyboard.Destroy();
            keyboard.Destroy();
            Assert.IsTrue(DeviceHooks.KeyboardSettings(keyboard, settings) == null, "the record is given back");
            Assert.AreEqual("", keyboard.text, "text is empty");
            Assert.IsFalse(keyboard.active, "not active");
            Assert.IsFalse(keyboard.done, "not done");
            keyboard.text = "ignored";
            keyboard.active = true;
            Assert.AreEqual("", keyboard.text, "setters do nothing");
            Assert.IsFalse(keyboard.active, "still not active");
            Assert.IsTrue(iPhoneKeyboard.visible, "the shared keyboard stays as it was");
            iPhoneKeyboard closer = iPhoneKeyboard.Open("");
            closer.active = false;
            closer.Destroy();
            Assert.IsFalse(iPhoneKeyboard.visible, "closed again");
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void OpenAndDrop()
        {
            iPhoneKeyboard.Open("dropped").active = false;
        }

        [Test]
        public void ADroppedKeyboardIsGivenBackByTheMainThread()
        {
            NativeHooks.StepFrames(1);
            OpenAndDrop();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.IsTrue(NativeHooks.PendingReleaseCount() >= 1, "the finaliser queued the release");
            NativeHooks.StepFrames(1);
            Assert.AreEqual(0, NativeHooks.PendingReleaseCount(), "the frame ran it");
        }

        [Test]
        public void KeyboardFlagsAreKept()
        {
            try
            {
                Assert.IsFalse(iPhoneKeyboard.autorotateToPortrait || iPhoneKeyboard.autorotateToPortraitUpsideDown ||
                                   iPhoneKeyboard.autorotateToLandscapeLeft || iPhoneKeyboard.autorotateToLandscapeRight,
                               "no autorotation at start");
                iPhoneKeyboard.autorotateToLandscapeLeft = true;
                Assert.IsTrue(iPhoneKeyboard.autorotateToLandscapeLeft, "landscape left kept");
                Assert.IsFalse(iPhoneKeyboard.autorotateToLandscapeRight, "the others untouched");
                iPhoneKeyboard.autorotateToPortraitUpsideDown = true;
                Assert.IsTrue(iPhoneKeyboard.autorotateToPortraitUpsideDown, "upside down kept");
                iPhoneKeyboard.hideInput = true;
                Assert.IsTrue(iPhoneKeyboard.hideInput, "hideInput kept");
            }
            finally
            {
                iPhoneKeyboard.autorotateToLandscapeLeft = false;
                iPhoneKeyboard.autorotateToPortraitUpsideDown = false;
                iPhoneKeyboard.hideInput = false;
            }
        }

        [Test]
        public void MoviesAreSkippedWithAWarning()
        {
            using (TestScene scene = new TestScene())
            {
                int[] request = new int[7];
                iPhoneUtils.PlayMovie("intro.mp4", new Color(0.5f, 1.5f, -1.0f, 1.0f));
                string location = DeviceHooks.LastMovie(request);
                Assert.IsTrue(location.EndsWith("Data/Raw/intro.mp4"), "a relative path is in Data/Raw, was " + location);
                Assert.AreEqual("128 255 0 255", request[0] + " " + request[1] + " " + request[2] + " " + request[3],
                                "the colour in bytes, clamped and rounded");
                Assert.AreEqual(0, request[4], "control mode 0");
                Assert.AreEqual(1, request[5], "scaling mode 1");
                Assert.AreEqual(0, request[6], "a file");
                Assert.AreEqual(1, scene.CountOfType(LogType.Warning), "one warning: " + scene.LogText());
                Assert.IsTrue(scene.LogText().Contains(location), "naming the movie");

                iPhoneUtils.PlayMovie("/movies/a.mp4", Color.black, iPhoneMovieControlMode.Hidden,
                                      iPhoneMovieScalingMode.Fill);
                Assert.AreEqual("/movies/a.mp4", DeviceHooks.LastMovie(request), "an absolute path stays");
                Assert.AreEqual("3 3", request[4] + " " + request[5], "the modes as given");

                iPhoneUtils.PlayMovieURL("http://example.invalid/m.mp4", Color.black, iPhoneMovieControlMode.Minimal);
                Assert.AreEqual("http://example.invalid/m.mp4", DeviceHooks.LastMovie(request), "a web address stays");
                Assert.AreEqual("1 1 1", request[4] + " " + request[5] + " " + request[6], "scaling 1, a web address");
                iPhoneUtils.Vibrate();
            }
        }
    }
}
