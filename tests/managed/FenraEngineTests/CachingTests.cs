using System;
using System.IO;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // The download cache as scripts see it: its settings, and cached requests for asset bundles.
    public static class CachingTests
    {
        private static void WaitUntilReady()
        {
            Frames.StepUntil(() => Caching.ready);
        }

        [Test]
        public static void SettingsAndSpace()
        {
            using (TestScene scene = new TestScene())
            {
                WaitUntilReady();
                Assert.IsTrue(Caching.enabled, "enabled from the start");
                Caching.enabled = false;
                Assert.IsFalse(Caching.enabled, "switched off");
                Caching.enabled = true;

                Assert.AreEqual(12960000, Caching.expirationDelay, "150 days by default");
                Caching.expirationDelay = 20000000;
                Assert.AreEqual(12960000, Caching.expirationDelay, "clamped to 150 days");
                Assert.AreEqual(1, scene.Count("Cache expiration may not be higher then 12960000"), scene.LogText());
                Assert.AreEqual(LogType.Error, scene.Log[0].type, "as an error");
                Caching.expirationDelay = 3600;
                Assert.AreEqual(3600, Caching.expirationDelay, "a shorter delay is kept");
                Caching.expirationDelay = 12960000;

                Assert.AreEqual(long.MaxValue, Caching.maximumAvailableDiskSpace, "no limit by default");
                long[] maxima = { 5000, 5L << 32 };
                foreach (long maximum in maxima)
                {
                    Caching.maximumAvailableDiskSpace = maximum;
                    Assert.AreEqual(maximum, Caching.maximumAvailableDiskSpace, "the limit");
                    Assert.AreEqual(maximum - Caching.spaceOccupied, Caching.spaceFree, "free is the limit less used");
                    Assert.AreEqual(unchecked((int)Caching.spaceFree), Caching.spaceAvailable, "its low 32 bits");
                    Assert.AreEqual(unchecked((int)Caching.spaceOccupied), Caching.spaceUsed, "used, in 32 bits");
                }
                Caching.maximumAvailableDiskSpace = long.MaxValue;

                Assert.AreEqual(-1, Caching.GetVersionFromCache("http://example.invalid/a.fenra3d"), "never a version");
                Assert.IsFalse(Caching.DeleteFromCache("http://example.invalid/a.fenra3d"), "nothing is deleted");
                Assert.IsFalse(Caching.IsVersionCached("http://example.invalid/never.fenra3d", 1), "never downloaded");
                Assert.IsFalse(Caching.MarkAsUsed("http://example.invalid/never.fenra3d", 1), "so not marked");
                Assert.IsFalse(Caching.CleanNamedCache("../outside"), "only folders of the cache root");
            }
        }

        [Test]
        public static void ACachedRequestIsDownloadedOnceAndThenServedFromTheCache()
        {
            string served = Path.Combine(Path.GetTempPath(), "fenra-cache-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(served);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    WaitUntilReady();
                    File.WriteAllBytes(Path.Combine(served, "walker.fenra3d"),
                                       NativeHooks.BundleBytes("CustomAssetBundle-cached", true));
                    string url = NativeHooks.StartWebServer(served) + "/file?name=walker.fenra3d";
                    Assert.IsFalse(Caching.IsVersionCached(url, 4), "not before the download");

                    WWW first = new WWW(url, 4);
                    Frames.StepUntil(() => first.isDone);
                    Assert.AreEqual(null, first.error, "downloaded");
                    AssetBundle bundle = first.assetBundle;
                    Assert.IsTrue(bundle != null, "the bundle of the download");
                    Assert.AreEqual("Hero", bundle.Load("hero", typeof(Texture2D)).name, "with its assets");
                    Assert.IsTrue(Caching.IsVersionCached(url, 4), "and stored into the cache");
                    Assert.IsFalse(Caching.IsVersionCached(url, 5), "at that version only");
                    bundle.Unload(true);
                    first.Dispose();
                    NativeHooks.StopWebServer();

                    WWW second = WWW.LoadCached(url, 4);
                    Frames.StepUntil(() => second.isDone);
                    Assert.AreEqual(null, second.error, "the same version comes from the cache with the server gone");
                    bundle = second.assetBundle;
                    Assert.IsTrue(bundle != null, "the cached bundle");
                    Assert.IsTrue(bundle.mainAsset != null, "with its main asset");
                    Assert.AreEqual(0, scene.Log.Count, "nothing logged so far: " + scene.LogText());

                    Assert.IsTrue(second.bytes == null, "a cached request has no bytes");
                    Assert.IsTrue(second.texture == null, "nor a texture");
                    Texture2D into = new Texture2D(2, 2);
                    second.LoadImageIntoTexture(into);
                    Assert.AreEqual(2, into.width, "and decodes nothing into a given one");
                    Object.DestroyImmediate(into);
                    Assert.AreEqual(3, scene.Count("WWWCached data can only be accessed using the assetBundle property!"),
                                    scene.LogText());
                    bundle.Unload(true);
                    second.Dispose();

                    Assert.IsTrue(Caching.MarkAsUsed(url, 4), "a cached version can be marked");
                    Assert.IsTrue(Caching.spaceOccupied > 0, "the entry takes space");
                    bool listed = false;
                    foreach (CacheIndex cache in Caching.index)
                        listed |= cache.name == "Shared" && cache.expires > 0;
                    Assert.IsTrue(listed, "the shared cache is in the index");

                    Assert.IsTrue(Caching.CleanCache(), "the cache's folder goes");
                    Assert.IsFalse(Caching.IsVersionCached(url, 4), "and the version with it");
                    Assert.AreEqual(0L, Caching.spaceOccupied, "nothing occupied");
                }
            }
            finally
            {
                NativeHooks.StopWebServer();
                Directory.Delete(served, true);
            }
        }
    }
}
