using System;
using FenraEngine;
using FenraEngineTests.Behaviours;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // The life of a script component: the order of its messages, the lists it joins, and the scripts that cannot run.
    public static class BehaviourTests
    {
        [Test]
        public static void AwakeOnEnableStartThenTheFirstUpdate()
        {
            using (TestScene scene = new TestScene())
            {
                Lifecycle script = scene.Add<Lifecycle>("Order");
                Assert.AreEqual("Lifecycle:Awake Lifecycle:OnEnable", Journal.Text(), "adding wakes and enables at once");
                NativeHooks.StepFrames(1);
                Assert.AreEqual("Lifecycle:Awake Lifecycle:OnEnable Lifecycle:Start@FrameStart Lifecycle:Update " +
                                "Lifecycle:LateUpdate",
                                Journal.Text(), "Start comes with the first frame, before its first Update");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(1, Journal.Entries.FindAll(e => e.StartsWith("Lifecycle:Start")).Count, "Start runs once");

                Journal.Entries.Clear();
                Object.DestroyImmediate(script);
                Assert.AreEqual("Lifecycle:OnDisable Lifecycle:OnDestroy", Journal.Text(), "destruction");
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            }
        }

        [Test]
        public static void StartRunsInsideTheFirstCallWhenItsDelayedCallHasNotCome()
        {
            string[][] cases = {
                new[] { "Update", "EveryPass:Start@Update EveryPass:Update" },
                new[] { "FixedUpdate", "EveryPass:Start@FixedUpdate EveryPass:FixedUpdate" },
                new[] { "LateUpdate", "EveryPass:Start@LateUpdate EveryPass:LateUpdate" },
                new[] { "GUI", "EveryPass:Start@GUI EveryPass:OnGUI" },
            };
            foreach (string[] c in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    scene.Add<EveryPass>("First " + c[0]);
                    NativeHooks.RunPass(c[0]);
                    Assert.AreEqual(c[1], Journal.Text(), "the first " + c[0] + " call runs Start first");
                    Journal.Entries.Clear();
                    NativeHooks.StepFrames(1);
                    Assert.IsFalse(Journal.Text().Contains("Start"), "Start's own delayed call no longer runs it");
                }
            }
        }

        [Test]
        public static void StartOfABehaviourEnabledDuringTheFrameRunsInsideItsFirstUpdate()
        {
            using (TestScene scene = new TestScene())
            {
                Lifecycle late = scene.Add<Lifecycle>("Late");
                late.enabled = false;
                Runner runner = scene.Add<Runner>("Enabler");
                NativeHooks.StepFrames(1);
                Journal.Entries.Clear();
                // Resumed in the fixed step: the Start call it schedules comes after the frame's Update pass.
                runner.StartCoroutine(EnableInFixedStep(late));
                NativeHooks.StepFrames(1);
                Assert.AreEqual("Lifecycle:OnEnable Lifecycle:Start@Update Lifecycle:Update Lifecycle:LateUpdate",
                                Journal.Text(), "Start runs inside the first Update");
            }
        }

        private static System.Collections.IEnumerator EnableInFixedStep(Behaviour behaviour)
        {
            yield return new WaitForFixedUpdate();
            behaviour.enabled = true;
        }

        [Test]
        public static void AwakeThatDisablesItsBehaviourPreventsOnEnable()
        {
            using (TestScene scene = new TestScene())
            {
                DisablesInAwake script = scene.Add<DisablesInAwake>("Shy");
                NativeHooks.StepFrames(2);
                NativeHooks.RunPass("GUI");
                Assert.AreEqual("DisablesInAwake:Awake", Journal.Text(), "no OnEnable, Start, Update or OnGUI");
                Assert.IsFalse(script.enabled, "the behaviour stays disabled");
                foreach (string list in new[] { "Update", "GUI" })
                    Assert.IsFalse(NativeHooks.IsInList(script, list), "not in the " + list + " list");
            }
        }

        [Test]
        public static void CoroutineStartRunsToItsFirstYieldBeforeTheFirstUpdate()
        {
            using (TestScene scene = new TestScene())
            {
                scene.Add<CoroutineStartScript>("Routine");
                NativeHooks.StepFrames(1);
                Assert.AreEqual("CoroutineStart:Start-begin CoroutineStart:Update", Journal.Text(), "first frame");
                NativeHooks.StepFrames(1);
                Assert.AreEqual("CoroutineStart:Start-begin CoroutineStart:Update CoroutineStart:Update " +
                                "CoroutineStart:Start-end",
                                Journal.Text(), "Start resumes in the next frame's frame phase");
            }
        }

        [Test]
        public static void MainRunsBeforeStart()
        {
            using (TestScene scene = new TestScene())
            {
                scene.Add<MainThenStart>("Main");
                NativeHooks.StepFrames(1);
                Assert.AreEqual("MainThenStart:Main MainThenStart:Start", Journal.Text(), "Main first");
            }
        }

        [Test]
        public static void JoinsExactlyTheListsItsMethodsAskFor()
        {
            string[] lists = { "Update", "FixedUpdate", "LateUpdate", "GUI", "RenderObject" };
            object[][] cases = {
                new object[] { typeof(OnlyUpdate), new[] { "Update" } },
                new object[] { typeof(FixedAndGUI), new[] { "FixedUpdate", "GUI" } },
                new object[] { typeof(LateAndRenderObject), new[] { "LateUpdate", "RenderObject" } },
                new object[] { typeof(NoMessages), new string[0] },
                new object[] { typeof(EveryPass), new[] { "Update", "FixedUpdate", "LateUpdate", "GUI" } },
            };
            foreach (object[] c in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    Type type = (Type)c[0];
                    MonoBehaviour script = (MonoBehaviour)scene.Make(type.Name).AddComponent(type);
                    string[] expected = (string[])c[1];
                    foreach (string list in lists)
                        Assert.AreEqual(Array.IndexOf(expected, list) >= 0, NativeHooks.IsInList(script, list),
                                        type.Name + " in the " + list + " list");
                    script.enabled = false;
                    foreach (string list in lists)
                        Assert.IsFalse(NativeHooks.IsInList(script, list), "disabled " + type.Name + " left " + list);
                    script.enabled = true;
                    foreach (string list in lists)
                        Assert.AreEqual(Array.IndexOf(expected, list) >= 0, NativeHooks.IsInList(script, list),
                                        "enabled again, " + type.Name + " in the " + list + " list");
                }
            }
        }

        [Test]
        public static void EnablingAndDisablingRunOnEnableAndOnDisable()
        {
            using (TestScene scene = new TestScene())
            {
                Lifecycle script = scene.Add<Lifecycle>("Switch");
                Assert.IsTrue(script.enabled, "a new behaviour is enabled");
                Journal.Entries.Clear();
                script.enabled = false;
                script.enabled = false;
                NativeHooks.StepFrames(1);
                script.enabled = true;
                Assert.AreEqual("Lifecycle:OnDisable Lifecycle:OnEnable", Journal.Text(),
                                "each change once; no Start or Update while disabled");
            }
        }

        [Test]
        public static void AnInactiveGameObjectWakesItsScriptsWhenActivated()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("Sleeper");
                gameObject.active = false;
                gameObject.AddComponent<Lifecycle>();
                NativeHooks.StepFrames(1);
                Assert.AreEqual("", Journal.Text(), "nothing runs on an inactive game object");
                gameObject.active = true;
                Assert.AreEqual("Lifecycle:Awake Lifecycle:OnEnable", Journal.Text(), "activation wakes it");
                gameObject.active = false;
                Assert.AreEqual("Lifecycle:Awake Lifecycle:OnEnable Lifecycle:OnDisable", Journal.Text(),
                                "deactivation disables it");
            }
        }

        [Test]
        public static void UnusableScriptsAreReportedAndStayInert()
        {
            string[][] cases = {
                new[] { "Missing", null, null, "The referenced script on this Behaviour is missing!" },
                new[] { "Mismatch", "FenraEngineTests.Behaviours", "NoSuchClass",
                        "The class defined in script file named 'Mismatch' does not match the file name!" },
                new[] { "NotAScript", "FenraEngineTests.Scripts", "NotAScript",
                        "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!" },
                new[] { "AbstractScript", "FenraEngineTests.Scripts", "AbstractScript",
                        "The class in script file named 'AbstractScript' is abstract. Change script to be not abstract!" },
            };
            foreach (string[] c in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    GameObject gameObject = scene.Make("Broken " + c[0]);
                    int id = NativeHooks.AddLoadedScript(gameObject, c[0], c[1], c[2]);
                    Assert.IsTrue(id != 0, "the component exists");
                    Assert.AreEqual(1, scene.Log.Count, c[0] + ": one report: " + scene.LogText());
                    Assert.AreEqual(c[3], scene.Log[0].message, c[0] + " text");
                    Assert.AreEqual(LogType.Warning, scene.Log[0].type, c[0] + " is a warning");
                    Assert.AreEqual(null, NativeHooks.WrapperOf(id), c[0] + ": no script instance");
                    NativeHooks.StepFrames(1);
                    gameObject.SendMessage("Receive");
                    Assert.AreEqual(1, scene.Log.Count, c[0] + ": inert afterwards: " + scene.LogText());
                }
            }
        }

        [Test]
        public static void BehaviourMembersOnADestroyedScriptRaise()
        {
            using (TestScene scene = new TestScene())
            {
                Lifecycle script = scene.Add<Lifecycle>("Gone");
                Object.DestroyImmediate(script);
                Action[] calls = {
                    () => { bool e = script.enabled; },
                    () => script.enabled = true,
                    () => script.Invoke("Update", 1.0f),
                    () => script.StartCoroutine("Update"),
                    () => { bool l = script.useGUILayout; },
                };
                foreach (Action call in calls)
                {
                    NullReferenceException e = Assert.Throws<NullReferenceException>(call, "a destroyed script");
                    Assert.AreEqual("", e.Message, "raised by the engine with an empty message");
                }
            }
        }

        [Test]
        public static void AScriptableObjectIsEnabledBeforeItWakes()
        {
            using (TestScene scene = new TestScene())
            {
                ScriptableObject asset = NativeHooks.CreateScriptableObject(typeof(AssetScript));
                Assert.IsTrue(asset != null, "made");
                Assert.AreEqual("AssetScript:OnEnable AssetScript:Awake", Journal.Text(), "OnEnable first");
                Journal.Entries.Clear();
                Object.DestroyImmediate(asset);
                Assert.AreEqual("AssetScript:OnDisable AssetScript:OnDestroy", Journal.Text(), "and on destruction");
                Assert.IsTrue(asset == null, "gone");
            }
        }

        [Test]
        public static void DestroyingTheScriptAssetDropsTheInstanceAndItsCalls()
        {
            using (TestScene scene = new TestScene())
            {
                Disposable script = scene.Add<Disposable>("Orphan");
                script.Invoke("Tick", 0.0f);
                NativeHooks.DestroyScriptAsset(script);
                Assert.IsTrue(script == null, "the script object no longer stands for the component");
                NativeHooks.StepFrames(2);
                Assert.AreEqual("", Journal.Text(), "no Update and no invoked call");
            }
        }

        [Test]
        public static void PrintLogsTheObject()
        {
            using (TestScene scene = new TestScene())
            {
                MonoBehaviour.print(42);
                Assert.AreEqual(1, scene.Log.Count, "one entry");
                Assert.AreEqual("42", scene.Log[0].message, "the object's text");
                Assert.AreEqual(LogType.Log, scene.Log[0].type, "a plain log");
            }
        }

        [Test]
        public static void UseGUILayoutStartsTrueAndIsKept()
        {
            using (TestScene scene = new TestScene())
            {
                FixedAndGUI script = scene.Add<FixedAndGUI>("Layout");
                Assert.IsTrue(script.useGUILayout, "true for a script that never set it");
                script.useGUILayout = false;
                Assert.IsFalse(script.useGUILayout, "kept");
            }
        }
    }
}
