using System;
using System.IO;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.Application over the engine's level loader, input manager, player settings and pause state.
    public static class ApplicationTests
    {
        private const string kNotInBuild = "couldn't be loaded because it has not been added to the build settings." +
                                           "\nTo add a level to the build settings use the menu File->Build Settings...";

        private struct LoadCase
        {
            public string name;
            public Func<AsyncOperation> load;
            public string queued;
        }

        [Test]
        public static void EveryLoadFormQueuesItsLevelOperation()
        {
            LoadCase[] cases = {
                new LoadCase { name = "LoadLevel(1)", load = () => Application.LoadLevel(1),
                               queued = "level0 1 Replace NextFrame" },
                new LoadCase { name = "LoadLevel(\"Main\")", load = () => Application.LoadLevel("Main"),
                               queued = "level0 1 Replace NextFrame" },
                new LoadCase { name = "LoadLevelAsync(0)", load = () => Application.LoadLevelAsync(0),
                               queued = "mainData 0 Replace Background" },
                new LoadCase { name = "LoadLevelAsync(\"main\")", load = () => Application.LoadLevelAsync("main"),
                               queued = "level0 1 Replace Background" },
                new LoadCase { name = "LoadLevelAdditiveAsync(1)", load = () => Application.LoadLevelAdditiveAsync(1),
                               queued = "level0 1 Additive Background" },
                new LoadCase { name = "LoadLevelAdditiveAsync(\"START\")",
                               load = () => Application.LoadLevelAdditiveAsync("START"),
                               queued = "mainData 0 Additive Background" },
                new LoadCase { name = "LoadLevelAdditive(0)", load = () => Application.LoadLevelAdditive(0),
                               queued = "mainData 0 Additive NextFrame" },
                new LoadCase { name = "LoadLevelAdditive(\"Main\")",
                               load = () => Application.LoadLevelAdditive("Main"),
                               queued = "level0 1 Additive NextFrame" },
            };
            try
            {
                foreach (LoadCase c in cases)
                {
                    NativeHooks.UseBuiltLevels();
                    Assert.IsFalse(Application.isLoadingLevel, c.name + ": nothing queued before");
                    AsyncOperation operation = c.load();
                    Assert.AreEqual(c.queued, NativeHooks.QueuedLevelLoads(), c.name);
                    Assert.IsTrue(Application.isLoadingLevel, c.name + ": loading while queued");
                    Assert.IsTrue(operation != null, c.name + ": every form hands out the operation");
                    Assert.IsFalse(operation.isDone, c.name + ": not done while queued");
                }
            }
            finally
            {
                NativeHooks.UseLevels(null);
            }
        }

        [Test]
        public static void AnUnknownLevelIsReportedAndNothingIsQueued()
        {
            // Each form with a level the build does not hold: the script sees null, the log says which level.
            LoadCase[] cases = {
                new LoadCase { name = "LoadLevel(\"Nowhere\")", load = () => Application.LoadLevel("Nowhere"),
                               queued = "Level 'Nowhere' (-1) " },
                new LoadCase { name = "LoadLevel(2)", load = () => Application.LoadLevel(2), queued = "Level '' (2) " },
                new LoadCase { name = "LoadLevelAdditive(\"Mian\")", load = () => Application.LoadLevelAdditive("Mian"),
                               queued = "Level 'Mian' (-1) " },
                new LoadCase { name = "LoadLevelAdditive(-2)", load = () => Application.LoadLevelAdditive(-2),
                               queued = "Level '' (-2) " },
                new LoadCase { name = "LoadLevelAsync(\"Nowhere\")", load = () => Application.LoadLevelAsync("Nowhere"),
                               queued = "Level 'Nowhere' (-1) " },
                new LoadCase { name = "LoadLevelAdditiveAsync(\"%s%s%n\")",
                               load = () => Application.LoadLevelAdditiveAsync("%s%s%n"),
                               queued = "Level '%s%s%n' (-1) " },
            };
            foreach (LoadCase c in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    try
                    {
                        NativeHooks.UseBuiltLevels();
                        Assert.AreEqual(null, c.load(), c.name + ": no operation");
                        Assert.AreEqual("", NativeHooks.QueuedLevelLoads(), c.name + ": nothing queued");
                        Assert.IsFalse(Application.isLoadingLevel, c.name + ": not loading");
                        Assert.AreEqual(1, scene.Count(c.queued + kNotInBuild), c.name + ": " + scene.LogText());
                        Assert.AreEqual(1, scene.CountOfType(LogType.Error), c.name + ": one error");
                    }
                    finally
                    {
                        NativeHooks.UseLevels(null);
                    }
                }
            }
        }

        [Test]
        public static void LevelCountsAndNames()
        {
            try
            {
                NativeHooks.UseLevels(new string[0]);
                Assert.AreEqual(1, Application.levelCount, "an empty list still holds the first scene");
                Assert.IsTrue(Application.CanStreamedLevelBeLoaded(0), "level 0");
                Assert.IsFalse(Application.CanStreamedLevelBeLoaded(1), "past the list");
                Assert.IsFalse(Application.CanStreamedLevelBeLoaded(-1), "before it");
                Assert.AreEqual(1.0f, Application.GetStreamProgressForLevel(0), "level 0 is all there");
                Assert.AreEqual(0.0f, Application.GetStreamProgressForLevel(-1), "no level -1");
                Assert.AreEqual(1.0f, Application.GetStreamProgressForLevel("no such level"), "by name always 1");
                Assert.AreEqual(0, Application.streamedBytes, "nothing streams");

                NativeHooks.UseBuiltLevels();
                NativeHooks.SetLoadedLevel(1);
                Assert.AreEqual(2, Application.levelCount, "two scenes");
                Assert.AreEqual(1, Application.loadedLevel, "the loaded index");
                Assert.AreEqual("Main", Application.loadedLevelName, "folder and extension stripped");
                Assert.IsTrue(Application.CanStreamedLevelBeLoaded("main"), "names match in any case");
                Assert.IsFalse(Application.CanStreamedLevelBeLoaded("Scenes/Main.yaml"), "by the bare name only");
                Assert.IsFalse(Application.CanStreamedLevelBeLoaded((string)null), "null is the empty name");
            }
            finally
            {
                NativeHooks.UseLevels(null);
            }
        }

        [Test]
        public static void VersionsAndPlatformFacts()
        {
            Assert.AreEqual("3.4.0f5", Application.fenraVersion, "the engine version");
            object[,] versions = {
                { "3.4.0f5", 0x03408005 }, { "3.4", 0x03408000 }, { "", 0 }, { null, 0 },
                { "10.2.1b12", 0x10216012 }, { "2.6.1a3", 0x02614003 },
            };
            for (int i = 0; i < versions.GetLength(0); i++)
                Assert.AreEqual(versions[i, 1], Application.GetNumericFenraVersion((string)versions[i, 0]),
                                "packed " + (versions[i, 0] ?? "null"));
            Assert.AreEqual(FenraPlatform.IPhonePlayer, Application.platform, "this platform");
            Assert.AreEqual(8, (int)Application.platform, "as number 8");
            Assert.IsTrue(Application.isPlayer, "a player");
            Assert.IsTrue(Application.isPlaying, "always playing");
            Assert.IsFalse(Application.isEditor, "no editor");
            Assert.IsFalse(Application.isWebPlayer, "no web player");
            Assert.IsFalse(Application.webSecurityEnabled, "no web security");
            Assert.AreEqual("", Application.webSecurityHostUrl, "no host");
            Assert.AreEqual("", Application.srcValue, "no page");
            Assert.AreEqual("", Application.absoluteURL, "no page address");
            Assert.AreEqual("", Application.absoluteUrl, "the second name");
            int language = (int)Application.systemLanguage;
            Assert.IsTrue(language >= 0 && language <= 40, "a language number: " + language);
            int reachability = (int)Application.internetReachability;
            Assert.IsTrue(reachability >= 0 && reachability <= 2, "a reachability: " + reachability);
            Assert.AreEqual(NativeHooks.DataFolder(), Application.dataPath, "the bundle's Data folder, the data folder");
            Assert.IsTrue(Directory.Exists(Application.persistentDataPath), "Documents made on demand");
            Assert.IsTrue(Directory.Exists(Application.temporaryCachePath), "Caches made on demand");
        }

        [Test]
        public static void SettingsAreStoredAsGiven()
        {
            int rate = Application.targetFrameRate;
            ThreadPriority priority = Application.backgroundLoadingPriority;
            try
            {
                Application.targetFrameRate = -7;
                Assert.AreEqual(-7, Application.targetFrameRate, "stored unchecked");
                Application.backgroundLoadingPriority = ThreadPriority.High;
                Assert.AreEqual(ThreadPriority.High, Application.backgroundLoadingPriority, "the loader's priority");
                Application.backgroundLoadingPriority = (ThreadPriority)3;
                Assert.AreEqual(3, (int)Application.backgroundLoadingPriority, "an unnamed value is kept too");
            }
            finally
            {
                Application.targetFrameRate = rate;
                Application.backgroundLoadingPriority = priority;
            }
        }

        [Test]
        public static void ExternalCallsOnlyReachTheLog()
        {
            using (TestScene scene = new TestScene())
            {
                Application.ExternalEval("f()");
                Application.ExternalEval("g();");
                Application.ExternalEval("");
                Application.ExternalEval("%s%n");
                Application.ExternalCall("f");
                Application.ExternalCall("h", 1, "a\"b\\c", null, 2.5f, 0.25, 'q', '"', new object[] { 3, "x" });
                string[] expected = {
                    "External Call: f();", "External Call: g();", "External Call: ", "External Call: %s%n;",
                    "External Call: f();",
                    "External Call: h(1,\"a\\\"b\\\\c\",null,2.5,0.25,\"q\",\"\\\"\",[3,\"x\"]);",
                };
                Assert.AreEqual(expected.Length, scene.Log.Count, scene.LogText());
                for (int i = 0; i < expected.Length; i++)
                {
                    Assert.AreEqual(expected[i], scene.Log[i].message, "entry " + i);
                    Assert.AreEqual(LogType.Log, scene.Log[i].type, "a plain entry " + i);
                }
            }
        }

        [Test]
        public static void RunInBackgroundResumesOnlyWhenSwitchedOn()
        {
            // The player pauses only once its build settings are in.
            NativeHooks.SetBuildSettings(2);
            try
            {
                Application.runInBackground = false;
                NativeHooks.SetPause(2);
                Assert.AreEqual(2, NativeHooks.PauseState(), "paused");
                Application.runInBackground = true;
                Assert.IsTrue(Application.runInBackground, "stored");
                Assert.AreEqual(0, NativeHooks.PauseState(), "false to true resumes the player");

                NativeHooks.SetPause(2);
                Application.runInBackground = true;
                Assert.AreEqual(2, NativeHooks.PauseState(), "true to true changes nothing");
            }
            finally
            {
                NativeHooks.SetPause(0);
                Application.runInBackground = false;
                NativeHooks.SetBuildSettings(0);
            }
        }

        [Test]
        public static void QuitIsARequestTheFrameMayWithdraw()
        {
            Assert.IsFalse(NativeHooks.QuitRequested(), "no request at first");
            Application.Quit();
            Assert.IsTrue(NativeHooks.QuitRequested(), "requested");
            Application.CancelQuit();
            Assert.IsFalse(NativeHooks.QuitRequested(), "withdrawn");
            NativeHooks.StepFrames(1);
            Assert.IsFalse(NativeHooks.QuitRequested(), "and the player runs on");
        }

        [Test]
        public static void AScreenshotWaitsForTheNextFrameInTheDocumentsFolder()
        {
            using (TestScene scene = new TestScene())
            {
                Application.CaptureScreenshot("s.png");
                Assert.AreEqual(Path.Combine(Application.persistentDataPath, "s.png"), NativeHooks.PendingScreenshot(),
                                "the Documents folder joined with the name");
                Application.CaptureScreenshot("../outside.png");
                Assert.AreEqual(Path.Combine(Application.persistentDataPath, "s.png"), NativeHooks.PendingScreenshot(),
                                "a name that leaves the folder is refused");
                Assert.AreEqual(1, scene.CountOfType(LogType.Error), scene.LogText());
            }
        }

        [Test]
        public static void KeptObjectsAndForcedFailuresThatReturn()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject kept = scene.Make("Kept");
                Application.DontDestroyOnLoad(kept);
                Assert.IsTrue(NativeHooks.IsKeptAcrossLoads(kept), "kept across loads");
                Application.DontDestroyOnLoad(null);

                Application.CommitSuicide(3);
                Application.CommitSuicide(-1);
                Assert.AreEqual(0, scene.Log.Count, "other modes do nothing: " + scene.LogText());
                Application.CommitSuicide(1);
                Assert.AreEqual(1, scene.Count("Intentionally caused fatal error"), scene.LogText());
                Assert.AreEqual(LogType.Error, scene.Log[0].type, "a fatal error");
            }
        }
    }
}
