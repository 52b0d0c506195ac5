using System;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // Numbers in 3D digits: rows rebuilt on change, glyph positions replaced one by one, score popups, the screen
    // fade and the light pulse. Destroyed digits leave at the end of their frame, so counts are read a frame later.
    public static class DisplayTests
    {
        private static DigitDisplay MakeDisplay(TestScene scene, float spacing, bool centred)
        {
            GameObject holder = Bank.Asleep(scene, "Display");
            GameObject template = Bank.Child(scene, holder, "Template", new Vector3(2, 1, 0));
            template.transform.localScale = new Vector3(2, 2, 2);
            DigitDisplay display = holder.AddComponent<DigitDisplay>();
            display.template = template.transform;
            display.spacing = spacing;
            display.centred = centred;
            holder.active = true;
            return display;
        }

        [Test]
        public static void ADigitDisplayRebuildsItsRowRightAlignedOnTheTemplate()
        {
            using (TestScene scene = new TestScene())
            {
                Bank.Make(scene, null);
                DigitDisplay display = MakeDisplay(scene, 0.5f, false);
                NativeHooks.StepFrames(1);
                Assert.AreEqual("", Bank.Shown(display.gameObject), "the template is gone");
                display.SetNumber(120);
                Assert.AreEqual("1@1 2@1.5 0@2", Bank.Shown(display.gameObject), "120, the last digit on the template");
                display.SetNumber(7);
                NativeHooks.StepFrames(1);
                Assert.AreEqual("7@2", Bank.Shown(display.gameObject), "7 alone: every change rebuilds the row");
                Transform digit = display.transform.GetChild(0);
                Assert.AreEqual(new Vector3(2, 2, 2), digit.localScale, "the template's scale");
                Assert.AreEqual(1.0f, digit.localPosition.y, "and height");
                Assert.IsTrue(digit.gameObject.active, "the copy of the inactive prefab is shown");
                Assert.IsTrue(digit.GetChild(0).gameObject.active, "with its segments");

                display.SetText("1234567890123456");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(15, display.transform.childCount, "a 16-digit text shows 15 digits");
                Assert.AreEqual("1", display.transform.GetChild(0).gameObject.name.Substring(5, 1), "its first 15");
                Assert.AreEqual("5@2", Bank.Shown(display.gameObject).Substring(Bank.Shown(display.gameObject).Length - 3),
                                "the 15th character last");
                display.Clear();
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0, display.transform.childCount, "cleared");
            }
        }

        [Test]
        public static void ACentredRowSitsAroundTheTemplate()
        {
            using (TestScene scene = new TestScene())
            {
                Bank.Make(scene, null);
                DigitDisplay display = MakeDisplay(scene, 0.5f, true);
                NativeHooks.StepFrames(1);
                display.SetNumber(4);
                Assert.AreEqual("4@2", Bank.Shown(display.gameObject), "one digit on the template");
                display.SetNumber(45);
                NativeHooks.StepFrames(1);
                Assert.AreEqual("4@1.75 5@2.25", Bank.Shown(display.gameObject), "two, half a spacing either side");
                display.SetNumber(456);
                NativeHooks.StepFrames(1);
                Assert.AreEqual("4@1.5 5@2 6@2.5", Bank.Shown(display.gameObject), "three, the middle one on it");
            }
        }

        [Test]
        public static void CharactersOtherThanDigitsAreSkippedByEveryDisplay()
        {
            using (TestScene scene = new TestScene())
            {
                Bank.Make(scene, null);
                DigitDisplay display = MakeDisplay(scene, 1, false);
                NativeHooks.StepFrames(1);
                display.SetNumber(-12);
                Assert.AreEqual("1@1 2@2", Bank.Shown(display.gameObject), "a minus sign");
                display.SetText("9:0 /\u0660x");
                NativeHooks.StepFrames(1);
                Assert.AreEqual("9@1 0@2", Bank.Shown(display.gameObject), "separators, letters, other scripts' digits");
                display.SetText(null);
                NativeHooks.StepFrames(1);
                Assert.AreEqual("", Bank.Shown(display.gameObject), "no text");

                GlyphText glyphs = MakeGlyphs(scene, 3);
                glyphs.SetText("1-2");
                Assert.AreEqual("1@-1 2@0", Bank.Shown(glyphs.gameObject), "a glyph text");
            }
        }

        private static GlyphText MakeGlyphs(TestScene scene, int slots)
        {
            GameObject holder = Bank.Asleep(scene, "Glyphs");
            GlyphText text = holder.AddComponent<GlyphText>();
            text.glyphSlots = new Transform[slots];
            for (int slot = 0; slot < slots; slot++)
                text.glyphSlots[slot] = Bank.Child(scene, holder, "Slot" + slot, new Vector3(-slot, 0, 0)).transform;
            holder.active = true;
            NativeHooks.StepFrames(1);
            return text;
        }

        // The instance ID of the glyph at each local x, in child order.
        private static string Identities(GlyphText text)
        {
            string ids = "";
            foreach (Transform child in text.transform)
                ids += child.localPosition.x + "=" + child.gameObject.GetInstanceID() + " ";
            return ids;
        }

        [Test]
        public static void AGlyphTextReplacesOnlyTheCharactersThatChange()
        {
            using (TestScene scene = new TestScene())
            {
                Bank.Make(scene, null);
                GlyphText text = MakeGlyphs(scene, 3);
                Assert.AreEqual(0, text.transform.childCount, "the placeholders are gone");
                text.SetText("012");
                Assert.AreEqual("0@-2 1@-1 2@0", Bank.Shown(text.gameObject), "the last character in the first slot");
                string before = Identities(text);
                text.SetText("013");
                NativeHooks.StepFrames(1);
                Assert.AreEqual("0@-2 1@-1 3@0", Bank.Shown(text.gameObject), "only the last glyph replaced");
                string[] kept = before.Split(' ');
                Assert.IsTrue(Identities(text).Contains(kept[0]) && Identities(text).Contains(kept[1]),
                              "the others keep their objects");
                Assert.IsFalse(Identities(text).Contains(kept[2]), "the last one is new");

                text.Clear();
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0, text.transform.childCount, "cleared");
                text.SetText("013");
                Assert.AreEqual("0@-2 1@-1 3@0", Bank.Shown(text.gameObject), "the same text draws again");
                text.SetText("0134");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(3, text.transform.childCount, "no more glyphs than slots");
            }
        }

        [Test]
        public static void AGlyphTextFadesThroughItsGlyphsTint()
        {
            using (TestScene scene = new TestScene())
            {
                Bank.Make(scene, null);
                GlyphText text = MakeGlyphs(scene, 2);
                text.SetText("47");
                text.SetAlpha(0.2f);
                int tinted = 0;
                foreach (Renderer renderer in text.GetComponentsInChildren<Renderer>())
                {
                    Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 0.2f), renderer.material.GetColor("_TintColor"),
                                    "the tint of " + renderer.transform.parent.name);
                    tinted++;
                }
                Assert.AreEqual(2, tinted, "every glyph");
            }
        }

        // A camera at the origin and a bank whose popup prefab shows its digits on a template at its middle.
        private static void WithPopups(Action<TestScene> test)
        {
            NativeHooks.SetFrameRate(50);
            using (TestScene scene = new TestScene())
            {
                GameObject camera = scene.Make("Main Camera");
                camera.tag = "MainCamera";
                camera.AddComponent<Camera>();
                GameObject prefab = Bank.Asleep(scene, "Popup");
                GameObject template = Bank.Child(scene, prefab, "Template", Vector3.zero);
                prefab.AddComponent<ScorePopup>().template = template.transform;
                Bank.Make(scene, prefab);
                try
                {
                    test(scene);
                }
                finally
                {
                    PauseClock.SetPaused(false);
                }
            }
        }

        private static int FramesUntilGone(GameObject popup, Action perFrame)
        {
            int frames = 0;
            while (popup != null && frames < 500)
            {
                NativeHooks.StepFrames(1);
                frames++;
                if (popup != null)
                    perFrame();
            }
            return frames;
        }

        [Test]
        public static void APopupRisesTurnsAndGoesAfterAQuarterTurn()
        {
            WithPopups(scene =>
            {
                ScorePopup popup = ScorePopup.Spawn(new Vector3(0, 0, 5), 25);
                Assert.IsTrue(popup != null, "spawned");
                Quaternion spawned = popup.transform.rotation;
                Near.Equal(1.0f, Mathf.Abs(spawned.w), 1e-5f, "unrotated, from the all-zero quaternion");
                Transform popped = popup.transform;
                Assert.AreEqual(3, popped.childCount, "the template until Start, and two digits");
                Near.Equal(-0.0275f, popped.GetChild(1).localPosition.x, 1e-6f, "2 half a spacing to the left");
                Near.Equal(0.0275f, popped.GetChild(2).localPosition.x, 1e-6f, "5 half a spacing to the right");
                GameObject made = popup.gameObject;
                float highest = 0;
                int frames = FramesUntilGone(made, () => highest = Math.Max(highest, made.transform.position.y));
                Near.Equal(65, frames, 1, "90 / 70 s at 50 frames a second");
                Near.Equal(0.3f + 2.6f, highest, 0.06f, "lifted 0.3, then risen about 2.6");
            });
        }

        [Test]
        public static void APopupSpawnedDuringAPauseWaitsForTheGameToResume()
        {
            WithPopups(scene =>
            {
                PauseClock.SetPaused(true);
                ScorePopup popup = ScorePopup.Spawn(new Vector3(1, 0, 5), 3);
                GameObject made = popup.gameObject;
                NativeHooks.StepFrames(2);
                Vector3 held = made.transform.position;
                NativeHooks.StepFrames(30);
                Assert.IsTrue(made != null, "still there");
                Assert.AreEqual(held, made.transform.position, "not risen while paused");
                PauseClock.SetPaused(false);
                int frames = FramesUntilGone(made, () => { });
                Near.Equal(65, frames, 1, "gone about 1.29 s after the game resumes");
            });
        }

        [Test]
        public static void TheScreenFadeDimsOnThePauseClockAndHidesWhenClear()
        {
            NativeHooks.SetFrameRate(50);
            using (TestScene scene = new TestScene())
            {
                GameObject quad = Bank.Square(scene, "Fade");
                ScreenFade fade = quad.AddComponent<ScreenFade>();
                NativeHooks.StepFrames(1);
                Assert.IsFalse(quad.renderer.enabled, "hidden at the start");
                Assert.AreEqual(0.0f, fade.GetAlpha(), "clear");

                ScreenFade.FadeTo(0.25f);
                int frames = 0;
                while (ScreenFade.IsFading() && frames < 100)
                {
                    NativeHooks.StepFrames(1);
                    frames++;
                }
                Near.Equal(0.13f, frames * 0.02f, 0.02f, "0.25 reached in about 0.13 s");
                Assert.AreEqual(0.25f, fade.GetAlpha(), "snapped to the target");
                Assert.AreEqual(0.25f, ScreenFade.CurrentAlpha(), "told");
                Assert.AreEqual(new Color(0, 0, 0, 0.25f), quad.renderer.material.GetColor("_TintColor"), "black, a quarter");
                Assert.IsTrue(quad.renderer.enabled, "drawn while dimmed");

                ScreenFade.FadeTo(0.0f);
                NativeHooks.StepFrames(20);
                Assert.IsFalse(ScreenFade.IsFading(), "back at 0");
                Assert.AreEqual(0.0f, fade.GetAlpha(), "clear");
                Assert.IsFalse(quad.renderer.enabled, "and hidden again");
            }
        }

        [Test]
        public static void AFadeGoesOnWhileTheGameIsPaused()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject quad = Bank.Square(scene, "Fade");
                ScreenFade fade = quad.AddComponent<ScreenFade>();
                scene.Add<PauseClock>("Clock");
                NativeHooks.StepFrames(1);
                PauseClock.SetPaused(true);
                try
                {
                    ScreenFade.FadeTo(1.0f);
                    Frames.StepUntil(() => !ScreenFade.IsFading());
                    Assert.AreEqual(1.0f, fade.GetAlpha(), "black on a paused game");
                }
                finally
                {
                    PauseClock.SetPaused(false);
                }
            }
        }

        [Test]
        public static void ALightPulseTurnsRoundEveryFourSecondsOverItsSpeed()
        {
            NativeHooks.SetFrameRate(50);
            using (TestScene scene = new TestScene())
            {
                GameObject lamp = Bank.Asleep(scene, "Lamp");
                Light light = lamp.AddComponent<Light>();
                light.color = new Color(0, 0, 0, 1);
                LightPulse pulse = lamp.AddComponent<LightPulse>();
                pulse.pulseColor = new Color(1, 1, 1, 1);
                pulse.speed = 2;
                lamp.active = true;
                float last = -1;
                int rising = 0;
                int turns = 0;
                int[] turnedAt = new int[2];
                for (int frame = 1; frame <= 260 && turns < 2; frame++)
                {
                    NativeHooks.StepFrames(1);
                    float now = light.color.r;
                    int direction = now > last ? 1 : now < last ? -1 : 0;
                    if (direction != 0 && rising != 0 && direction != rising)
                        turnedAt[turns++] = frame;
                    if (direction != 0)
                        rising = direction;
                    last = now;
                }
                Assert.AreEqual(2, turns, "turned twice");
                Near.Equal(2.0f, turnedAt[0] * 0.02f, 0.06f, "first towards the pulse colour for 2 s");
                Near.Equal(2.0f, (turnedAt[1] - turnedAt[0]) * 0.02f, 0.06f, "then back for 2 s");
            }
        }
    }
}
