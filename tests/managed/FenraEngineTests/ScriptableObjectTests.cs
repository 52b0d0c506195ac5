using System;
using System.Text;
using FenraEngine;
using FenraEngineInternal;
using FenraEngineTests.Behaviours;
using Object = FenraEngine.Object;

namespace FenraEngineTests.Behaviours
{
    public class MyScriptable : ScriptableObject
    {
        public int constructed;

        public MyScriptable()
        {
            constructed++;
        }

        void OnEnable()
        {
            Journal.Add("MyScriptable", "OnEnable");
        }

        void Awake()
        {
            Journal.Add("MyScriptable", "Awake");
        }
    }
}

namespace FenraEngineTests
{
    // Script objects without game objects, text assets, and the two services this player only refuses.
    public static class ScriptableObjectTests
    {
        [Test]
        public static void CreateInstanceRunsTheConstructorThenOnEnableThenAwake()
        {
            using (TestScene scene = new TestScene())
            {
                MyScriptable generic = ScriptableObject.CreateInstance<MyScriptable>();
                Assert.IsTrue(generic != null, "made by type");
                Assert.AreEqual(1, generic.constructed, "its constructor ran once");
                Assert.AreEqual("MyScriptable:OnEnable MyScriptable:Awake", Journal.Text(), "enabled, then awake");
                Journal.Entries.Clear();

                ScriptableObject byName = ScriptableObject.CreateInstance("MyScriptable");
                Assert.IsTrue(byName is MyScriptable, "made by class name");
                Assert.AreEqual("MyScriptable:OnEnable MyScriptable:Awake", Journal.Text(), "the same steps");
                Assert.IsTrue(ScriptableObject.CreateInstance(typeof(MyScriptable)) != null, "made by System.Type");
                Assert.IsFalse(generic.GetInstanceID() == byName.GetInstanceID(), "two objects");
                byName.SetDirty();
                Assert.AreEqual(0, scene.Log.Count, "no complaints: " + scene.LogText());

                Object.DestroyImmediate(byName);
                Assert.Throws<NullReferenceException>(() => byName.SetDirty(), "a destroyed object is no object");
                Object.DestroyImmediate(generic);
            }
        }

        [Test]
        public static void NewWarnsAndStillMakesAWorkingObject()
        {
            using (TestScene scene = new TestScene())
            {
                MyScriptable made = new MyScriptable();
                Assert.AreEqual(1, scene.Count("FenraEngineTests.Behaviours.MyScriptable must be instantiated using " +
                                               "the ScriptableObject.CreateInstance method instead of new MyScriptable."),
                                scene.LogText());
                Assert.AreEqual(LogType.Warning, scene.Log[0].type, "a warning");
                Assert.IsTrue(made != null, "linked to an engine object");
                Assert.IsTrue(made.GetInstanceID() != 0, "with an instance ID");
                Assert.AreEqual(1, made.constructed, "the constructor ran once");
                Assert.AreEqual("MyScriptable:OnEnable MyScriptable:Awake", Journal.Text(), "and the engine's steps");
                made.SetDirty();
                Object.DestroyImmediate(made);
                Assert.IsTrue(made == null, "destroyed like any other");
            }
        }

        [Test]
        public static void WhatCannotBeCreatedIsReportedAndNull()
        {
            string[,] cases = {
                { "nosuch", "Instance of nosuch couldn't be created because there is no script with that name." },
                { "Lifecycle", "Instance of Lifecycle couldn't be created. The the script class needs to derive from " +
                               "ScriptableObject." },
                { "%s%n", "Instance of %s%n couldn't be created because there is no script with that name." },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                using (TestScene scene = new TestScene())
                {
                    Assert.AreEqual(null, ScriptableObject.CreateInstance(cases[i, 0]), cases[i, 0] + ": null");
                    Assert.AreEqual(1, scene.Count(cases[i, 1]), cases[i, 0] + ": " + scene.LogText());
                    Assert.AreEqual(LogType.Error, scene.Log[0].type, cases[i, 0] + ": an error");
                }
            }
            using (TestScene scene = new TestScene())
            {
                Assert.AreEqual(null, ScriptableObject.CreateInstance(typeof(Lifecycle)), "a component class by type");
                Assert.AreEqual(null, ScriptableObject.CreateInstance((Type)null), "no type");
                Assert.AreEqual(1, scene.Count("Instance couldn't be created because type was null."), scene.LogText());
            }
        }

        [Test]
        public static void ATextAssetGivesItsTextAndItsBytes()
        {
            byte[] stored = Encoding.UTF8.GetBytes("Grüße, ☃\nline two");
            TextAsset asset = NativeHooks.CreateTextAsset("notes", stored);
            try
            {
                Assert.AreEqual("Grüße, ☃\nline two", asset.text, "read as UTF-8");
                Assert.AreEqual(asset.text, asset.ToString(), "its text form is the text");
                byte[] bytes = asset.bytes;
                Assert.AreEqual(stored.Length, bytes.Length, "as many bytes as stored");
                Assert.AreEqual(Convert.ToBase64String(stored), Convert.ToBase64String(bytes), "the stored bytes");
                bytes[0] = (byte)'X';
                Assert.AreEqual((byte)'G', asset.bytes[0], "a new array on every read");
                Assert.AreEqual(0, NativeHooks.CreateTextAsset("empty", new byte[0]).bytes.Length, "an empty asset");
            }
            finally
            {
                Object.DestroyImmediate(asset);
            }
            Assert.Throws<NullReferenceException>(() => { string unused = asset.text; }, "a destroyed asset");
        }

        [Test]
        public static void TheProfilerStaysOffAndSaysWhy()
        {
            using (TestScene scene = new TestScene())
            {
                Assert.IsFalse(Profiler.supported, "not supported");
                Profiler.enabled = true;
                Assert.IsFalse(Profiler.enabled, "still off");
                Profiler.logFile = "profile.log";
                Assert.AreEqual(null, Profiler.logFile, "no log file");
                Profiler.BeginSample("sample");
                Profiler.EndSample();
                Assert.AreEqual(0u, Profiler.usedHeapSize, "no heap figures");
                Assert.AreEqual(2, scene.Count("Profiler is not supported in this build"), scene.LogText());
                Assert.AreEqual(2, scene.CountOfType(LogType.Error), "as errors");
            }
        }

        [Test]
        public static void ReproductionScreenshotsAreForDevelopmentBuildsOnly()
        {
            FenraException raised = Assert.Throws<FenraException>(() => Reproduction.CaptureScreenshot(), "refused");
            Assert.AreEqual("This method only works with internal development builds.", raised.Message, "the reason");
        }
    }
}
