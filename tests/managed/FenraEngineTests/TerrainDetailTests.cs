using System;
using System.Collections;
using System.Reflection;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Terrain details from scripts: detail prototypes and layers of the terrain data, the detail renderer handle,
    // and the Terrain component's detail renderers per camera, made, reloaded and drawn by the camera culls.
    public static class TerrainDetailTests
    {
        private const BindingFlags kPrivate = BindingFlags.NonPublic | BindingFlags.Instance;

        private static void Same(Color expected, Color actual, string what)
        {
            Assert.IsTrue(Mathf.Abs(expected.r - actual.r) < 1e-6f && Mathf.Abs(expected.g - actual.g) < 1e-6f &&
                              Mathf.Abs(expected.b - actual.b) < 1e-6f && Mathf.Abs(expected.a - actual.a) < 1e-6f,
                          what + ": " + actual);
        }

        [Test]
        public static void DetailPrototypesReadBackEveryFieldAndKeepTheNativeLightmapFactor()
        {
            TerrainData data = new TerrainData();
            Texture2D blade = new Texture2D(2, 2);
            GameObject tuft = new GameObject("Tuft");
            try
            {
                DetailPrototype fresh = new DetailPrototype();
                Same(new Color(0.2627451f, 0.9764706f, 0.16470589f, 1), fresh.healthyColor, "healthy by default");
                Same(new Color(0.8039216f, 0.7372549f, 0.10196079f, 1), fresh.dryColor, "dry by default");
                Assert.AreEqual(0.1f, fresh.noiseSpread, "noise spread by default");
                Assert.AreEqual(0.1f, fresh.bendFactor, "bend factor by default");
                Assert.AreEqual(DetailDrawMode.WavingMesh, fresh.renderMode, "mode by default");

                DetailPrototype grass = new DetailPrototype();
                grass.prototype = tuft;
                grass.prototypeTexture = blade;
                grass.minWidth = 0.5f;
                grass.maxWidth = 1.5f;
                grass.minHeight = 0.25f;
                grass.maxHeight = 3;
                grass.noiseSpread = 7;
                grass.bendFactor = 0.6f;
                grass.healthyColor = new Color(0.1f, 0.2f, 0.3f, 0.4f);
                grass.dryColor = new Color(0.5f, 0.6f, 0.7f, 0.8f);
                grass.renderMode = DetailDrawMode.WavingBillboard;
                grass.usePrototypeMesh = true;
                data.detailPrototypes = new DetailPrototype[] { grass, fresh };

                DetailPrototype[] read = data.detailPrototypes;
                Assert.AreEqual(2, read.Length, "two prototypes");
                Assert.IsFalse(object.ReferenceEquals(read[0], grass), "copies, not the object set");
                Assert.IsTrue(read[0].prototype == tuft, "prototype object");
                Assert.IsTrue(read[0].prototypeTexture == blade, "texture");
                float[] sizes = { read[0].minWidth, read[0].maxWidth, read[0].minHeight, read[0].maxHeight,
                                  read[0].noiseSpread, read[0].bendFactor };
                float[] expected = { 0.5f, 1.5f, 0.25f, 3, 7, 0.6f };
                for (int i = 0; i < expected.Length; ++i)
                    Assert.AreEqual(expected[i], sizes[i], "size " + i);
                Same(grass.healthyColor, read[0].healthyColor, "healthy");
                Same(grass.dryColor, read[0].dryColor, "dry");
                Assert.AreEqual(DetailDrawMode.WavingBillboard, read[0].renderMode, "mode");
                Assert.IsTrue(read[0].usePrototypeMesh, "mesh flag");
                Assert.IsTrue(read[1].prototype == null && read[1].prototypeTexture == null, "no references");
                Assert.AreEqual(0.1f, read[1].noiseSpread, "the script's default, not the engine's");
                Assert.IsFalse(read[1].usePrototypeMesh, "no mesh");
                for (int i = 0; i < 2; ++i)
                    Assert.AreEqual(1f, RenderingHooks.DetailLightmapFactor(data, i), "lightmap factor " + i);

                Assert.Throws<NullReferenceException>(() => data.detailPrototypes = null, "no array");
                Assert.Throws<NullReferenceException>(
                    () => data.detailPrototypes = new DetailPrototype[] { grass, null }, "a null element");
                Assert.AreEqual(2, data.detailPrototypes.Length, "a refused set changes nothing");
                Assert.AreEqual(0.5f, data.detailPrototypes[0].minWidth, "nor any field");
            }
            finally
            {
                Object.DestroyImmediate(tuft);
                Object.DestroyImmediate(blade);
                Object.DestroyImmediate(data);
            }
        }

        [Test]
        public static void RefreshingThePrototypesReadsTheObjectsTheyNameAgain()
        {
            TerrainData data = new TerrainData();
            GameObject tree = new GameObject("Tree");
            var messages = new System.Collections.Generic.List<string>();
            Application.LogCallback record = (message, stackTrace, type) => messages.Add(message);
            try
            {
                TreePrototype kind = new TreePrototype();
                kind.prefab = tree;
                data.treePrototypes = new TreePrototype[] { kind };
                data.detailPrototypes = new DetailPrototype[] { new DetailPrototype() };
                Object.DestroyImmediate(tree);
                Application.RegisterLogCallback(record);
                data.RefreshPrototypes();
                Application.RegisterLogCallback(null);
                Assert.IsTrue(messages.Contains("A tree couldn't be loaded because the prefab is missing"),
                              "the tree kind's prefab is read again, and it is gone: " + string.Join(" | ", messages));
                Assert.AreEqual(1, data.detailPrototypes.Length, "the detail prototypes stay");
            }
            finally
            {
                Application.RegisterLogCallback(null);
                if (tree != null)
                    Object.DestroyImmediate(tree);
                Object.DestroyImmediate(data);
            }
        }

        [Test]
        public static void ADetailBlockWrittenAcrossPatchesReadsBackClampedToAByte()
        {
            TerrainData data = new TerrainData();
            try
            {
                data.detailPrototypes = new DetailPrototype[] { new DetailPrototype(), new DetailPrototype() };
                data.SetDetailResolution(64, 16);
                // Five columns from 14 straddle the patches of columns 0..15 and 16..31.
                int[,] block = new int[3, 5];
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < 5; ++column)
                        block[row, column] = 1 + row * 5 + column;
                block[1, 2] = 300;
                block[2, 4] = -2;
                data.SetDetailLayer(14, 20, 1, block);
                int[,] read = data.GetDetailLayer(14, 20, 5, 3, 1);
                Assert.AreEqual(3, read.GetLength(0), "rows");
                Assert.AreEqual(5, read.GetLength(1), "columns");
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < 5; ++column)
                    {
                        int expected = row == 1 && column == 2 ? 255 : (row == 2 && column == 4 ? 0 : block[row, column]);
                        Assert.AreEqual(expected, read[row, column], "cell " + row + ", " + column);
                    }
                foreach (int count in data.GetDetailLayer(14, 20, 5, 3, 0))
                    Assert.AreEqual(0, count, "layer 0 untouched");
                int[] layers = data.GetSupportedLayers(14, 20, 5, 3);
                Assert.AreEqual(1, layers.Length, "one layer there");
                Assert.AreEqual(1, layers[0], "layer 1");
            }
            finally
            {
                Object.DestroyImmediate(data);
            }
        }

        [Test]
        public static void ADisposedDetailRendererRaisesOnEveryMember()
        {
            TerrainData data = new TerrainData();
            try
            {
                DetailRenderer renderer = new DetailRenderer(data, new Vector3(1, 2, 3), -1);
                Assert.AreEqual(255, renderer.lightmapIndex, "8 bits: -1 reads 255");
                renderer.lightmapIndex = 300;
                Assert.AreEqual(44, renderer.lightmapIndex, "the low 8 bits");
                Assert.Throws<NullReferenceException>(() => renderer.Render(null, 10, 0, 1), "no camera");
                renderer.ReloadAllDetails();
                renderer.ReloadDirtyDetails();
                renderer.Dispose();
                Assert.Throws<NullReferenceException>(() => renderer.Render(null, 10, 0, 1), "Render");
                Assert.Throws<NullReferenceException>(() => renderer.ReloadAllDetails(), "ReloadAllDetails");
                Assert.Throws<NullReferenceException>(() => renderer.ReloadDirtyDetails(), "ReloadDirtyDetails");
                Assert.Throws<NullReferenceException>(() => { int index = renderer.lightmapIndex; }, "get");
                Assert.Throws<NullReferenceException>(() => renderer.lightmapIndex = 1, "set");
                Assert.Throws<NullReferenceException>(() => renderer.Dispose(), "a second Dispose");
                DetailRenderer withoutData = new DetailRenderer(null, Vector3.zero, 0);
                Assert.AreEqual(0, withoutData.meshesBuilt, "made without terrain data");
                withoutData.Dispose();
            }
            finally
            {
                Object.DestroyImmediate(data);
            }
        }

        // A 129 x 129 terrain of 128 x 20 x 128 m, flat at 5 m, with 8 x 8 detail patches of 16 samples: waving
        // grass quads over the four patches in front of the camera. (The billboards' shader is a built-in
        // resource, which this host does not load; the grass meshes draw with any shader.)
        private static TerrainData Meadow(Texture2D blade)
        {
            TerrainData data = new TerrainData();
            data.heightmapResolution = 129;
            data.size = new Vector3(128, 20, 128);
            float[,] heights = new float[129, 129];
            for (int y = 0; y < 129; ++y)
                for (int x = 0; x < 129; ++x)
                    heights[y, x] = 0.25f;
            data.SetHeights(0, 0, heights);
            DetailPrototype grass = new DetailPrototype();
            grass.prototypeTexture = blade;
            grass.renderMode = DetailDrawMode.WavingMesh;
            data.detailPrototypes = new DetailPrototype[] { grass };
            data.SetDetailResolution(128, 16);
            int[,] counts = new int[32, 32];
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    counts[y, x] = 2;
            data.SetDetailLayer(48, 0, 0, counts);
            return data;
        }

        private static IList Sets(Terrain terrain)
        {
            return (IList)typeof(Terrain).GetField("m_CameraRenderers", kPrivate).GetValue(terrain);
        }

        private static DetailRenderer DetailsOf(Terrain terrain, int set)
        {
            object entry = Sets(terrain)[set];
            return (DetailRenderer)entry.GetType().GetField("detailRenderer").GetValue(entry);
        }

        private static Camera LookingAtTheGrass(TestScene scene, string name)
        {
            Camera camera = scene.Add<Camera>(name);
            camera.transform.position = new Vector3(64, 12, -6);
            camera.transform.rotation = Quaternion.Euler(30, 0, 0);
            return camera;
        }

        private static void Frame()
        {
            NativeHooks.StepFrames(1);
            RenderingHooks.RenderCameras();
        }

        // The meadow's terrain object and a camera looking at its grass; everything goes afterwards.
        private static void WithMeadow(Action<TestScene, Terrain, TerrainData> test)
        {
            if (!RenderingHooks.HasDevice())
                return;
            RenderingHooks.UseRenderManager(160, 120);
            Texture2D blade = new Texture2D(2, 2);
            TerrainData data = Meadow(blade);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    GameObject gameObject = Terrain.CreateTerrainObject(data);
                    Terrain terrain = (Terrain)gameObject.GetComponent(typeof(Terrain));
                    LookingAtTheGrass(scene, "Camera");
                    try
                    {
                        test(scene, terrain, data);
                    }
                    finally
                    {
                        Object.DestroyImmediate(gameObject);
                    }
                }
            }
            finally
            {
                Object.DestroyImmediate(data);
                Object.DestroyImmediate(blade);
                    RenderingHooks.UseRenderManager(0, 0);
            }
        }

        [Test]
        public static void EachCameraGetsADetailRendererThatDrawsOnlyWhenTheSettingsAllowIt()
        {
            WithMeadow((scene, terrain, data) => {
                LookingAtTheGrass(scene, "Second");
                Frame();
                Assert.AreEqual(2, Sets(terrain).Count, "one set per camera");
                DetailRenderer details = DetailsOf(terrain, 0);
                Assert.IsFalse(object.ReferenceEquals(details, DetailsOf(terrain, 1)), "a renderer of its own");
                Assert.AreEqual(4, details.meshesBuilt, "the four painted patches");
                Assert.IsTrue(details.renderersQueued > 0, "the first camera's grass");
                Assert.AreEqual(details.renderersQueued, DetailsOf(terrain, 1).renderersQueued, "the same view");

                // Each way of switching the details off leaves the renderer alone, so nothing is built after a
                // reload; switched on again, the four patches are built anew.
                Action<Terrain>[] offs = { t => t.detailDrawDistance = 0.001f, t => t.drawFlags = 3,
                                           t => t.drawTreesAndDetails = false };
                Action<Terrain>[] ons = { t => t.detailDrawDistance = 0.0011f, t => t.drawFlags = 4,
                                          t => t.drawTreesAndDetails = true };
                int built = details.meshesBuilt;
                for (int i = 0; i < offs.Length; ++i)
                {
                    details.ReloadAllDetails();
                    offs[i](terrain);
                    Frame();
                    Assert.AreEqual(built, details.meshesBuilt, "switched off " + i);
                    ons[i](terrain);
                    Frame();
                    Assert.AreEqual(built + 4, details.meshesBuilt, "switched on " + i);
                    built = details.meshesBuilt;
                }
            });
        }

        [Test]
        public static void ANewDensityOrNewHeightsRebuildEveryPatchAndARepaintedPatchIsRebuiltAlone()
        {
            WithMeadow((scene, terrain, data) => {
                Frame();
                DetailRenderer details = DetailsOf(terrain, 0);
                int built = details.meshesBuilt;
                Assert.AreEqual(4, built, "the four painted patches");
                terrain.detailDensity = 1.5f;
                Assert.AreEqual(1f, terrain.detailDensity, "stored as 1");
                Frame();
                Assert.AreEqual(built, details.meshesBuilt, "it was 1 already: nothing reloaded");
                terrain.detailDensity = 0.5f;
                Frame();
                Assert.AreEqual(built + 4, details.meshesBuilt, "a new density rebuilds every patch");
                built = details.meshesBuilt;

                // The data marks the repainted patch dirty only while it tells its users: the component drops that
                // patch's mesh at once, and the next cull builds it alone.
                data.SetDetailLayer(48, 0, 0, new int[,] { { 5 } });
                Frame();
                Assert.AreEqual(built + 1, details.meshesBuilt, "only the repainted patch");
                built = details.meshesBuilt;

                terrain.SendMessage("OnTerrainChanged", 1);
                Assert.AreEqual(built, details.meshesBuilt, "new heights wait for the cull");
                Frame();
                Assert.AreEqual(built + 4, details.meshesBuilt, "then every patch is rebuilt");
            });
        }
    }
}
