using System;
using System.Reflection;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The small scene effects on the fixed clock.
    public static class EffectTests
    {
        [Test]
        public static void AFlashIsAPointLightGoneInItsFourthOrFifthUpdateAtSixtyFrames()
        {
            NativeHooks.SetFrameRate(60);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    LightFlash flash = LightFlash.Spawn(new Vector3(1, 2, 3), new Color(1, 0.5f, 0, 1), 7);
                    GameObject made = flash.gameObject;
                    Light light = made.GetComponent<Light>();
                    Assert.AreEqual(LightType.Point, light.type, "a point light");
                    Assert.AreEqual(new Color(1, 0.5f, 0, 1), light.color, "of the colour");
                    Assert.AreEqual(7.0f, light.range, "and range");
                    Assert.AreEqual(new Vector3(1, 2, 3), made.transform.position, "at the position");
                    Assert.AreEqual("Flash Effect", made.name, "named");
                    int frames = 0;
                    while (made != null && frames < 20)
                    {
                        NativeHooks.StepFrames(1);
                        frames++;
                    }
                    Assert.IsTrue(frames == 4 || frames == 5, "gone after " + frames + " updates");
                }
            }
            finally
            {
                NativeHooks.SetFrameRate(50);
            }
        }

        [Test]
        public static void ASpinnerTurnsAboutItsOwnXOnTheGameClock()
        {
            NativeHooks.SetFrameRate(50);
            using (TestScene scene = new TestScene())
            {
                Spinner spinner = scene.Add<Spinner>("Spinner");
                Assert.AreEqual(150.0f, spinner.spinSpeed, "150 degrees a second by default");
                spinner.transform.localEulerAngles = new Vector3(0, 90, 0);
                NativeHooks.StepFrames(10);
                Vector3 turned = spinner.transform.localEulerAngles;
                Near.Equal(30.0f, turned.x, 0.01f, "0.2 s: 30 degrees about its own x");
                Near.Equal(90.0f, turned.y, 0.01f, "its heading kept");
                PauseClock.SetPaused(true);
                try
                {
                    NativeHooks.StepFrames(10);
                    Near.Equal(30.0f, spinner.transform.localEulerAngles.x, 0.01f, "still while paused");
                }
                finally
                {
                    PauseClock.SetPaused(false);
                }
            }
        }

        [Test]
        public static void DestroyAfterDelayGoesAfterItsLifetime()
        {
            NativeHooks.SetFrameRate(50);
            using (TestScene scene = new TestScene())
            {
                DestroyAfterDelay timed = Bank.Asleep(scene, "Timed").AddComponent<DestroyAfterDelay>();
                timed.lifetime = 0.3f;
                GameObject made = timed.gameObject;
                made.active = true;
                NativeHooks.StepFrames(12);
                Assert.IsTrue(made != null, "there at 0.24 s");
                NativeHooks.StepFrames(6);
                Assert.IsTrue(made == null, "gone by 0.36 s");
            }
        }

        [Test]
        public static void TheReadoutCountsTheFramesOfEachSecond()
        {
            NativeHooks.SetFrameRate(30);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    FpsDisplay display = scene.Add<FpsDisplay>("Rate");
                    Assert.AreEqual("FPS: 0", display.LabelText(), "nothing counted yet");
                    for (int second = 1; second <= 3; second++)
                    {
                        NativeHooks.StepFrames(31);
                        float shown = display.ShownRate();
                        Assert.IsTrue(shown == 30 || shown == 31, "second " + second + ": " + shown);
                        Assert.AreEqual("FPS: " + shown, display.LabelText(), "the caption and the rate");
                    }
                }
            }
            finally
            {
                NativeHooks.SetFrameRate(50);
            }
        }

        // The text and rectangle of the GUI's last plain draw, read from the style's record of it.
        private static object LastDraw(string field)
        {
            const BindingFlags statics = BindingFlags.Static | BindingFlags.NonPublic;
            object arguments = typeof(GUIStyle).GetField("s_LastDrawArguments", statics).GetValue(null);
            return arguments.GetType().GetField(field).GetValue(arguments);
        }

        private static void ForgetLastDraw()
        {
            const BindingFlags statics = BindingFlags.Static | BindingFlags.NonPublic;
            FieldInfo record = typeof(GUIStyle).GetField("s_LastDrawArguments", statics);
            record.SetValue(null, Activator.CreateInstance(record.FieldType));
        }

        [Test]
        public static void TheReadoutDrawsItsCaptionAndRateAsALabelAtTheTopOfTheScreen()
        {
            NativeHooks.SetFrameRate(30);
            NativeHooks.MakeGUISkinScript();
            try
            {
                using (TestScene scene = new TestScene())
                {
                    FpsDisplay display = scene.Add<FpsDisplay>("Rate");
                    NativeHooks.StepFrames(31);
                    string shown = display.LabelText();
                    Assert.IsTrue(shown == "FPS: 30" || shown == "FPS: 31", "a second counted: " + shown);

                    ForgetLastDraw();
                    Assert.IsFalse(NativeHooks.SendGUIEvent((int)EventType.MouseDown, 120, 20), "a label uses no press");
                    Assert.AreEqual(null, LastDraw("text"), "and draws only on a repaint");

                    NativeHooks.RunPass("GUI");
                    Assert.AreEqual(shown, LastDraw("text"), "the repaint draws the caption and the rate");
                    Assert.AreEqual(new Rect(100, 10, 70, 30), LastDraw("position"), "in its rectangle");

                    ForgetLastDraw();
                    display.enabled = false;
                    NativeHooks.RunPass("GUI");
                    Assert.AreEqual(null, LastDraw("text"), "a disabled readout draws nothing");
                }
            }
            finally
            {
                NativeHooks.SetFrameRate(50);
            }
        }
    }
}
