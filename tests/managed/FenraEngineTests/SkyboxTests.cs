using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.Skybox over the engine's skybox component.
    public static class SkyboxTests
    {
        internal const string kSky = @"Shader ""Test/Sky"" {
	Properties { _Color (""Color"", Color) = (0,0,1,1) }
	SubShader { Pass { SetTexture [_MainTex] { constantColor [_Color] combine constant } } }
}";

        [Test]
        public static void MaterialIsStoredByReferenceAndNullClearsIt()
        {
            using (TestScene scene = new TestScene())
            {
                Skybox skybox = scene.Add<Skybox>("Sky");
                Assert.IsTrue(skybox.material == null, "a new skybox has no material");
                Material sky = new Material(kSky);
                skybox.material = sky;
                Assert.IsTrue(skybox.material == sky, "the same material, not a copy");
                Assert.AreEqual(sky.GetInstanceID(), skybox.material.GetInstanceID(), "the same engine object");
                skybox.material = null;
                Assert.IsTrue(skybox.material == null, "null leaves it without one");
                skybox.material = sky;
                Object.DestroyImmediate(sky);
                Assert.IsTrue(skybox.material == null, "a destroyed material reads as none");
            }
        }

        [Test]
        public static void ADestroyedSkyboxRaisesTheNullReferenceException()
        {
            using (TestScene scene = new TestScene())
            {
                Skybox skybox = scene.Add<Skybox>("Sky");
                Object.DestroyImmediate(skybox);
                Assert.Throws<NullReferenceException>(() => { Material unused = skybox.material; }, "get");
                Assert.Throws<NullReferenceException>(() => skybox.material = null, "set");
            }
        }
    }
}
