using System;
using System.Collections;
using System.Reflection;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // The tree renderer handle and the Terrain component's trees, drawn by the camera culls of the real engine.
    public static class TerrainTreeRendererTests
    {
        private const BindingFlags kPrivate = BindingFlags.NonPublic | BindingFlags.Instance;
        private const string kLeaves = @"Shader ""Test/Leaves"" {
	SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor (0,1,0,1) combine constant } } }
}";

        private static TreeInstance TreeAt(float x, float z)
        {
            TreeInstance tree = new TreeInstance();
            tree.position = new Vector3(x, 0, z);
            tree.widthScale = 1;
            tree.heightScale = 1;
            tree.color = Color.white;
            tree.lightmapColor = Color.white;
            return tree;
        }

        // A flat 128 x 10 x 128 m terrain with one kind of tree: a 2 m square drawn green.
        private static TerrainData Grove(TestScene scene, int rows)
        {
            TerrainData data = new TerrainData();
            data.heightmapResolution = 33;
            data.size = new Vector3(128, 10, 128);
            Renderer oak = DrawingTests.Drawn(scene, "Oak", DrawingTests.Square(2), new Material(kLeaves),
                                              new Vector3(0, -500, 0));
            TreePrototype kind = new TreePrototype();
            kind.prefab = oak.gameObject;
            data.treePrototypes = new TreePrototype[] { kind };
            TreeInstance[] trees = new TreeInstance[rows * rows];
            for (int z = 0; z < rows; ++z)
                for (int x = 0; x < rows; ++x)
                    trees[z * rows + x] = TreeAt((x + 0.5f) / rows, (z + 0.5f) / rows);
            data.treeInstances = trees;
            return data;
        }

        private static IList Sets(Terrain terrain)
        {
            return (IList)typeof(Terrain).GetField("m_CameraRenderers", kPrivate).GetValue(terrain);
        }

        private static TreeRenderer TreesOf(Terrain terrain)
        {
            object entry = Sets(terrain)[0];
            return (TreeRenderer)entry.GetType().GetField("treeRenderer").GetValue(entry);
        }

        private static void Frame()
        {
            NativeHooks.StepFrames(1);
            RenderingHooks.RenderCameras();
        }

        // A terrain with rows x rows trees seen from 300 m straight above its middle: every tree is in view, and
        // those within 55 m of the middle are near enough to be meshes (tree distances are horizontal).
        private static void WithGrove(int rows, Action<Camera, Terrain, TerrainData> test)
        {
            if (!RenderingHooks.HasDevice())
                return;
            // Billboards beyond the mesh trees need the imposter's render textures and vertex programs; a test
            // that changes the capability record may have left them switched off.
            bool capsChanged = !SystemInfo.supportsRenderTextures || !SystemInfo.supportsVertexPrograms;
            if (capsChanged)
                NativeHooks.SetGraphicsCaps(true, 0xFF, true, 2, SystemInfo.graphicsDeviceName);
            RenderingHooks.UseRenderManager(160, 120);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    TerrainData data = Grove(scene, rows);
                    GameObject gameObject = Terrain.CreateTerrainObject(data);
                    Camera camera = scene.Add<Camera>("Camera");
                    camera.transform.position = new Vector3(64, 300, 64);
                    camera.transform.rotation = Quaternion.Euler(90, 0, 0);
                    camera.farClipPlane = 1000;
                    try
                    {
                        test(camera, (Terrain)gameObject.GetComponent(typeof(Terrain)), data);
                    }
                    finally
                    {
                        Object.DestroyImmediate(gameObject);
                        Object.DestroyImmediate(data);
                    }
                }
            }
            finally
            {
                RenderingHooks.UseRenderManager(0, 0);
                if (capsChanged)
                    NativeHooks.SetGraphicsCaps(false, 0, false, 0, "");
            }
        }

        [Test]
        public static void AHandleNeedsTerrainDataAndACleanedUpHandleRaisesOnEveryMember()
        {
            Assert.Throws<NullReferenceException>(() => new TreeRenderer(null, Vector3.zero, -1), "no terrain data");
            TerrainData data = new TerrainData();
            try
            {
                TreeRenderer renderer = new TreeRenderer(data, Vector3.zero, 3);
                Assert.AreEqual(3, renderer.lightmapIndex, "the lightmap index given");
                renderer.lightmapIndex = 5;
                Assert.AreEqual(5, renderer.lightmapIndex, "set");
                renderer.ReloadTrees();
                renderer.InvalidateImposters();
                Assert.Throws<NullReferenceException>(() => renderer.Render(null, null, 50, 500, 5, 50, 0),
                                                      "no camera");
                Assert.Throws<NullReferenceException>(() => renderer.RenderShadowCasters(null, null, 50, 50, 0),
                                                      "no light");
                renderer.Cleanup();
                TreeInstance tree = TreeAt(0.5f, 0.5f);
                Action[] members = {
                    () => renderer.ReloadTrees(),
                    () => renderer.InjectTree(ref tree),
                    () => renderer.RemoveTrees(Vector3.zero, 1, -1),
                    () => renderer.InvalidateImposters(),
                    () => renderer.lightmapIndex = 1,
                    () => Console.WriteLine(renderer.lightmapIndex),
                    () => renderer.Cleanup(),
                };
                for (int i = 0; i < members.Length; ++i)
                    Assert.Throws<NullReferenceException>(members[i], "member " + i + " after the cleanup");
            }
            finally
            {
                Object.DestroyImmediate(data);
            }
        }

        [Test]
        public static void TheTerrainDrawsNearTreesAsMeshesUpToTheLimitAndTheRestAsBillboards()
        {
            WithGrove(10, (camera, terrain, data) => {
                terrain.fullMeshTreeLimit = 5;
                Frame();
                TreeRenderer trees = TreesOf(terrain);
                Assert.AreEqual(5, trees.meshTreeCount, "the five nearest as meshes");
                Assert.AreEqual(95, trees.billboardTreeCount, "the rest as billboards");
                terrain.treeDrawDistance = 0;
                terrain.fullMeshTreeLimit = 50;
                Frame();
                Assert.AreEqual(5, trees.meshTreeCount, "a draw distance of 0 leaves the renderer alone");
                terrain.treeDrawDistance = 5000;
                terrain.drawFlags = 1;
                Frame();
                Assert.AreEqual(5, trees.meshTreeCount, "so does a draw without the trees' flag");
                terrain.drawFlags = 3;
                terrain.drawTreesAndDetails = false;
                Frame();
                Assert.AreEqual(5, trees.meshTreeCount, "and one with trees and details off");
                terrain.drawTreesAndDetails = true;
                Frame();
                Assert.AreEqual(50, trees.meshTreeCount, "drawn again with the new limit");
            });
        }

        [Test]
        public static void AddedAndRemovedTreesReachTheRenderers()
        {
            WithGrove(4, (camera, terrain, data) => {
                Frame();
                TreeRenderer trees = TreesOf(terrain);
                Assert.AreEqual(16, trees.meshTreeCount + trees.billboardTreeCount, "all sixteen drawn");
                terrain.AddTree(TreeAt(0.5f, 0.05f));
                Assert.IsTrue(object.ReferenceEquals(trees, TreesOf(terrain)), "injected into the same renderer");
                Frame();
                Assert.AreEqual(17, trees.meshTreeCount + trees.billboardTreeCount, "the added tree drawn");
                terrain.RemoveTrees(new Vector2(0.5f, 0.05f), 0.01f, -1);
                Frame();
                Assert.AreEqual(16, trees.meshTreeCount + trees.billboardTreeCount, "removed again");
                terrain.RemoveTrees(new Vector2(0.5f, 0.5f), 2, -1);
                Assert.AreEqual(0, data.treeInstances.Length, "every tree removed from the data");
                Frame();
                Assert.AreEqual(0, trees.meshTreeCount + trees.billboardTreeCount, "none drawn");
                terrain.AddTree(TreeAt(0.5f, 0.05f));
                TreeRenderer remade = TreesOf(terrain);
                Assert.IsFalse(object.ReferenceEquals(trees, remade), "the first tree makes the renderer anew");
                Assert.Throws<NullReferenceException>(() => trees.ReloadTrees(), "the old one was cleaned up");
                Frame();
                Assert.AreEqual(1, remade.meshTreeCount + remade.billboardTreeCount, "the new renderer draws it");
            });
        }

        [Test]
        public static void ChangedTreesReloadAtTheNextCullAndTheLightmapIndexReachesTheTreeRenderer()
        {
            WithGrove(4, (camera, terrain, data) => {
                Frame();
                TreeRenderer trees = TreesOf(terrain);
                data.treeInstances = new TreeInstance[] { TreeAt(0.5f, 0.1f), TreeAt(0.4f, 0.1f) };
                terrain.SendMessage("OnTerrainChanged", 2);
                Frame();
                Assert.IsTrue(object.ReferenceEquals(trees, TreesOf(terrain)), "the same renderer");
                Assert.AreEqual(2, trees.meshTreeCount + trees.billboardTreeCount, "reloaded: two trees");
                terrain.lightmapIndex = 7;
                Assert.AreEqual(7, trees.lightmapIndex, "given to the tree renderer");
                terrain.enabled = false;
                Assert.Throws<NullReferenceException>(() => trees.ReloadTrees(), "disabling cleans it up");
            });
        }

        private static Vector4 GlobalVector(string name)
        {
            Vector4 value;
            Assert.IsTrue(RenderingHooks.GlobalVector(name, out value), name + " is set");
            return value;
        }

        // A script's lights reach the native renderer as the first 16 of the array; a destroyed light among them is
        // passed over, and the next live one lights the trees in its place.
        [Test]
        public static void RenderHandsOnTheFirstSixteenLightsAndPassesOverADestroyedOne()
        {
            WithGrove(2, (camera, terrain, data) => {
                TreeRenderer trees = new TreeRenderer(data, Vector3.zero, -1);
                GameObject[] holders = new GameObject[20];
                Light[] lamps = new Light[holders.Length];
                try
                {
                    for (int i = 0; i < lamps.Length; ++i)
                    {
                        holders[i] = new GameObject("Lamp " + i);
                        lamps[i] = holders[i].AddComponent<Light>();
                    }
                    int[,] counts = { { -1, 0 }, { 0, 0 }, { 5, 5 }, { 16, 16 }, { 20, 16 } };
                    for (int i = 0; i < counts.GetLength(0); ++i)
                    {
                        Light[] given = null;
                        if (counts[i, 0] >= 0)
                        {
                            given = new Light[counts[i, 0]];
                            Array.Copy(lamps, given, given.Length);
                        }
                        trees.Render(camera, given, 50, 500, 5, 50, 0);
                        Assert.AreEqual(counts[i, 1], RenderingHooks.TreeRendererLightCount(trees),
                                        counts[i, 0] + " lights given (-1: none)");
                    }

                    lamps[0].color = new Color(1, 0, 0, 1);
                    lamps[0].intensity = 1;
                    lamps[1].color = new Color(0.25f, 0.5f, 1, 1);
                    lamps[1].intensity = 2;
                    trees.Render(camera, new Light[] { lamps[0], lamps[1] }, 50, 500, 5, 50, 0);
                    Assert.AreEqual(new Vector4(1, 0, 0, 1), GlobalVector("_TerrainTreeLightColors0"), "both live");
                    Object.DestroyImmediate(lamps[0]);
                    trees.Render(camera, new Light[] { lamps[0], lamps[1] }, 50, 500, 5, 50, 0);
                    Assert.AreEqual(2, RenderingHooks.TreeRendererLightCount(trees), "the destroyed one is handed on");
                    Assert.AreEqual(new Vector4(0.5f, 1, 2, 2), GlobalVector("_TerrainTreeLightColors0"),
                                    "the live light in the first slot, scaled by its intensity");
                    Assert.AreEqual(Vector4.zero, GlobalVector("_TerrainTreeLightColors1"), "and no second light");
                }
                finally
                {
                    trees.Cleanup();
                    foreach (GameObject holder in holders)
                        if (holder != null)
                            Object.DestroyImmediate(holder);
                }
            });
        }

        // RemoveTrees is told where trees were removed, but the data has lost them already: the cells are rebuilt
        // from the data whatever the arguments say, even when they name no tree that was there.
        [Test]
        public static void RemoveTreesRebuildsTheCellsFromTheDataWhateverItsArguments()
        {
            WithGrove(4, (camera, terrain, data) => {
                TreeRenderer trees = new TreeRenderer(data, Vector3.zero, -1);
                try
                {
                    trees.Render(camera, null, 50, 500, 5, 50, 0);
                    Assert.AreEqual(16, trees.meshTreeCount + trees.billboardTreeCount, "all sixteen drawn");
                    data.treeInstances = new TreeInstance[] { TreeAt(0.5f, 0.5f) };
                    trees.Render(camera, null, 50, 500, 5, 50, 0);
                    Assert.AreEqual(16, trees.meshTreeCount + trees.billboardTreeCount,
                                    "the handle draws its own copies until told");
                    object[,] calls = {
                        { new Vector3(1000, 0, 1000), 0f, 7 },
                        { Vector3.zero, -1f, -1 },
                        { new Vector3(0.5f, 0, 0.5f), 1f, 0 },
                    };
                    for (int i = 0; i < calls.GetLength(0); ++i)
                    {
                        TreeInstance[] left = new TreeInstance[i + 2];
                        for (int k = 0; k < left.Length; ++k)
                            left[k] = TreeAt(0.1f + 0.1f * k, 0.5f);
                        data.treeInstances = left;
                        trees.RemoveTrees((Vector3)calls[i, 0], (float)calls[i, 1], (int)calls[i, 2]);
                        trees.Render(camera, null, 50, 500, 5, 50, 0);
                        Assert.AreEqual(left.Length, trees.meshTreeCount + trees.billboardTreeCount,
                                        "call " + i + ": the trees left in the data");
                    }
                }
                finally
                {
                    trees.Cleanup();
                }
            });
        }

        [Test]
        public static void TheShadowCasterCullChecksItsLightAndDrawsNothing()
        {
            WithGrove(2, (camera, terrain, data) => {
                Frame();
                MethodInfo cull = typeof(Terrain).GetMethod("CullAllTerrainsShadowCaster",
                                                            BindingFlags.NonPublic | BindingFlags.Static);
                Light sun = camera.gameObject.AddComponent<Light>();
                sun.type = LightType.Directional;
                TreeRenderer trees = TreesOf(terrain);
                int drawn = trees.meshTreeCount;
                Camera.SetupCurrent(camera);
                cull.Invoke(null, new object[] { sun });
                Assert.AreEqual(drawn, trees.meshTreeCount, "no tree drawn");
                TargetInvocationException raised = null;
                try
                {
                    cull.Invoke(null, new object[] { null });
                }
                catch (TargetInvocationException e)
                {
                    raised = e;
                }
                Camera.SetupCurrent(null);
                Assert.IsTrue(raised != null && raised.InnerException is NullReferenceException, "a null light");
            });
        }
    }
}
