using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.WindZone and FenraEngine.Tree over the engine's components.
    public static class WindZoneTests
    {
        [Test]
        public static void AZoneStartsWithItsDefaultsAndKeepsAnyValueItIsGiven()
        {
            using (TestScene scene = new TestScene())
            {
                WindZone zone = scene.Add<WindZone>("Wind");
                Assert.AreEqual(WindZoneMode.Directional, zone.mode, "mode");
                Assert.AreEqual(20f, zone.radius, "radius");
                Assert.AreEqual(1f, zone.windMain, "main");
                Assert.AreEqual(1f, zone.windTurbulence, "turbulence");
                Assert.AreEqual(0.5f, zone.windPulseMagnitude, "pulse magnitude");
                Assert.AreEqual(0.01f, zone.windPulseFrequency, "pulse frequency");
                Assert.IsTrue(zone.enabled, "enabled");

                zone.mode = WindZoneMode.Spherical;
                zone.radius = -3f;
                zone.windMain = 0f;
                zone.windTurbulence = 12.5f;
                zone.windPulseMagnitude = -1f;
                zone.windPulseFrequency = 1000f;
                Assert.AreEqual(WindZoneMode.Spherical, zone.mode, "mode as given");
                Assert.AreEqual(-3f, zone.radius, "a negative radius is kept");
                Assert.AreEqual(0f, zone.windMain, "main");
                Assert.AreEqual(12.5f, zone.windTurbulence, "turbulence");
                Assert.AreEqual(-1f, zone.windPulseMagnitude, "pulse magnitude");
                Assert.AreEqual(1000f, zone.windPulseFrequency, "pulse frequency");
                zone.mode = (WindZoneMode)7;
                Assert.AreEqual(7, (int)zone.mode, "a mode outside the enumeration is kept");
            }
        }

        [Test]
        public static void ADestroyedZoneOrTreeRaisesTheNullReference()
        {
            using (TestScene scene = new TestScene())
            {
                WindZone zone = scene.Add<WindZone>("Wind");
                Tree tree = scene.Add<Tree>("Oak");
                Object.DestroyImmediate(zone);
                Object.DestroyImmediate(tree);
                Assert.Throws<NullReferenceException>(() => { float r = zone.radius; }, "reading the radius");
                Assert.Throws<NullReferenceException>(() => zone.mode = WindZoneMode.Spherical, "writing the mode");
                Assert.Throws<NullReferenceException>(() => { ScriptableObject d = tree.data; }, "reading the data");
            }
        }

        [Test]
        public static void ATreeKeepsNoDataObject()
        {
            using (TestScene scene = new TestScene())
            {
                Tree tree = scene.Add<Tree>("Oak");
                Assert.IsTrue(tree.data == null, "a new tree");
                Behaviours.MyScriptable asset = ScriptableObject.CreateInstance<Behaviours.MyScriptable>();
                tree.data = asset;
                Assert.IsTrue(tree.data == null, "still null after a set");
                tree.data = null;
                Assert.IsTrue(tree.data == null, "and after setting null");
                Object.DestroyImmediate(asset);
            }
        }
    }
}
