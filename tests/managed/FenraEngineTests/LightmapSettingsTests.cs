using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // The level's lightmap list as scripts see it: copies on every read, replaced only by an assignment.
    public static class LightmapSettingsTests
    {
        [Test]
        public static void ReadsGiveNewCopiesThatChangeNothingUntilAssigned()
        {
            Texture2D a = new Texture2D(2, 2);
            Texture2D b = new Texture2D(2, 2);
            LightmapData[] saved = LightmapSettings.lightmaps;
            try
            {
                LightmapData first = new LightmapData();
                first.lightmap = a;
                first.indirectLightmap = b;
                LightmapData second = new LightmapData();
                Assert.IsTrue(second.lightmap == null && second.indirectLightmap == null, "a new entry holds nulls");
                LightmapSettings.lightmaps = new[] { first, second };

                LightmapData[] read = LightmapSettings.lightmaps;
                Assert.AreEqual(2, read.Length, "two entries");
                Assert.IsTrue(read[0].lightmap == a && read[0].primaryLightmap == a, "the first lightmap");
                Assert.IsTrue(read[0].indirectLightmap == b, "the first indirect lightmap");
                Assert.IsTrue(object.ReferenceEquals(read[1].lightmap, null) &&
                                  object.ReferenceEquals(read[1].indirectLightmap, null),
                              "null textures stay null");
                Assert.IsFalse(object.ReferenceEquals(read[0], first), "an entry of its own, not the one assigned");
                Assert.IsFalse(object.ReferenceEquals(read[0], LightmapSettings.lightmaps[0]), "new on every read");

                read[0].lightmap = b;
                Assert.IsTrue(LightmapSettings.lightmaps[0].lightmap == a, "a changed copy changes nothing");
                LightmapSettings.lightmaps = read;
                Assert.IsTrue(LightmapSettings.lightmaps[0].lightmap == b, "until it is assigned back");
            }
            finally
            {
                LightmapSettings.lightmaps = saved;
                Object.DestroyImmediate(a);
                Object.DestroyImmediate(b);
            }
        }

        [Test]
        public static void ANullArrayOrEntryRaisesAndStoresNothing()
        {
            LightmapData[] saved = LightmapSettings.lightmaps;
            Texture2D a = new Texture2D(2, 2);
            try
            {
                LightmapData kept = new LightmapData();
                kept.lightmap = a;
                LightmapSettings.lightmaps = new[] { kept };

                Assert.Throws<System.NullReferenceException>(() => LightmapSettings.lightmaps = null, "a null array");
                LightmapData replacement = new LightmapData();
                Assert.Throws<System.NullReferenceException>(
                    () => LightmapSettings.lightmaps = new[] { replacement, null }, "a null entry");
                LightmapData[] read = LightmapSettings.lightmaps;
                Assert.AreEqual(1, read.Length, "the list as it was");
                Assert.IsTrue(read[0].lightmap == a, "with its texture");
            }
            finally
            {
                LightmapSettings.lightmaps = saved;
                Object.DestroyImmediate(a);
            }
        }

        [Test]
        public static void TheModeIsStoredAsItIs()
        {
            LightmapsMode saved = LightmapSettings.lightmapsMode;
            foreach (int mode in new[] { 0, 1, 2, 77, -5 })
            {
                LightmapSettings.lightmapsMode = (LightmapsMode)mode;
                Assert.AreEqual(mode, (int)LightmapSettings.lightmapsMode, "mode " + mode);
            }
            LightmapSettings.lightmapsMode = saved;
        }
    }
}
