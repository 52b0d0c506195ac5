using System;
using System.Collections.Generic;
using Object = FenraEngine.Object;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // Button3D, SoundToggleButton and DragButton pressed directly, as TouchInput presses them, at 50 frames a second.
    public static class ButtonTests
    {
        private static void WithButtonScene(Action<TestScene> test)
        {
            ClockScene.Run(test, () => TouchInput.touchBegan = false);
        }

        /// A tinted button, started, with its click counted.
        private static T MakeButton<T>(TestScene scene, ClickLog log) where T : Button3D
        {
            GameObject square = Bank.Square(scene, "Button");
            square.transform.localScale = new Vector3(1.0f, 2.0f, 3.0f);
            T button = square.AddComponent<T>();
            if (log != null)
                button.AddClick(log.OnClick);
            NativeHooks.StepFrames(1);
            return button;
        }

        /// Pressed as by a touch that began in this frame.
        internal static void PressNow(Button3D button)
        {
            TouchInput.touchBegan = true;
            button.Press();
            TouchInput.touchBegan = false;
        }

        [Test]
        public static void APressClicksAtOnceAndTheHandlersRunInTheOrderAdded()
        {
            WithButtonScene(scene => {
                ClickLog log = new ClickLog();
                Button3D button = MakeButton<Button3D>(scene, log);
                string order = "";
                button.AddClick(sender => order += "a");
                ClickHandler second = sender => order += "b";
                button.AddClick(second);
                button.AddClick(sender => order += "c");
                PressNow(button);
                Assert.AreEqual(1, log.count, "clicked in the press itself");
                Assert.AreEqual("abc", order, "in the order added");
                button.RemoveClick(second);
                PressNow(button);
                Assert.AreEqual("abcac", order, "a removed handler is not called");

                button.Press();
                Assert.AreEqual(2, log.count, "a touch that did not begin in this frame presses nothing");
            });
        }

        [Test]
        public static void ADisabledButtonOrOneWithoutAHandlerIgnoresPresses()
        {
            WithButtonScene(scene => {
                SoundBank bank = scene.Add<SoundBank>("Sounds");
                bank.buttonPress = SoundPlayerTests.Clip();
                List<AudioClip> sounds = new List<AudioClip>();
                SoundPlayer.requested = (clip, interval) => sounds.Add(clip);
                try
                {
                    ClickLog log = new ClickLog();
                    Button3D button = MakeButton<Button3D>(scene, log);
                    button.disabled = true;
                    PressNow(button);
                    NativeHooks.StepFrames(3);
                    Assert.AreEqual(0, log.count, "a disabled button does not click");
                    Assert.AreEqual(0, sounds.Count, "nor sound");
                    Assert.AreEqual(new Vector3(1.0f, 2.0f, 3.0f), button.transform.localScale, "nor stretch");

                    Button3D silent = MakeButton<Button3D>(scene, null);
                    PressNow(silent);
                    NativeHooks.StepFrames(3);
                    Assert.AreEqual(0, sounds.Count, "a button without a handler plays no sound");
                    Assert.AreEqual(new Vector3(1.0f, 2.0f, 3.0f), silent.transform.localScale,
                                    "and is not pressed");

                    button.disabled = false;
                    PressNow(button);
                    Assert.AreEqual(1, log.count, "enabled again, it clicks");
                    Assert.AreEqual(1, sounds.Count, "with one sound");
                    Assert.IsTrue(sounds[0] == bank.buttonPress, "the button sound");
                }
                finally
                {
                    SoundPlayer.requested = null;
                    SoundPlayerTests.Fresh();
                }
            });
        }

        // Runs the stretch until the button is back at its base scale: the pause clock's time it took, the highest
        // extra y scale on the way and the longest frame.
        private static float StretchTime(Button3D button, out float peak, out float longest)
        {
            peak = 0.0f;
            longest = 0.0f;
            float elapsed = 0.0f;
            for (int frames = 1; frames <= 100; frames++)
            {
                System.Threading.Thread.Sleep(5);
                NativeHooks.StepFrames(1);
                elapsed += PauseClock.DeltaTime();
                longest = Math.Max(longest, PauseClock.DeltaTime());
                Vector3 scale = button.transform.localScale;
                peak = Math.Max(peak, scale.y - 2.0f);
                // Equals, not ==: the operator takes a scale a hair above the base, still falling, as landed.
                if (scale.Equals(new Vector3(1.0f, 2.0f, 3.0f)))
                    return elapsed;
            }
            return -1.0f;
        }

        [Test]
        public static void TheStretchPeaksJustAboveThreeTenthsAndLandsOnTheBaseScaleRunningOrPaused()
        {
            WithButtonScene(scene => {
                Button3D button = MakeButton<Button3D>(scene, new ClickLog());
                foreach (bool paused in new bool[] {false, true})
                {
                    PauseClock.SetPaused(paused);
                    PressNow(button);
                    float peak, longest;
                    float elapsed = StretchTime(button, out peak, out longest);
                    string what = paused ? "paused" : "running";
                    Assert.IsTrue(longest > 0.0f, what + ": the clock ran");
                    Assert.IsTrue(peak > 0.3f && peak <= 0.3f + 2.0f * longest, what + ": peak " + peak);
                    // 0.15 s up and 0.06 s down, each ending within a frame; the button may read the clock of the
                    // frame before, which is one frame more.
                    Assert.IsTrue(elapsed >= 0.21f - longest && elapsed <= 0.21f + 3.0f * longest,
                                  what + ": back after " + elapsed + " s, longest frame " + longest);
                    Assert.AreEqual(new Vector3(1.0f, 2.0f, 3.0f), button.transform.localScale, what + ": exactly");
                }
            });
        }

        [Test]
        public static void TheHighlightStylesShowTheDisabledState()
        {
            WithButtonScene(scene => {
                Button3D hidden = MakeButton<Button3D>(scene, null);
                hidden.highlightStyle = 1;
                hidden.disabled = true;
                NativeHooks.StepFrames(1);
                Assert.IsFalse(hidden.renderer.enabled, "style 1: renderer off while disabled");
                hidden.disabled = false;
                NativeHooks.StepFrames(1);
                Assert.IsTrue(hidden.renderer.enabled, "and on again when enabled");

                Button3D dimmed = MakeButton<Button3D>(scene, null);
                dimmed.highlightStyle = 2;
                dimmed.disabled = true;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 0.25f),
                                dimmed.renderer.material.GetColor(GameConstants.TintProperty), "style 2: dimmed");
                dimmed.disabled = false;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 0.5f),
                                dimmed.renderer.material.GetColor(GameConstants.TintProperty), "back to alpha 0.5");

                Button3D plain = MakeButton<Button3D>(scene, null);
                plain.disabled = true;
                NativeHooks.StepFrames(1);
                Assert.IsTrue(plain.renderer.enabled, "style 0: no change");
                Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 0.5f),
                                plain.renderer.material.GetColor(GameConstants.TintProperty), "style 0: tint kept");
            });
        }

        [Test]
        public static void TheSoundToggleFlipsTheSavedSettingMutesBothPlayersAndSwapsItsMesh()
        {
            WithButtonScene(scene => {
                Mesh on = new Mesh();
                Mesh off = new Mesh();
                GameObject square = Bank.Asleep(scene, "Sound");
                square.AddComponent<MeshFilter>();
                SoundToggleButton toggle = square.AddComponent<SoundToggleButton>();
                toggle.onMesh = on;
                toggle.offMesh = off;
                square.active = true;
                NativeHooks.StepFrames(1);
                MeshFilter filter = square.GetComponent<MeshFilter>();
                Assert.IsTrue(SaveGame.GetSoundOn(), "a fresh game has sound");
                Assert.IsTrue(filter.sharedMesh == on, "and shows it");

                toggle.Toggle();
                Assert.IsFalse(SaveGame.GetSoundOn(), "saved off");
                Assert.IsTrue(MusicPlayer.IsMuted() && SoundPlayer.IsMuted(), "both players muted");
                Assert.IsTrue(filter.sharedMesh == off, "the off mesh");

                toggle.Toggle();
                Assert.IsTrue(SaveGame.GetSoundOn(), "saved on again");
                Assert.IsFalse(MusicPlayer.IsMuted() || SoundPlayer.IsMuted(), "both players unmuted");
                Assert.IsTrue(filter.sharedMesh == on, "the on mesh");
                Object.DestroyImmediate(MusicPlayer.Instance().gameObject);
                Object.DestroyImmediate(SoundPlayer.Instance().gameObject);
            });
        }

        [Test]
        public static void ADragButtonPressesWithoutAHandlerAndClampsItsValue()
        {
            WithButtonScene(scene => {
                GameObject camera = scene.Make("Main Camera");
                camera.tag = "MainCamera";
                camera.AddComponent<Camera>();
                GameObject slider = Bank.Square(scene, "Slider");
                slider.transform.localPosition = new Vector3(0.5f, 0.0f, 5.0f);
                DragButton drag = slider.AddComponent<DragButton>();
                drag.travel = 2.0f;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0.0f, drag.GetValue(), "0 at the start");
                drag.SetValue(2.0f);
                Assert.AreEqual(1.0f, drag.GetValue(), "SetValue(2) is 1");
                Near.Equal(-1.5f, slider.transform.localPosition.x, 1e-6f, "at startX - travel");
                drag.SetValue(-1.0f);
                Assert.AreEqual(0.0f, drag.GetValue(), "SetValue(-1) is 0");
                drag.SetValue(0.25f);
                Near.Equal(0.0f, slider.transform.localPosition.x, 1e-6f, "a quarter of the way");

                int moves = 0;
                drag.AddDrag(sender => moves++);
                drag.Press();
                // A screen of the touch table's size, which the camera's projections use.
                RenderingHooks.UseRenderManager(320, 480);
                try
                {
                    Drag(drag, () => moves);
                }
                finally
                {
                    DeviceHooks.Finger(3, 60, 1.0f, 240.0f);
                    NativeHooks.StepFrames(2);
                    RenderingHooks.UseRenderManager(0, 0);
                }
            });
        }

        private static void Drag(DragButton drag, Func<int> moves)
        {
            // The pointer far right of the button: it moves down its travel and stops at the far end.
            DeviceHooks.Finger(0, 60, 319.0f, 240.0f);
            NativeHooks.StepFrames(1);
            Assert.IsTrue(moves() == 1, "dragging without touchBegan or a click handler");
            for (int i = 0; i < 200 && drag.GetValue() < 1.0f; i++)
            {
                DeviceHooks.Finger(1, 60, 319.0f - (i % 2), 240.0f);
                NativeHooks.StepFrames(1);
            }
            Assert.AreEqual(1.0f, drag.GetValue(), "stops at startX - travel");
            // The pointer far left: back up to the start end, and no further.
            for (int i = 0; i < 400 && drag.GetValue() > 0.0f; i++)
            {
                DeviceHooks.Finger(1, 60, 1.0f + (i % 2), 240.0f);
                NativeHooks.StepFrames(1);
            }
            Assert.AreEqual(0.0f, drag.GetValue(), "stops at startX");
            DeviceHooks.Finger(3, 60, 1.0f, 240.0f);
            NativeHooks.StepFrames(2);
            int movesAtRelease = moves();
            NativeHooks.StepFrames(2);
            Assert.AreEqual(movesAtRelease, moves(), "the release ends the drag");
        }
    }
}
