using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Render textures made and pooled by scripts.
    public static class RenderTextureTests
    {
        [Test]
        public static void DepthBitsBecomeOneOfThreeBuffers()
        {
            int[,] cases = { { -1, 0 }, { 0, 0 }, { 1, 16 }, { 8, 16 }, { 16, 16 }, { 17, 24 }, { 24, 24 }, { 32, 24 } };
            RenderTexture texture = new RenderTexture(64, 32, 0);
            Assert.AreEqual(64, texture.width, "width");
            Assert.AreEqual(32, texture.height, "height");
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                texture.depth = cases[i, 0];
                Assert.AreEqual(cases[i, 1], texture.depth, "depth set to " + cases[i, 0]);
            }
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void TheShortConstructorTakesTheDevicesColourFormat()
        {
            RenderTexture texture = new RenderTexture(256, 256, 16);
            Assert.AreEqual(16, texture.depth, "depth");
            RenderTextureFormat format = texture.format;
            Assert.IsTrue(format == RenderTextureFormat.ARGB32 || format == RenderTextureFormat.RGB565,
                          "the view's own colour format, not the placeholder: " + format);
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void ANewRenderTextureHasNoSurfacesUntilCreated()
        {
            RenderTexture texture = new RenderTexture(64, 64, 16);
            Assert.IsFalse(texture.IsCreated(), "not yet");
            Assert.IsTrue(RenderingHooks.HasDevice() && RenderTexture.enabled, "the host's device has render textures");
            Assert.IsTrue(texture.Create(), "made on the device");
            Assert.IsTrue(texture.IsCreated(), "and created from then on");
            texture.Release();
            Assert.IsFalse(texture.IsCreated(), "released");
            texture.isPowerOfTwo = false;
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void ThePoolHandsOutDistinctTexturesAndReusesReleasedOnes()
        {
            using (TestScene scene = new TestScene())
            {
                RenderTexture first = RenderTexture.GetTemporary(64, 64);
                RenderTexture second = RenderTexture.GetTemporary(64, 64, 0, RenderTextureFormat.Default);
                Assert.IsTrue(first != null && second != null, "both given");
                Assert.IsTrue(first != second, "two textures");
                RenderTexture.ReleaseTemporary(first);
                RenderTexture again = RenderTexture.GetTemporary(64, 64);
                Assert.IsTrue(ReferenceEquals(first, again), "the released one comes back");
                RenderTexture other = RenderTexture.GetTemporary(32, 64, 24);
                Assert.IsTrue(other != first && other != second, "other parameters, another texture");
                Assert.AreEqual(24, other.depth, "with its depth");

                RenderTexture.ReleaseTemporary(null);
                RenderTexture own = new RenderTexture(16, 16, 0);
                RenderTexture.ReleaseTemporary(own);
                Assert.AreEqual(1, scene.Count("Attempting to release RenderTexture that were not gotten as a temp " +
                                               "buffer"), scene.LogText());
                foreach (RenderTexture taken in new RenderTexture[] { again, second, other })
                    RenderTexture.ReleaseTemporary(taken);
                Object.DestroyImmediate(own);
            }
        }

        [Test]
        public static void SwitchingRenderTexturesOffMakesTheScreenTheTarget()
        {
            try
            {
                RenderTexture.enabled = false;
                Assert.IsFalse(RenderTexture.enabled, "off");
                Assert.AreEqual(null, RenderTexture.active, "the screen");
                RenderTexture texture = new RenderTexture(32, 32, 0);
                Assert.IsFalse(texture.Create(), "nothing is made while off");
                Assert.AreEqual(Vector2.zero, texture.GetTexelOffset(), "no texel offset on these devices");
                Object.DestroyImmediate(texture);
            }
            finally
            {
                // The switch itself, which reads true only on a device that renders into textures.
                NativeHooks.SetRenderTexturesEnabled(true);
            }
        }

        [Test]
        public static void ADestroyedRenderTextureRaisesNullReference()
        {
            RenderTexture texture = new RenderTexture(8, 8, 0);
            Object.DestroyImmediate(texture);
            Assert.Throws<NullReferenceException>(() => texture.IsCreated(), "IsCreated");
            Assert.Throws<NullReferenceException>(() => texture.depth = 16, "depth");
        }
    }
}
