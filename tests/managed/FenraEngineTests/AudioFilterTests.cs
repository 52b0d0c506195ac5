using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // The audio filters and the reverb zone as scripts tune them: what their properties store and read back, and a
    // null or destroyed component's exception.
    public static class AudioFilterTests
    {
        private static void WithListener(Action<AudioListener> body)
        {
            Assert.IsTrue(AudioHooks.StartAudio(44100), "the audio kit starts");
            try
            {
                using (TestScene scene = new TestScene())
                    body(scene.Add<AudioListener>("Ears"));
            }
            finally
            {
                AudioHooks.RemoveAudio();
            }
        }

        [Test]
        public static void FilterPropertiesReadBackAsStored()
        {
            WithListener(listener =>
            {
                AudioChorusFilter chorus = listener.gameObject.AddComponent<AudioChorusFilter>();
                Assert.AreEqual(0.5f, chorus.dryMix, "the default");
                chorus.dryMix = 0.25f;
                chorus.wetMix2 = 0.125f;
                chorus.delay = 12.0f;
                chorus.feedback = 0.75f;
                Assert.AreEqual(0.25f, chorus.dryMix, "dryMix");
                Assert.AreEqual(0.125f, chorus.wetMix2, "wetMix2");
                Assert.AreEqual(12.0f, chorus.delay, "delay");
                Assert.AreEqual(0.75f, chorus.feedback, "feedback");

                AudioLowPassFilter lowPass = listener.gameObject.AddComponent<AudioLowPassFilter>();
                lowPass.cutoffFrequency = 30000.0f;
                Assert.AreEqual(30000.0f, lowPass.cutoffFrequency, "stored as written; the unit keeps its range");
                lowPass.lowpassResonaceQ = 3.0f;
                Assert.AreEqual(3.0f, lowPass.lowpassResonaceQ, "Q");

                AudioHighPassFilter highPass = listener.gameObject.AddComponent<AudioHighPassFilter>();
                highPass.highpassResonaceQ = 2.0f;
                Assert.AreEqual(2.0f, highPass.highpassResonaceQ, "high-pass Q");
                AudioDistortionFilter distortion = listener.gameObject.AddComponent<AudioDistortionFilter>();
                distortion.distortionLevel = 0.2f;
                Assert.AreEqual(0.2f, distortion.distortionLevel, "level");
            });
        }

        [Test]
        public static void TheEchoDelayIsWholeMillisecondsAndNeverNegative()
        {
            WithListener(listener =>
            {
                AudioEchoFilter echo = listener.gameObject.AddComponent<AudioEchoFilter>();
                Assert.AreEqual(500.0f, echo.delay, "the default");
                float[] written = { 250.7f, 10.9f, -5.0f, float.NaN };
                float[] read = { 250.0f, 10.0f, 0.0f, 0.0f };
                for (int i = 0; i < written.Length; ++i)
                {
                    echo.delay = written[i];
                    Assert.AreEqual(read[i], echo.delay, "delay " + written[i]);
                }
                echo.decayRatio = 0.3f;
                Assert.AreEqual(0.3f, echo.decayRatio, "decayRatio");
            });
        }

        [Test]
        public static void AReverbFilterPresetSetsTheRoomAndUserKeepsItsValues()
        {
            WithListener(listener =>
            {
                AudioReverbFilter reverb = listener.gameObject.AddComponent<AudioReverbFilter>();
                Assert.AreEqual(AudioReverbPreset.User, reverb.reverbPreset, "the default");
                reverb.dryLevel = -300.0f;
                reverb.reverbPreset = AudioReverbPreset.Generic;
                reverb.room = -500.0f;
                Assert.AreEqual(-1000.0f, reverb.room, "the preset's room comes back at the update");
                Assert.AreEqual(-300.0f, reverb.dryLevel, "the dry level is kept");
                Assert.AreEqual(1.49f, reverb.decayTime, "the preset's decay");
                reverb.reverbPreset = AudioReverbPreset.User;
                reverb.room = -500.0f;
                Assert.AreEqual(-500.0f, reverb.room, "user values stay");
            });
        }

        [Test]
        public static void ZonePropertiesAreClamped()
        {
            WithListener(listener =>
            {
                GameObject room = new GameObject("Room");
                AudioReverbZone zone = room.AddComponent<AudioReverbZone>();
                Assert.AreEqual(10.0f, zone.minDistance, "the default minimum");
                Assert.AreEqual(15.0f, zone.maxDistance, "the default maximum");
                Assert.AreEqual(AudioReverbPreset.Generic, zone.reverbPreset, "the default preset");
                zone.minDistance = 20.0f;
                Assert.AreEqual(20.0f, zone.maxDistance, "the maximum rises to the minimum");
                zone.reverbPreset = AudioReverbPreset.User;
                zone.reflectionsDelay = 0.25f;
                Assert.AreEqual(0.25f, zone.reflectionsDelay, "in range");
                zone.reflectionsDelay = 0.5f;
                Assert.AreEqual(0.3f, zone.reflectionsDelay, "clamped");
                zone.reverbDelay = 0.05f;
                Assert.AreEqual(0.05f, zone.reverbDelay, "reverbDelay");
                zone.diffusion = 150.0f;
                Assert.AreEqual(100.0f, zone.diffusion, "diffusion 0..100");
                zone.room = 500;
                Assert.AreEqual(0, zone.room, "room at most 0");
                Object.DestroyImmediate(room);
            });
        }

        [Test]
        public static void NullOrDestroyedFiltersAndZonesRaise()
        {
            WithListener(listener =>
            {
                AudioEchoFilter echo = listener.gameObject.AddComponent<AudioEchoFilter>();
                GameObject room = new GameObject("Room");
                AudioReverbZone zone = room.AddComponent<AudioReverbZone>();
                Object.DestroyImmediate(echo);
                Object.DestroyImmediate(room);
                Assert.Throws<NullReferenceException>(() => { float v = echo.delay; }, "a destroyed filter");
                Assert.Throws<NullReferenceException>(() => echo.dryMix = 1.0f, "its setter");
                Assert.Throws<NullReferenceException>(() => { int v = zone.room; }, "a destroyed zone");
                AudioLowPassFilter none = null;
                Assert.Throws<NullReferenceException>(() => { float v = none.cutoffFrequency; }, "null");
            });
        }
    }
}
