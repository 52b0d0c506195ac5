using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Resources by path from the build's resource container, and the engine's built-in resources.
    public static class ResourcesTests
    {
        private static string Names(Object[] objects)
        {
            string[] names = new string[objects.Length];
            for (int i = 0; i < objects.Length; i++)
                names[i] = objects[i].name + (objects[i] is GameObject ? "" : ":" + objects[i].GetType().Name);
            return string.Join(" ", names);
        }

        [Test]
        public static void LoadAndLoadAllByPathAndType()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject rock = NativeHooks.CreateGameObject("Rock");
                Component collider = NativeHooks.AddStandInComponent(rock, 65);
                GameObject level = NativeHooks.CreateGameObject("Level");
                GameObject inside = NativeHooks.CreateGameObject("Inside");
                GameObject sibling = NativeHooks.CreateGameObject("Sibling");
                GameObject second = NativeHooks.CreateGameObject("Second");
                NativeHooks.SetResources(new string[] { "rock", "rock", "level", "level/one", "level2/two" },
                                         new Object[] { rock, second, level, inside, sibling });
                try
                {
                    Assert.IsTrue(Resources.Load("ROCK") == rock, "a path in capitals finds the lower-case entry");
                    Assert.IsTrue(Resources.Load("rock", typeof(BoxCollider)) == collider,
                                  "a component type gives the game object's component");
                    Assert.IsTrue(Resources.Load("rock", typeof(Camera)) == null, "no entry matches a camera");
                    Assert.IsTrue(Resources.Load("rock/") == null, "the path must equal the key");
                    Assert.IsTrue(Resources.Load("nothing") == null, "an unknown path gives null");
                    Assert.Throws<NullReferenceException>(() => Resources.Load("rock", null), "Load without a type");
                    Assert.Throws<NullReferenceException>(() => Resources.LoadAll("rock", null), "nor LoadAll");

                    string[][] folders = {
                        new string[] { "Level", "Level Inside" },
                        new string[] { "level2", "Sibling" },
                        new string[] { "", "Level Inside Sibling Rock Second" },
                        new string[] { "lev", "" },
                    };
                    foreach (string[] folder in folders)
                        Assert.AreEqual(folder[1], Names(Resources.LoadAll(folder[0], typeof(GameObject))),
                                        "game objects under \"" + folder[0] + "\"");
                    Assert.AreEqual("Rock Rock:BoxCollider Second", Names(Resources.LoadAll("rock")),
                                    "an object and, besides, its matching component");
                    Assert.AreEqual(typeof(Object[]), Resources.LoadAll("rock").GetType(), "engine objects");
                    Assert.IsTrue(Resources.LoadAssetAtPath("rock", typeof(Object)) == null, "never an asset path");
                    Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
                }
                finally
                {
                    NativeHooks.SetResources(null, null);
                    foreach (GameObject made in new GameObject[] { rock, level, inside, sibling, second })
                        Object.DestroyImmediate(made);
                }
            }
        }

        [Test]
        public static void BuiltinResourcesMatchNameAndClassExactly()
        {
            using (TestScene scene = new TestScene())
            {
                NativeHooks.SetUpBuiltinResources();
                Object texture = Resources.GetBuiltinResource(typeof(Texture2D), "Arial.ttf");
                Assert.IsTrue(texture != null, "the texture of that name");
                Assert.AreEqual("Arial texture", texture.name, "read from the built-in resources file");
                Assert.IsTrue(Resources.GetBuiltinResource(typeof(Texture2D), "Arial.ttf") == texture, "the same object");
                Assert.IsTrue(Resources.GetBuiltinResource(typeof(Texture), "Arial.ttf") == null,
                              "a base class finds nothing");
                Assert.IsTrue(Resources.GetBuiltinResource(typeof(Texture2D), "arial.ttf") == null,
                              "built-in names match with their case");
                Assert.IsTrue(Resources.GetBuiltinResource(typeof(Texture2D), "Nothing.png") == null, "an unknown name");
                Assert.AreEqual(0, scene.Log.Count, "no message for names without entry: " + scene.LogText());
            }
        }

        [Test]
        public static void FindObjectsOfTypeAllIncludesHiddenObjects()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject hidden = scene.Make("Hidden");
                hidden.hideFlags = HideFlags.DontSave;
                Assert.IsTrue(Array.IndexOf(Resources.FindObjectsOfTypeAll(typeof(GameObject)), hidden) >= 0,
                              "a hidden game object is found");
                Assert.IsTrue(Array.IndexOf(Object.FindObjectsOfType(typeof(GameObject)), hidden) < 0,
                              "which the scene find passes over");
            }
        }

        [Test]
        public static void UnloadUnusedAssetsRunsOnTheLoader()
        {
            using (TestScene scene = new TestScene())
            {
                AsyncOperation operation = Resources.UnloadUnusedAssets();
                Assert.IsTrue(operation != null, "a handle of the operation");
                operation.priority = 3;
                Assert.AreEqual(3, operation.priority, "its priority in the queue");
                Frames.StepUntil(() => operation.isDone);
                Assert.AreEqual(1.0f, operation.progress, "finished");
            }
        }
    }
}
