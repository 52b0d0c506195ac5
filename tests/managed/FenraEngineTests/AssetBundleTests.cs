using System;
using System.Collections;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        public class BundleOpener : MonoBehaviour
        {
            public AssetBundleCreateRequest request;
            public bool doneWhenResumed;
            public bool resumed;

            public IEnumerator Open(byte[] bytes)
            {
                request = AssetBundle.CreateFromMemory(bytes);
                yield return request;
                doneWhenResumed = request.isDone;
                resumed = true;
            }
        }
    }

    // Asset bundles opened from bytes in memory, as scripts use them: the creation request, loading by name and
    // type, the main asset, background loads and unloading.
    public static class AssetBundleTests
    {
        private static AssetBundle Open(string indexName, bool withMainAsset)
        {
            AssetBundleCreateRequest request = AssetBundle.CreateFromMemory(NativeHooks.BundleBytes(indexName, withMainAsset));
            Assert.IsTrue(request != null, "a request for bytes");
            Frames.StepUntil(() => request.isDone);
            Assert.AreEqual(1.0f, request.progress, "all of it");
            AssetBundle bundle = request.assetBundle;
            Assert.IsTrue(bundle != null, "the request made a bundle");
            return bundle;
        }

        [Test]
        public static void ACoroutineWaitsForTheBundleToOpen()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.BundleOpener opener = scene.Add<Behaviours.BundleOpener>("Opener");
                opener.StartCoroutine(opener.Open(NativeHooks.BundleBytes("CustomAssetBundle-coroutine", true)));
                Assert.IsFalse(opener.resumed, "not before the bundle is open");
                Frames.StepUntil(() => opener.resumed);
                Assert.IsTrue(opener.doneWhenResumed, "resumed once the request was done");
                AssetBundle bundle = opener.request.assetBundle;
                Assert.IsTrue(bundle != null, "with its bundle");
                Assert.AreEqual("managed test bundle", bundle.name, "the bundle's own object, read from its file");
                bundle.Unload(true);
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            }
        }

        [Test]
        public static void AssetsLoadByNameAndType()
        {
            using (TestScene scene = new TestScene())
            {
                AssetBundle bundle = Open("CustomAssetBundle-load", true);

                // Entry order decides among equal names; the type picks the entry, or a component of a game object.
                Object hero = bundle.Load("HERO", typeof(Texture2D));
                Assert.AreEqual("Hero", hero.name, "mixed case finds the lower-case entry");
                Assert.IsTrue(bundle.Load("hero") == hero, "without a type, the first entry");
                Object walker = bundle.Load("Hero", typeof(GameObject));
                Assert.IsTrue(walker is GameObject, "a game-object type takes the second entry");
                Assert.AreEqual("Walker", walker.name, "the walker");
                BoxCollider collider = bundle.Load("hero", typeof(BoxCollider)) as BoxCollider;
                Assert.IsTrue(collider != null, "a component type gives the game object's component");
                Assert.IsTrue(collider.gameObject == walker, "of that game object");
                Assert.IsTrue(bundle.Load("missing", typeof(Object)) == null, "an unknown name gives null");
                Assert.IsTrue(bundle.Load("hero", typeof(Camera)) == null, "so does a type nothing matches");

                Assert.IsTrue(bundle.Contains("HeRo"), "Contains lower-cases too");
                Assert.IsFalse(bundle.Contains("walker"), "an object's name is no entry name");
                Assert.IsTrue(bundle.mainAsset == hero, "the main asset is the texture");

                Object[] all = bundle.LoadAll();
                Assert.AreEqual(3, all.Length, "the texture, the game object and its component");
                Assert.IsTrue(all[0] == hero && all[1] == walker && all[2] == collider, "in entry order");
                Assert.AreEqual(typeof(Object[]), all.GetType(), "an array of engine objects");
                Assert.AreEqual(1, bundle.LoadAll(typeof(Texture2D)).Length, "only the texture is a texture");

                Assert.Throws<NullReferenceException>(() => bundle.Load("hero", null), "Load without a type");
                Assert.Throws<NullReferenceException>(() => bundle.LoadAll(null), "LoadAll without a type");

                bundle.Unload(false);
                Assert.IsTrue(hero != null, "without unloading all, loaded assets stay");
                Assert.AreEqual("Hero", hero.name, "and usable");
                Assert.IsTrue(bundle == null, "the bundle itself is gone");
                Assert.Throws<NullReferenceException>(() => bundle.Unload(false), "a second Unload");
                Assert.Throws<NullReferenceException>(() => bundle.Contains("hero"), "and every other member");
                Object.DestroyImmediate(collider);
                Object.DestroyImmediate(walker);
                Object.DestroyImmediate(hero);
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            }
        }

        [Test]
        public static void LoadAsyncReadsThePreloadRangeInTheBackground()
        {
            using (TestScene scene = new TestScene())
            {
                const string file = "CustomAssetBundle-async";
                AssetBundle bundle = Open(file, false);
                Assert.IsTrue(bundle.mainAsset == null, "no main asset");
                int heroID = NativeHooks.FileObjectID(file, 2);
                int companionID = NativeHooks.FileObjectID(file, 3);
                Assert.IsFalse(NativeHooks.IsLoaded(heroID) || NativeHooks.IsLoaded(companionID), "nothing read yet");

                AssetBundleRequest request = bundle.LoadAsync("HERO", typeof(Texture2D));
                Assert.IsTrue(request != null, "a request");
                Frames.StepUntil(() => request.isDone);
                Assert.IsTrue(NativeHooks.IsLoaded(companionID), "the hero's preload range was read in the background");
                Object hero = request.asset;
                Assert.AreEqual("Hero", hero.name, "the request's asset");
                Assert.AreEqual(heroID, hero.GetInstanceID(), "the hero of the file");
                Assert.IsTrue(hero is Texture2D, "of the type asked for");

                AssetBundleRequest again = bundle.LoadAsync("hero", typeof(GameObject));
                Assert.IsTrue(again.isDone, "an asset in memory needs no background work");
                Assert.AreEqual("Walker", again.asset.name, "asset loads by the stored name and type");
                AssetBundleRequest missing = bundle.LoadAsync("missing", typeof(Object));
                Assert.IsTrue(missing.isDone, "nor does an unknown name");
                Assert.IsTrue(missing.asset == null, "which has no asset");

                bundle.Unload(true);
                Assert.IsTrue(hero == null, "unloading all destroys the loaded assets");
                Assert.Throws<NullReferenceException>(() => bundle.Unload(true), "a second Unload");
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            }
        }

        [Test]
        public static void BadBytes()
        {
            using (TestScene scene = new TestScene())
            {
                Assert.IsTrue(AssetBundle.CreateFromMemory(null) == null, "null bytes give no request");

                byte[] whole = NativeHooks.BundleBytes("CustomAssetBundle-cut", true);
                byte[] part = new byte[12];
                Array.Copy(whole, part, part.Length);
                AssetBundleCreateRequest request = AssetBundle.CreateFromMemory(part);
                Assert.IsTrue(request.isDone, "done at once");
                Assert.AreEqual(1.0f, request.progress, "with progress 1");
                Assert.IsTrue(request.assetBundle == null, "and no bundle");
                Assert.AreEqual(1, scene.Count("Asset bundle is incomplete"), "the reason: " + scene.LogText());
                Assert.AreEqual(LogType.Error, scene.Log[0].type, "as an error");
            }
        }
    }
}
