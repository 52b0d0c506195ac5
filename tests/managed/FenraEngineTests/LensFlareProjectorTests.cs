using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.LensFlare, Flare, Projector and Light.flare over the engine's flare, projector and light
    // components.
    public static class LensFlareProjectorTests
    {
        [Test]
        public static void ALensFlareKeepsItsFlareColourAndBrightness()
        {
            using (TestScene scene = new TestScene())
            {
                LensFlare lens = scene.Add<LensFlare>("Flare");
                Assert.IsTrue(lens.flare == null, "a new lens flare has no asset");
                Assert.AreEqual(1.0f, lens.brightness, "the default brightness");
                Assert.AreEqual(new Color(1, 1, 1, 0), lens.color, "the default colour");
                Flare flare = RenderingHooks.CreateFlare();
                lens.flare = flare;
                Assert.IsTrue(lens.flare == flare, "the same asset");
                lens.color = new Color(0.5f, 0.25f, 1, 1);
                Assert.AreEqual(new Color(0.5f, 0.25f, 1, 1), lens.color, "colour");
                lens.brightness = 7.5f;
                Assert.AreEqual(7.5f, lens.brightness, "brightness, not clamped");
                lens.flare = null;
                Assert.IsTrue(lens.flare == null, "null clears the asset");
                lens.flare = new Flare();
                Assert.IsTrue(lens.flare == null, "a flare made by a script links no engine object");
                Object.DestroyImmediate(flare);
            }
        }

        [Test]
        public static void ALightsFlareRoundTripsAndNullClearsIt()
        {
            using (TestScene scene = new TestScene())
            {
                Light light = scene.Add<Light>("Light");
                Assert.IsTrue(light.flare == null, "a new light has no flare");
                Flare flare = RenderingHooks.CreateFlare();
                light.flare = flare;
                Assert.IsTrue(light.flare == flare, "the same asset");
                light.flare = null;
                Assert.IsTrue(light.flare == null, "null clears it");
                Object.DestroyImmediate(flare);
            }
        }

        [Test]
        public static void ProjectorFieldsAndTheirSecondNamesRoundTripUnclamped()
        {
            using (TestScene scene = new TestScene())
            {
                Projector projector = scene.Add<Projector>("Projector");
                Assert.AreEqual(0.1f, projector.nearClipPlane, "default near");
                Assert.AreEqual(100.0f, projector.farClipPlane, "default far");
                Assert.AreEqual(60.0f, projector.fieldOfView, "default field of view");
                Assert.AreEqual(10.0f, projector.orthographicSize, "default size");
                projector.nearClipPlane = -2;
                projector.farClipPlane = 0.5f;
                projector.fieldOfView = 400;
                projector.aspectRatio = 2;
                projector.ignoreLayers = 1 << 5;
                Assert.AreEqual(-2.0f, projector.nearClipPlane, "near");
                Assert.AreEqual(0.5f, projector.farClipPlane, "far");
                Assert.AreEqual(400.0f, projector.fieldOfView, "field of view");
                Assert.AreEqual(2.0f, projector.aspectRatio, "aspect");
                Assert.AreEqual(1 << 5, projector.ignoreLayers, "ignore layers");
                projector.isOrthographic = true;
                Assert.IsTrue(projector.orthographic, "isOrthographic sets orthographic");
                projector.orthographic = false;
                Assert.IsFalse(projector.isOrthographic, "and reads it");
                projector.orthoSize = 3;
                Assert.AreEqual(3.0f, projector.orthographicSize, "orthoSize sets orthographicSize");
                projector.orthographicSize = 4;
                Assert.AreEqual(4.0f, projector.orthoSize, "and reads it");
                Material material = new Material(SkyboxTests.kSky);
                projector.material = material;
                Assert.IsTrue(projector.material == material, "the same material, not a copy");
                projector.material = null;
                Assert.IsTrue(projector.material == null, "null clears it");
                Object.DestroyImmediate(material);
            }
        }

        [Test]
        public static void DestroyedComponentsRaiseTheNullReferenceException()
        {
            using (TestScene scene = new TestScene())
            {
                LensFlare lens = scene.Add<LensFlare>("Flare");
                Projector projector = scene.Add<Projector>("Projector");
                Object.DestroyImmediate(lens);
                Object.DestroyImmediate(projector);
                Assert.Throws<NullReferenceException>(() => { float unused = lens.brightness; }, "lens flare");
                Assert.Throws<NullReferenceException>(() => projector.fieldOfView = 1, "projector");
            }
        }
    }
}
