using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.Light over the engine's lights and the scene's light list.
    public static class LightTests
    {
        [Test]
        public static void IntensityRangeAndSpotAngleAreKeptInRange()
        {
            using (TestScene scene = new TestScene())
            {
                Light light = scene.Add<Light>("Lamp");
                float[,] intensities = { { 10, 8 }, { -1, 0 }, { 3.5f, 3.5f } };
                for (int i = 0; i < intensities.GetLength(0); i++)
                {
                    light.intensity = intensities[i, 0];
                    Assert.AreEqual(intensities[i, 1], light.intensity, "intensity " + intensities[i, 0]);
                }
                float[,] ranges = { { -5, 0 }, { 0, 0 }, { float.NaN, 0 }, { 12, 12 } };
                for (int i = 0; i < ranges.GetLength(0); i++)
                {
                    light.range = ranges[i, 0];
                    Assert.AreEqual(ranges[i, 1], light.range, "range " + ranges[i, 0]);
                }
                float[,] angles = { { 200, 179 }, { 0.5f, 1 }, { 0, 1 }, { 45, 45 } };
                for (int i = 0; i < angles.GetLength(0); i++)
                {
                    light.spotAngle = angles[i, 0];
                    Assert.AreEqual(angles[i, 1], light.spotAngle, "spot angle " + angles[i, 0]);
                }
            }
        }

        [Test]
        public static void ShadowValuesStayUnclampedUntilTheSpotAngleIsSet()
        {
            using (TestScene scene = new TestScene())
            {
                Light light = scene.Add<Light>("Lamp");
                light.shadowBias = 20;
                light.shadowSoftness = 0;
                light.shadowSoftnessFade = 9;
                light.shadowStrength = -2;
                Assert.AreEqual(20.0f, light.shadowBias, "bias stored as given");
                Assert.AreEqual(0.0f, light.shadowSoftness, "softness stored as given");
                light.spotAngle = 30;
                Assert.AreEqual(10.0f, light.shadowBias, "the consistency check clamps the bias to 10");
                Assert.AreEqual(1.0f, light.shadowSoftness, "softness to 1..8");
                Assert.AreEqual(5.0f, light.shadowSoftnessFade, "fade to 0.1..5");
                Assert.AreEqual(-2.0f, light.shadowStrength, "strength is never clamped");
            }
        }

        [Test]
        public static void SettingsReadBackAndTheInertOnesHoldNothing()
        {
            using (TestScene scene = new TestScene())
            {
                Light light = scene.Add<Light>("Lamp");
                light.type = LightType.Spot;
                light.color = new Color(1, 0.5f, 0.25f, 1);
                light.shadows = LightShadows.Soft;
                light.renderMode = LightRenderMode.ForceVertex;
                light.cullingMask = 1 << 9;
                Assert.AreEqual(LightType.Spot, light.type, "type");
                Assert.IsTrue(light.color == new Color(1, 0.5f, 0.25f, 1), "colour");
                Assert.AreEqual(LightShadows.Soft, light.shadows, "shadows");
                Assert.AreEqual(LightRenderMode.ForceVertex, light.renderMode, "render mode");
                Assert.AreEqual(512, light.cullingMask, "culling mask");
                Assert.IsTrue(light.cookie == null, "no cookie");

                light.inertValueA = 3;
                light.inertFlag = false;
                Assert.AreEqual(0.0f, light.inertValueA, "reads 0");
                Assert.IsTrue(light.inertFlag, "reads true");

                QualityLevel original = QualitySettings.currentLevel;
                try
                {
                    QualitySettings.currentLevel = QualityLevel.Good;
                    int goodCount = Light.pixelLightCount;
                    QualitySettings.currentLevel = QualityLevel.Simple;
                    int simpleCount = Light.pixelLightCount;
                    Light.pixelLightCount = -4;
                    Assert.AreEqual(-4, Light.pixelLightCount, "stored unclamped");
                    Assert.AreEqual(-4, QualitySettings.pixelLightCount, "the current quality level's count");
                    QualitySettings.currentLevel = QualityLevel.Good;
                    Assert.AreEqual(goodCount, Light.pixelLightCount, "another level keeps its own count");
                    QualitySettings.currentLevel = QualityLevel.Simple;
                    Light.pixelLightCount = simpleCount;
                }
                finally
                {
                    QualitySettings.currentLevel = original;
                }

                Object.DestroyImmediate(light);
                Assert.Throws<NullReferenceException>(() => light.intensity = 1, "a destroyed light raises");
            }
        }

        [Test]
        public static void GetLightsListsTheActiveLightsOfATypeThatReachALayer()
        {
            using (TestScene scene = new TestScene())
            {
                Light a = scene.Add<Light>("A");
                a.type = LightType.Point;
                a.cullingMask = 1 << 3;
                Light b = scene.Add<Light>("B");
                b.type = LightType.Point;
                b.cullingMask = -1;
                Light spot = scene.Add<Light>("Spot");
                spot.type = LightType.Spot;
                Light off = scene.Add<Light>("Off");
                off.type = LightType.Point;
                off.enabled = false;

                Light[] onLayer3 = Light.GetLights(LightType.Point, 3);
                Assert.AreEqual(2, onLayer3.Length, "both point lights reach layer 3");
                Assert.IsTrue(Array.IndexOf(onLayer3, a) >= 0 && Array.IndexOf(onLayer3, b) >= 0, "a and b");
                Light[] onLayer4 = Light.GetLights(LightType.Point, 4);
                Assert.IsTrue(onLayer4.Length == 1 && onLayer4[0] == b, "only b reaches layer 4");
                Assert.AreEqual(0, Light.GetLights(LightType.Directional, 3).Length, "no light of the type");
                foreach (int layer in new[] { 40, 32, -1 })
                    Assert.AreEqual(0, Light.GetLights(LightType.Point, layer).Length, "layer " + layer);
            }
        }
    }
}
