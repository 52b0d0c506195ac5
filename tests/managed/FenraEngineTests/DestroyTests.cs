using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Destruction from scripts, keeping objects across loads, placed copies and handle equality.
    public static class DestroyTests
    {
        [Test]
        public static void DestroyWithoutDelayDisablesAtOnceAndRemovesInTheNextPass()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject parent = scene.Make("parent");
                GameObject child = scene.Make("child");
                GameObject grandchild = scene.Make("grandchild");
                child.transform.parent = parent.transform;
                grandchild.transform.parent = child.transform;
                foreach (GameObject gameObject in new[] { parent, child, grandchild })
                    gameObject.AddComponent<NamedDisable>();

                Object.Destroy(parent);
                Assert.AreEqual("parent:OnDisable child:OnDisable", Journal.Text(),
                                "the object's and its direct children's behaviours, at once");
                Assert.IsTrue(parent, "the object is still there");
                NativeHooks.StepFrames(1);
                Assert.IsFalse(parent || child || grandchild, "gone after the next pass, with the hierarchy");
            }
        }

        [Test]
        public static void DestroyWithADelayWaitsForGameTime()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("later");
                NamedDisable script = gameObject.AddComponent<NamedDisable>();
                double start = NativeHooks.Time();
                Object.DestroyObject(gameObject, 1.0f);
                Assert.IsTrue(script.enabled, "a delay disables nothing at once");
                NativeHooks.StepFrames(25);
                Assert.IsTrue(gameObject, "still there after half a second");
                Frames.StepUntil(() => !gameObject);
                Assert.IsTrue(NativeHooks.Time() - start >= 1.0 - 1e-6, "gone once a second has passed");
            }
        }

        [Test]
        public static void DestroyIgnoresNullAndDestroyedObjects()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("twice");
                Object.DestroyImmediate(gameObject);
                Object.Destroy(gameObject);
                Object.Destroy(null);
                Object.DestroyObject(null, 0.5f);
                Object.DontDestroyOnLoad(null);
                Object.DontDestroyOnLoad(gameObject);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0, scene.Log.Count, "nothing raised or logged: " + scene.LogText());
                Assert.IsFalse(NativeHooks.IsKeptAcrossLoads(gameObject), "a destroyed object is not kept");
            }
        }

        [Test]
        public static void DestroyOfAComponentDisablesItAndLeavesTheGameObject()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("keeps");
                NamedDisable script = gameObject.AddComponent<NamedDisable>();
                Object.Destroy(script);
                Assert.AreEqual("keeps:OnDisable", Journal.Text(), "disabled at once");
                NativeHooks.StepFrames(1);
                Assert.IsFalse(script, "the script is gone");
                Assert.IsTrue(gameObject && gameObject.transform, "its game object stays");
            }
        }

        [Test]
        public static void DontDestroyOnLoadKeepsTheObject()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject kept = scene.Make("kept");
                Assert.IsFalse(NativeHooks.IsKeptAcrossLoads(kept), "not kept by default");
                Object.DontDestroyOnLoad(kept);
                Assert.IsTrue(NativeHooks.IsKeptAcrossLoads(kept), "kept once asked");
            }
        }

        [Test]
        public static void InstantiateWithAZeroQuaternionGivesAnUnrotatedCopy()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject prefab = scene.Make("prefab");
                prefab.transform.rotation = Quaternion.Euler(0, 45, 0);
                GameObject copy = (GameObject)Object.Instantiate(prefab, new Vector3(1, 2, 3), new Quaternion(0, 0, 0, 0));
                try
                {
                    Assert.AreEqual("prefab(Clone)", copy.name, "a copy");
                    Assert.IsTrue(Vector3.Distance(new Vector3(1, 2, 3), copy.transform.position) < 1e-5f, "placed");
                    Assert.IsTrue(Quaternion.Angle(Quaternion.identity, copy.transform.rotation) < 1e-3f,
                                  "unrotated: " + copy.transform.rotation);
                }
                finally
                {
                    Object.DestroyImmediate(copy);
                }
            }
        }

        [Test]
        public static void EqualityOfDeadNullAndLiveHandles()
        {
            GameObject live = new GameObject("live");
            GameObject other = new GameObject("other");
            GameObject dead = new GameObject("dead");
            GameObject deadToo = new GameObject("dead too");
            Object.DestroyImmediate(dead);
            Object.DestroyImmediate(deadToo);
            try
            {
                Object sameLive = NativeHooks.WrapperOf(live.GetInstanceID());
                // Handles without a cached pointer: the engine resolves them by their instance ID.
                Object unlinkedLive = NativeHooks.UnlinkedHandleLike(live, live.GetInstanceID());
                Object unlinkedDead = NativeHooks.UnlinkedHandleLike(live, dead.GetInstanceID());
                Assert.IsFalse(object.ReferenceEquals(unlinkedLive, live), "a second handle of the live object");
                object[,] cases = {
                    { live, live, true }, { live, sameLive, true }, { live, other, false }, { live, null, false },
                    { null, live, false }, { dead, null, true }, { null, dead, true }, { dead, deadToo, true },
                    { dead, live, false }, { live, dead, false }, { null, null, true }, { dead, dead, true },
                    { live, unlinkedLive, true }, { unlinkedLive, live, true }, { unlinkedLive, other, false },
                    { other, unlinkedLive, false }, { unlinkedLive, null, false }, { null, unlinkedLive, false },
                    { unlinkedDead, dead, true }, { unlinkedDead, null, true }, { live, unlinkedDead, false },
                };
                for (int i = 0; i < cases.GetLength(0); i++)
                {
                    Object x = (Object)cases[i, 0];
                    Object y = (Object)cases[i, 1];
                    bool equal = (bool)cases[i, 2];
                    string what = "case " + i;
                    Assert.AreEqual(equal, x == y, what + " ==");
                    Assert.AreEqual(!equal, x != y, what + " !=");
                    if (!object.ReferenceEquals(x, null))
                        Assert.AreEqual(equal, x.Equals(y), what + " Equals");
                }
                Assert.IsTrue(live && !dead && !(Object)null, "truth");
                Assert.IsTrue(unlinkedLive && !unlinkedDead, "truth of handles the engine resolves");
            }
            finally
            {
                Object.DestroyImmediate(live);
                Object.DestroyImmediate(other);
            }
        }
    }
}
