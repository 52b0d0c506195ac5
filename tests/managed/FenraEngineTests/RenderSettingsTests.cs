using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.RenderSettings over the scene's render settings and the graphics device.
    public static class RenderSettingsTests
    {
        // The settings as a test found them, put back when it ends.
        private sealed class Saved : IDisposable
        {
            private readonly bool m_Fog = RenderSettings.fog;
            private readonly FogMode m_FogMode = RenderSettings.fogMode;
            private readonly Color m_FogColor = RenderSettings.fogColor;
            private readonly float m_FogDensity = RenderSettings.fogDensity;
            private readonly float m_FogStart = RenderSettings.fogStartDistance;
            private readonly float m_FogEnd = RenderSettings.fogEndDistance;
            private readonly Color m_Ambient = RenderSettings.ambientLight;
            private readonly float m_Halo = RenderSettings.haloStrength;
            private readonly float m_Flare = RenderSettings.flareStrength;
            private readonly Material m_Skybox = RenderSettings.skybox;

            public void Dispose()
            {
                RenderSettings.fog = m_Fog;
                RenderSettings.fogMode = m_FogMode;
                RenderSettings.fogColor = m_FogColor;
                RenderSettings.fogDensity = m_FogDensity;
                RenderSettings.fogStartDistance = m_FogStart;
                RenderSettings.fogEndDistance = m_FogEnd;
                RenderSettings.ambientLight = m_Ambient;
                RenderSettings.haloStrength = m_Halo;
                RenderSettings.flareStrength = m_Flare;
                RenderSettings.skybox = m_Skybox;
            }
        }

        private static Vector4 Device(string name)
        {
            Vector4 value;
            Assert.IsTrue(RenderingHooks.DeviceVector(name, out value), "the device has " + name);
            return value;
        }

        [Test]
        public static void EveryPropertyReadsBackWhatWasSet()
        {
            using (new Saved())
            {
                Material sky = new Material(SkyboxTests.kSky);
                RenderSettings.fog = true;
                RenderSettings.fogMode = FogMode.Linear;
                RenderSettings.fogColor = new Color(0.25f, 0.5f, 0.75f, 1);
                RenderSettings.fogDensity = 0.125f;
                RenderSettings.fogStartDistance = 2;
                RenderSettings.fogEndDistance = 40;
                RenderSettings.ambientLight = new Color(0.1f, 0.2f, 0.3f, 0.4f);
                RenderSettings.haloStrength = 0.75f;
                RenderSettings.flareStrength = 3;
                RenderSettings.skybox = sky;

                Assert.IsTrue(RenderSettings.fog, "fog");
                Assert.AreEqual(FogMode.Linear, RenderSettings.fogMode, "fog mode");
                Color fogColor = RenderSettings.fogColor;
                Assert.IsTrue(fogColor.r == 0.25f && fogColor.g == 0.5f && fogColor.b == 0.75f && fogColor.a == 1,
                              "the fog colour's four floats: " + fogColor);
                Assert.AreEqual(0.125f, RenderSettings.fogDensity, "fog density");
                Assert.AreEqual(2.0f, RenderSettings.fogStartDistance, "fog start");
                Assert.AreEqual(40.0f, RenderSettings.fogEndDistance, "fog end");
                Color ambient = RenderSettings.ambientLight;
                Assert.IsTrue(ambient.r == 0.1f && ambient.g == 0.2f && ambient.b == 0.3f && ambient.a == 0.4f,
                              "the ambient light's four floats: " + ambient);
                Assert.AreEqual(0.75f, RenderSettings.haloStrength, "halo strength");
                Assert.AreEqual(3.0f, RenderSettings.flareStrength, "flare strength");
                Assert.IsTrue(RenderSettings.skybox == sky, "the skybox material itself");
                Assert.AreEqual(sky.GetInstanceID(), RenderSettings.skybox.GetInstanceID(), "not a copy");

                RenderSettings.fog = false;
                Assert.IsFalse(RenderSettings.fog, "fog off again");
                Object.DestroyImmediate(sky);
            }
        }

        [Test]
        public static void ValuesBeyondTheLoadedRangesAreStoredAsGiven()
        {
            using (new Saved())
            {
                // Loading a scene brings the density and halo strength into 0..1; a script's value is kept.
                RenderSettings.fogDensity = 2;
                Assert.AreEqual(2.0f, RenderSettings.fogDensity, "density 2 stays 2");
                RenderSettings.haloStrength = -0.5f;
                Assert.AreEqual(-0.5f, RenderSettings.haloStrength, "halo strength -0.5 stays");
                RenderSettings.flareStrength = 5;
                Assert.AreEqual(5.0f, RenderSettings.flareStrength, "flare strength 5 stays");
                RenderSettings.fogMode = (FogMode)7;
                Assert.AreEqual(7, (int)RenderSettings.fogMode, "a mode the enum does not name is stored");
                RenderSettings.fogEndDistance = -10;
                Assert.AreEqual(-10.0f, RenderSettings.fogEndDistance, "a negative end distance");
                Assert.AreEqual(new Vector4(2, 2, 2, 2), Device("fenra_FogDensity"), "and reaches the device so");
            }
        }

        [Test]
        public static void FogModeAndColourReachTheDeviceAtOnce()
        {
            using (new Saved())
            {
                RenderSettings.fogMode = FogMode.Exponential;
                RenderSettings.fog = false;
                Assert.AreEqual(0, RenderingHooks.GlobalFogMode(), "fog off: no fog for the passes");
                RenderSettings.fog = true;
                Assert.AreEqual((int)FogMode.Exponential, RenderingHooks.GlobalFogMode(), "fog on: the mode");
                RenderSettings.fogMode = FogMode.Linear;
                Assert.AreEqual((int)FogMode.Linear, RenderingHooks.GlobalFogMode(), "a new mode at once");

                RenderSettings.fogColor = new Color(0.5f, 0.25f, 1, 1);
                Assert.AreEqual(new Vector4(0.5f, 0.25f, 1, 1), Device("fenra_FogColor"), "the colour");
                RenderSettings.fogStartDistance = 3;
                RenderSettings.fogEndDistance = 30;
                RenderSettings.fogDensity = 0.5f;
                Assert.AreEqual(new Vector4(3, 3, 3, 3), Device("fenra_FogStart"), "the start");
                Assert.AreEqual(new Vector4(30, 30, 30, 30), Device("fenra_FogEnd"), "the end");
                Assert.AreEqual(new Vector4(0.5f, 0.5f, 0.5f, 0.5f), Device("fenra_FogDensity"), "the density");

                RenderSettings.fog = false;
                Assert.AreEqual(0, RenderingHooks.GlobalFogMode(), "off again");
                Assert.AreEqual(new Vector4(0.5f, 0.25f, 1, 1), Device("fenra_FogColor"),
                                "the values stay on the device with fog off");
            }
        }

        [Test]
        public static void AFoggedObjectDrawsInTheFogColour()
        {
            using (new Saved())
            {
                DrawingTests.InWindow((scene, camera) =>
                {
                    Material white = DrawingTests.Colored(DrawingTests.kFlat, Color.white);
                    Mesh mesh = DrawingTests.Square(1);
                    DrawingTests.Drawn(scene, "Fogged", mesh, white, new Vector3(0, 0, 5));
                    const int x = DrawingTests.kCentreX;
                    const int y = DrawingTests.kMiddleY;

                    RenderSettings.fog = false;
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual("FFFFFF", DrawingTests.Hex(DrawingTests.Pixel(x, y)), "without fog: white");

                    // Linear fog that ends before the object hides it entirely behind the fog colour.
                    RenderSettings.fogMode = FogMode.Linear;
                    RenderSettings.fogStartDistance = 0;
                    RenderSettings.fogEndDistance = 1;
                    RenderSettings.fogColor = new Color(0, 0, 1, 1);
                    RenderSettings.fog = true;
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual("FF0000", DrawingTests.Hex(DrawingTests.Pixel(x, y)), "in fog: blue");
                    Assert.AreEqual("000000", DrawingTests.Hex(DrawingTests.Pixel(DrawingTests.kRightX, y)),
                                    "the cleared background is no object, so no fog");

                    RenderSettings.fogColor = new Color(1, 0, 0, 1);
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual("0000FF", DrawingTests.Hex(DrawingTests.Pixel(x, y)), "a new fog colour: red");

                    RenderSettings.fog = false;
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual("FFFFFF", DrawingTests.Hex(DrawingTests.Pixel(x, y)), "fog off: white again");
                    Object.DestroyImmediate(mesh);
                    Object.DestroyImmediate(white);
                });
            }
        }

        [Test]
        public static void ANullOrDestroyedSkyboxReadsAsNone()
        {
            using (new Saved())
            {
                Material sky = new Material(SkyboxTests.kSky);
                RenderSettings.skybox = sky;
                RenderSettings.skybox = null;
                Assert.IsTrue(RenderSettings.skybox == null, "null clears it");

                RenderSettings.skybox = sky;
                Object.DestroyImmediate(sky);
                Assert.IsTrue(RenderSettings.skybox == null, "a destroyed material reads as none");
                Assert.IsTrue(object.ReferenceEquals(RenderSettings.skybox, null), "no wrapper at all");

                Material gone = new Material(SkyboxTests.kSky);
                Object.DestroyImmediate(gone);
                RenderSettings.skybox = gone;
                Assert.IsTrue(object.ReferenceEquals(RenderSettings.skybox, null), "setting a destroyed one gives none");
            }
        }
    }
}
