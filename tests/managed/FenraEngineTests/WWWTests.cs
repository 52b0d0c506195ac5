using System;
using System.Collections;
using System.IO;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        public class Downloader : MonoBehaviour
        {
            public WWW request;
            public bool doneWhenResumed;
            public int resumedAtFrame = -1;

            public IEnumerator Fetch(string url)
            {
                request = new WWW(url);
                Journal.Add("Downloader", "yield");
                yield return request;
                doneWhenResumed = request.isDone;
                resumedAtFrame = NativeHooks.FrameCount();
                Journal.Add("Downloader", "resumed");
            }

            // Started by a message, so no script handle keeps the coroutine's record alive.
            IEnumerator FetchByMessage(string url)
            {
                return Fetch(url);
            }
        }
    }

    // Web requests as scripts see them, on file addresses; a coroutine that yields one resumes once it is done.
    public static class WWWTests
    {
        private static string WriteFile(string name, byte[] bytes)
        {
            string path = Path.Combine(Path.GetTempPath(), "fenra-www-" + Guid.NewGuid().ToString("N") + "-" + name);
            File.WriteAllBytes(path, bytes);
            return path;
        }

        [Test]
        public static void YieldingARequestResumesOnceItIsDone()
        {
            byte[] content = { 104, 105, 0, 255 };
            string path = WriteFile("a.bin", content);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    Behaviours.Downloader downloader = scene.Add<Behaviours.Downloader>("Downloader");
                    int records = TestScene.SettledRecordCount();
                    int started = NativeHooks.FrameCount();
                    downloader.SendMessage("FetchByMessage", "file://" + path);
                    Assert.AreEqual("Downloader:yield", Journal.Text(), "the coroutine waits");
                    Assert.AreEqual(records + 1, NativeHooks.LiveCoroutineCount(), "its record lives while it waits");

                    Frames.StepUntil(() => downloader.resumedAtFrame >= 0);
                    Assert.IsTrue(downloader.doneWhenResumed, "resumed only once the request was done");
                    Assert.IsTrue(downloader.resumedAtFrame > started, "never in the frame of the yield");
                    Assert.AreEqual("Downloader:yield Downloader:resumed", Journal.Text(), "resumed once");
                    NativeHooks.StepFrames(2);
                    Assert.AreEqual("Downloader:yield Downloader:resumed", Journal.Text(), "and only once");
                    Assert.AreEqual(records, NativeHooks.LiveCoroutineCount(), "the coroutine is over");

                    WWW request = downloader.request;
                    Assert.AreEqual(null, request.error, "no error");
                    Assert.AreEqual(content.Length, request.size, "the size");
                    Assert.AreEqual(BitConverter.ToString(content), BitConverter.ToString(request.bytes), "the bytes");
                    Assert.AreEqual(1.0f, request.progress, "all of it");
                    Assert.AreEqual("file://" + path, request.url, "the address");
                    request.Dispose();
                    Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
                }
            }
            finally
            {
                File.Delete(path);
            }
        }

        [Test]
        public static void AMissingFileEndsWithAnErrorAndStillResumes()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.Downloader downloader = scene.Add<Behaviours.Downloader>("Missing");
                string path = Path.Combine(Path.GetTempPath(), "fenra-www-" + Guid.NewGuid().ToString("N") + "-none");
                downloader.StartCoroutine(downloader.Fetch("file://" + path));
                Frames.StepUntil(() => downloader.resumedAtFrame >= 0);
                Assert.IsTrue(downloader.request.error != null, "the request failed");
                Assert.AreEqual(0, downloader.request.bytes.Length, "with no bytes");
                downloader.request.Dispose();
            }
        }

        [Test]
        public static void StoppingTheCoroutinesEndsTheWait()
        {
            string path = WriteFile("b.bin", new byte[] { 1, 2, 3 });
            try
            {
                using (TestScene scene = new TestScene())
                {
                    Behaviours.Downloader downloader = scene.Add<Behaviours.Downloader>("Stopped");
                    int records = TestScene.SettledRecordCount();
                    downloader.SendMessage("FetchByMessage", "file://" + path);
                    downloader.StopAllCoroutines();
                    Assert.AreEqual(records, NativeHooks.LiveCoroutineCount(), "the waiting record went");
                    Frames.StepUntil(() => downloader.request.isDone);
                    NativeHooks.StepFrames(2);
                    Assert.AreEqual(-1, downloader.resumedAtFrame, "the coroutine never resumes");

                    Behaviours.Downloader doomed = scene.Add<Behaviours.Downloader>("Destroyed");
                    doomed.SendMessage("FetchByMessage", "file://" + path);
                    Object.DestroyImmediate(doomed.gameObject);
                    Assert.AreEqual(records, NativeHooks.LiveCoroutineCount(), "destroying the component ends it too");
                    NativeHooks.StepFrames(2);
                    Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
                    downloader.request.Dispose();
                    doomed.request.Dispose();
                }
            }
            finally
            {
                File.Delete(path);
            }
        }

        [Test]
        public static void ADisposedRequest()
        {
            string path = WriteFile("c.bin", new byte[] { 7 });
            try
            {
                WWW request = new WWW("file://" + path);
                request.Dispose();
                Assert.AreEqual("WWW request was cancelled", request.error, "error answers instead of raising");
                NullReferenceException e =
                    Assert.Throws<NullReferenceException>(() => { bool done = request.isDone; }, "isDone raises");
                Assert.AreEqual("WWW class has already been disposed.", e.Message, "with the message");
                Assert.Throws<NullReferenceException>(() => { byte[] b = request.bytes; }, "so does bytes");
                request.Dispose();
                NativeHooks.StepFrames(1);
            }
            finally
            {
                File.Delete(path);
            }
        }

        [Test]
        public static void ADownloadedBundleOpensThroughAssetBundle()
        {
            string path = WriteFile("bundle.fenra3d", NativeHooks.BundleBytes("CustomAssetBundle-download", true));
            try
            {
                using (TestScene scene = new TestScene())
                {
                    WWW request = new WWW("file://" + path);
                    Frames.StepUntil(() => request.isDone);
                    AssetBundle bundle = request.assetBundle;
                    Assert.IsTrue(bundle != null, "the bundle of the download");
                    Assert.IsTrue(request.assetBundle == bundle, "asked again, the same bundle");
                    Assert.AreEqual("Hero", bundle.Load("hero", typeof(Texture2D)).name, "with its assets");
                    bundle.Unload(true);
                    request.Dispose();
                    Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
                }
            }
            finally
            {
                File.Delete(path);
            }
        }
    }
}
