using FenraEngine;

namespace FenraEngineTests
{
    // FenraEngine.SystemInfo over the platform's answers and the graphics device's capability record.
    public static class SystemInfoTests
    {
        [Test]
        public static void TheFixedAnswersAndThePlatformsOwn()
        {
            Assert.AreEqual("ARMv7", SystemInfo.processorType, "the same on every device");
            Assert.AreEqual(90, SystemInfo.systemMemorySize, "megabytes, on every device");
            Assert.AreEqual(-1, SystemInfo.graphicsPixelFillrate, "not measured");
            Assert.IsTrue(SystemInfo.processorCount >= 1, "at least one processor");
            string system = SystemInfo.operatingSystem;
            Assert.IsTrue(system.Length > 0 && system.Contains(" "), "name and version: " + system);
            Assert.AreEqual(system, SystemInfo.operatingSystem, "unchanged while running");
            Assert.IsFalse(object.ReferenceEquals(SystemInfo.deviceModel, SystemInfo.deviceModel), "a new string each call");
            Assert.AreEqual(SystemInfo.deviceUniqueIdentifier, SystemInfo.deviceUniqueIdentifier, "a stable identifier");
            Assert.IsTrue(SystemInfo.deviceUniqueIdentifier.Length > 0, "an identifier");
            Assert.IsTrue(SystemInfo.deviceName != null, "a name");
        }

        [Test]
        public static void TheGraphicsDeviceAsItsCapabilityRecordSays()
        {
            try
            {
                // Formats 0, 1 and 7.
                NativeHooks.SetGraphicsCaps(true, 0x83, true, 2, "Test renderer");
                Assert.AreEqual("Test renderer", SystemInfo.graphicsDeviceName, "renderer");
                Assert.AreEqual("Test vendor", SystemInfo.graphicsDeviceVendor, "vendor");
                Assert.AreEqual("Test version 2.0", SystemInfo.graphicsDeviceVersion, "version");
                Assert.AreEqual(0x1234, SystemInfo.graphicsDeviceVendorID, "vendor ID");
                Assert.AreEqual(0x5678, SystemInfo.graphicsDeviceID, "device ID");
                Assert.AreEqual(20, SystemInfo.graphicsShaderLevel, "shader level");
                Assert.AreEqual(24, SystemInfo.graphicsMemorySize, "video memory, truncated");
                Assert.IsTrue(SystemInfo.supportsVertexPrograms, "vertex programs");
                Assert.IsTrue(SystemInfo.supportsRenderTextures, "render textures");
                Assert.IsTrue(SystemInfo.supportsImageEffects, "image effects");
                Assert.IsTrue(SystemInfo.supportsShadows, "shadows, with the depth format");

                object[,] formats = {
                    { 0, true }, { 1, true }, { 2, false }, { 6, false }, { 7, true },
                    { -1, false }, { 8, false }, { int.MaxValue, false }, { int.MinValue, false },
                };
                for (int i = 0; i < formats.GetLength(0); i++)
                    Assert.AreEqual(formats[i, 1], SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)(int)formats[i, 0]),
                                    "format " + formats[i, 0]);

                NativeHooks.SetGraphicsCaps(true, 0x81, true, 0, "No depth");
                Assert.IsFalse(SystemInfo.supportsShadows, "no shadows without the depth format");
                Assert.IsFalse(SystemInfo.supportsImageEffects, "no image effects without non-power-of-two textures");

                NativeHooks.SetGraphicsCaps(true, 0xFF, true, 2, "Switched off");
                NativeHooks.SetRenderTexturesEnabled(false);
                Assert.IsFalse(SystemInfo.supportsRenderTextures || SystemInfo.supportsImageEffects ||
                               SystemInfo.supportsShadows, "nothing that needs render textures");
                for (int format = 0; format < 8; format++)
                    Assert.IsFalse(SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)format),
                                   "format " + format + " switched off");
            }
            finally
            {
                NativeHooks.SetRenderTexturesEnabled(true);
                NativeHooks.SetGraphicsCaps(false, 0, false, 0, "");
            }
        }
    }
}
