using System;
using FenraEngine;
using FenraEngineTests.Behaviours;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Journals its game object's name when disabled.
    public class NamedDisable : MonoBehaviour
    {
        private void OnDisable()
        {
            Journal.Add(gameObject.name, "OnDisable");
        }
    }

    public class MarkerA : MonoBehaviour
    {
    }

    public class MarkerB : MonoBehaviour
    {
    }

    // Game objects from scripts: creation, component lookups through the hierarchy, activity, layers, tags and the
    // searches.
    public static class GameObjectTests
    {
        // root > (a, inactive > b); each gets a MarkerA.
        private static GameObject[] MakeTree(TestScene scene)
        {
            GameObject root = scene.Make("root");
            GameObject a = scene.Make("a");
            GameObject inactive = scene.Make("inactive");
            GameObject b = scene.Make("b");
            a.transform.parent = root.transform;
            inactive.transform.parent = root.transform;
            b.transform.parent = inactive.transform;
            foreach (GameObject gameObject in new[] { root, a, inactive, b })
                gameObject.AddComponent<MarkerA>();
            inactive.active = false;
            return new[] { root, a, inactive, b };
        }

        private static string Names(Component[] components)
        {
            string[] names = new string[components.Length];
            for (int i = 0; i < components.Length; i++)
                names[i] = components[i].gameObject.name;
            return string.Join(",", names);
        }

        [Test]
        public static void CreationGivesATypedTransformAndTheComponentsInOrder()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject plain = scene.Make(null);
                Assert.AreEqual("New Game Object", plain.name, "the default name");
                Assert.AreEqual(typeof(Transform), plain.transform.GetType(), "transform is a Transform");
                Assert.AreEqual(1, plain.GetComponents(typeof(Component)).Length, "and the only component");

                GameObject listed = new GameObject("n", typeof(MarkerA), typeof(MarkerB));
                try
                {
                    Component[] all = listed.GetComponents(typeof(Component));
                    Assert.AreEqual(3, all.Length, "transform and the two listed");
                    Assert.IsTrue(all[0] is Transform && all[1] is MarkerA && all[2] is MarkerB, "in order");
                    Assert.AreEqual(typeof(Component[]), all.GetType(), "an engine type gives a Component array");
                    Assert.AreEqual(typeof(Transform[]),
                                    listed.GetComponents<Transform>().GetType(), "the generic form is typed");
                    Assert.AreEqual(typeof(MonoBehaviour[]), listed.transform.GetComponents<MonoBehaviour>().GetType(),
                                    "also from a component");
                    Assert.AreEqual(2, listed.GetComponents<MonoBehaviour>().Length, "both scripts");
                    Assert.IsTrue(object.ReferenceEquals(null, listed.GetComponent<Rigidbody>()), "absent: null");
                    Assert.IsTrue(object.ReferenceEquals(null, listed.rigidbody), "the shortcut too");
                    Assert.IsTrue(object.ReferenceEquals(listed.transform, all[0]), "transform is the first");
                }
                finally
                {
                    Object.DestroyImmediate(listed);
                }
            }
        }

        [Test]
        public static void ShortcutsReturnTheirClasses()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject holder = scene.Make("holder");
                Component light = NativeHooks.AddStandInComponent(holder, 108);
                Assert.IsTrue(light is Light, "a light component is a Light");
                Assert.IsTrue(object.ReferenceEquals(light, holder.light), "game object shortcut");
                Assert.IsTrue(object.ReferenceEquals(light, holder.transform.light), "component shortcut");
                Assert.IsTrue(object.ReferenceEquals(holder.transform, light.transform), "and back");
            }
        }

        [Test]
        public static void ChildSearchesSkipInactiveObjectsButNotTheirChildren()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject[] tree = MakeTree(scene);
                GameObject inactive = tree[2];
                Assert.AreEqual("b", inactive.GetComponentInChildren<MarkerA>().gameObject.name,
                                "an inactive parent offers the active child's");
                Assert.AreEqual("root,a,b", Names(tree[0].GetComponentsInChildren(typeof(MarkerA))),
                                "without the flag the inactive one is skipped");
                Assert.AreEqual("root,a,inactive,b", Names(tree[0].GetComponentsInChildren(typeof(MarkerA), true)),
                                "with it all, parents first");
                MarkerA[] typed = tree[0].transform.GetComponentsInChildren<MarkerA>(true);
                Assert.AreEqual(4, typed.Length, "the generic form from a component");
                Assert.AreEqual(typeof(Component[]), tree[0].GetComponentsInChildren(typeof(MarkerA)).GetType(),
                                "the type form gives a Component array");
                Assert.IsTrue(object.ReferenceEquals(null, tree[3].GetComponentInChildren<MarkerB>()), "none: null");
            }
        }

        [Test]
        public static void SetActiveRecursivelyDisablesChildrenFirst()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject parent = scene.Make("parent");
                GameObject child = scene.Make("child");
                child.transform.parent = parent.transform;
                parent.AddComponent<NamedDisable>();
                child.AddComponent<NamedDisable>();
                parent.SetActiveRecursively(false);
                Assert.AreEqual("child:OnDisable parent:OnDisable", Journal.Text(), "children before the parent");
                Assert.IsFalse(child.active || parent.active, "both inactive");
                parent.SetActiveRecursively(true);
                Assert.IsTrue(child.active && parent.active, "and back");
            }
        }

        [Test]
        public static void LayerStaticAndAnimationCalls()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("layers");
                gameObject.layer = 9;
                Assert.AreEqual(9, gameObject.layer, "a layer in range");
                gameObject.layer = 32;
                Assert.AreEqual(9, gameObject.layer, "32 keeps the layer");
                Assert.AreEqual(1, scene.Count("A game object can only be in one layer. The layer needs to be in the " +
                                               "range [0...31]"),
                                "and says why");
                gameObject.isStatic = true;
                Assert.IsFalse(gameObject.isStatic, "isStatic reads false");
                gameObject.PlayAnimation(null);
                Assert.AreEqual(1, scene.Count("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();"),
                                "PlayAnimation is refused");
                Assert.AreEqual(LogType.Error, scene.Log[scene.Log.Count - 1].type, "as an error");
            }
        }

        [Test]
        public static void TagsAndTheirErrors()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("tagged");
                // A destroyed handle reaches the engine, which checks the name first.
                GameObject none = scene.Make("destroyed");
                Object.DestroyImmediate(none);
                Assert.AreEqual("Untagged", gameObject.tag, "a new game object");
                gameObject.tag = "Player";
                Assert.AreEqual("Player", gameObject.transform.tag, "set and read through a component");
                Assert.IsTrue(gameObject.CompareTag("Player") && !gameObject.transform.CompareTag("Finish"), "compare");

                Action[] undefined = {
                    () => gameObject.tag = "nosuch",
                    () => gameObject.CompareTag("nosuch"),
                    () => none.CompareTag("nosuch"),
                    () => GameObject.FindGameObjectsWithTag("nosuch"),
                    () => GameObject.FindWithTag("nosuch"),
                };
                foreach (Action action in undefined)
                    Assert.AreEqual("Tag: nosuch is not defined!",
                                    Assert.Throws<FenraException>(action, "an undefined tag").Message, "its message");
                Assert.Throws<NullReferenceException>(() => none.CompareTag("Player"),
                                                      "a defined tag on a destroyed object");

                NativeHooks.SetTagNumber(gameObject, 4);
                Assert.AreEqual("GameObject has undefined tag!",
                                Assert.Throws<FenraException>(() => { string t = gameObject.tag; }, "unnamed").Message,
                                "an unnamed tag number");
            }
        }

        [Test]
        public static void AComponentWithoutGameObjectRaises()
        {
            using (TestScene scene = new TestScene())
            {
                Component detached = NativeHooks.AddStandInComponent(scene.Make("holder"), 108);
                NativeHooks.DetachComponent(detached);
                try
                {
                    Assert.IsTrue(object.ReferenceEquals(null, detached.gameObject), "no game object");
                    Action[] needOwner = {
                        () => { string t = detached.tag; },
                        () => { Transform t = detached.transform; },
                        () => detached.GetComponents(typeof(Component)),
                        () => detached.CompareTag("Player"),
                    };
                    foreach (Action action in needOwner)
                        Assert.AreEqual("The component is not attached to any game object!",
                                        Assert.Throws<FenraException>(action, "detached").Message, "its message");
                }
                finally
                {
                    Object.DestroyImmediate(detached);
                }
            }
        }

        [Test]
        public static void FindByPathAndByTag()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject board = scene.Make("Board");
                GameObject[] cells = { scene.Make("Cell 0"), scene.Make("Cell 1"), scene.Make("Cell 2") };
                foreach (GameObject cell in cells)
                {
                    cell.transform.parent = board.transform;
                    cell.tag = "Finish";
                }
                cells[2].active = false;
                Assert.IsTrue(object.ReferenceEquals(cells[0], GameObject.Find("/Board/Cell 0")), "a rooted path");
                Assert.IsTrue(object.ReferenceEquals(cells[1], GameObject.Find("Board/Cell 1")), "a relative path");
                Assert.IsTrue(object.ReferenceEquals(cells[0], GameObject.Find("Cell 0")), "a name alone");
                Assert.IsTrue(object.ReferenceEquals(null, GameObject.Find("/Cell 0")), "a child is no root");
                Assert.IsTrue(object.ReferenceEquals(null, GameObject.Find("Board/Cell 2")), "an inactive object");
                Assert.IsTrue(object.ReferenceEquals(null, GameObject.Find("Board/Cell 9")), "no such name");

                GameObject[] finished = GameObject.FindGameObjectsWithTag("Finish");
                Assert.AreEqual(typeof(GameObject[]), finished.GetType(), "a game object array");
                Assert.AreEqual(2, finished.Length, "the active ones");
                Assert.IsTrue(object.ReferenceEquals(cells[0], finished[0]) && object.ReferenceEquals(cells[1], finished[1]),
                              "in list order");
                Assert.IsTrue(object.ReferenceEquals(cells[0], GameObject.FindWithTag("Finish")), "the first");
                Assert.AreEqual(0, GameObject.FindGameObjectsWithTag("Respawn").Length, "none: an empty array");
            }
        }

        [Test]
        public static void CreatePrimitiveMakesANamedShape()
        {
            GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
            try
            {
                Assert.AreEqual("Cube", cube.name, "named after its shape");
                Assert.IsTrue(cube.transform != null && cube.collider != null && cube.renderer != null,
                              "with a transform, a collider and a renderer");
                Assert.IsTrue(cube.active, "and active");
            }
            finally
            {
                Object.DestroyImmediate(cube);
            }
        }
    }
}
