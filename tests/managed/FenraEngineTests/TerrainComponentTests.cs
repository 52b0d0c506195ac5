using System;
using System.Collections;
using System.Reflection;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // The Terrain component through the real engine: its renderer sets per camera, made and dropped by the camera
    // culls, and the terrain data's texture layers as scripts see them.
    public static class TerrainComponentTests
    {
        private const BindingFlags kPrivate = BindingFlags.NonPublic | BindingFlags.Instance;

        // A 129 x 129 terrain of 128 x 20 x 128 m with a ripple, so that patches split near the camera.
        private static TerrainData Hills()
        {
            TerrainData data = new TerrainData();
            data.heightmapResolution = 129;
            data.size = new Vector3(128, 20, 128);
            float[,] heights = new float[129, 129];
            for (int y = 0; y < 129; ++y)
                for (int x = 0; x < 129; ++x)
                    heights[y, x] = 0.5f + 0.25f * Mathf.Sin(x * 0.37f) * Mathf.Cos(y * 0.23f);
            data.SetHeights(0, 0, heights);
            return data;
        }

        private static Camera AddCamera(TestScene scene, string name, Vector3 position)
        {
            Camera camera = scene.Add<Camera>(name);
            camera.transform.position = position;
            camera.transform.rotation = Quaternion.Euler(30, 0, 0);
            return camera;
        }

        private static IList Sets(Terrain terrain)
        {
            return (IList)typeof(Terrain).GetField("m_CameraRenderers", kPrivate).GetValue(terrain);
        }

        private static TerrainRenderer RendererOf(Terrain terrain, int set)
        {
            object entry = Sets(terrain)[set];
            return (TerrainRenderer)entry.GetType().GetField("terrainRenderer").GetValue(entry);
        }

        // A terrain and a camera in a window of their own; both go afterwards.
        private static void WithTerrain(Action<TestScene, Terrain, Camera> test)
        {
            if (!RenderingHooks.HasDevice())
                return;
            RenderingHooks.UseRenderManager(160, 120);
            TerrainData data = Hills();
            try
            {
                using (TestScene scene = new TestScene())
                {
                    GameObject gameObject = Terrain.CreateTerrainObject(data);
                    Terrain terrain = (Terrain)gameObject.GetComponent(typeof(Terrain));
                    Camera camera = AddCamera(scene, "Camera", new Vector3(64, 40, -30));
                    try
                    {
                        test(scene, terrain, camera);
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
                RenderingHooks.UseRenderManager(0, 0);
            }
        }

        // One player frame: the counters advance, then the cameras cull (and so draw the terrains) and render.
        private static void Frame()
        {
            NativeHooks.StepFrames(1);
            RenderingHooks.RenderCameras();
        }

        [Test]
        public static void ANewTerrainHasTheDefaultSettings()
        {
            using (TestScene scene = new TestScene())
            {
                Terrain terrain = scene.Add<Terrain>("Terrain");
                object[] expected = { 5000f, 50f, 5f, 50, 80f, 1f, 5f, 1000f, 0, true, -1, 1024, 7 };
                object[] actual = { terrain.treeDrawDistance, terrain.billboardStartDistance,
                                    terrain.treeCrossFadeWidth, terrain.fullMeshTreeLimit,
                                    terrain.detailDrawDistance, terrain.detailDensity, terrain.heightPixelError,
                                    terrain.basemapStartDistance, terrain.heightLodLimit, terrain.castShadows,
                                    terrain.lightmapIndex, terrain.lightmapSize, terrain.drawFlags };
                for (int i = 0; i < expected.Length; ++i)
                    Assert.AreEqual(expected[i], actual[i], "setting " + i);
                Assert.IsTrue(terrain.drawTreesAndDetails, "trees and details");
                Assert.IsTrue(terrain.terrainData == null, "no terrain data");
                terrain.detailDensity = 1.5f;
                Assert.AreEqual(1f, terrain.detailDensity, "density clamped");
                terrain.lightmapSize = -3;
                Assert.AreEqual(1, terrain.lightmapSize, "lightmap size at least 1");
                terrain.splatDistance = 20;
                Assert.AreEqual(20f, terrain.basemapStartDistance, "one distance under two names");
            }
        }

        [Test]
        public static void CreateTerrainObjectMakesAnObjectWhoseTerrainAndColliderShareTheData()
        {
            TerrainData data = Hills();
            GameObject gameObject = Terrain.CreateTerrainObject(data);
            try
            {
                Terrain terrain = (Terrain)gameObject.GetComponent(typeof(Terrain));
                TerrainCollider collider = (TerrainCollider)gameObject.GetComponent(typeof(TerrainCollider));
                Assert.IsTrue(terrain.terrainData == data, "the terrain's data");
                Assert.IsTrue(collider.terrainData == data, "the collider's data");
                Assert.IsTrue(data.HasUser(gameObject), "the object is a user of the data");
                Assert.IsTrue(Terrain.lastEnabledTerrain == terrain, "enabled last");
                gameObject.transform.position = new Vector3(0, 5, 0);
                Vector3 at = new Vector3(32, 100, 48);
                Assert.AreEqual(data.GetInterpolatedHeight(0.25f, 0.375f), terrain.GetHeightAt(at),
                                "the height above the terrain's base, its y not added");
                terrain.enabled = false;
                Assert.IsTrue(Terrain.lastEnabledTerrain == null, "disabling the last enabled clears it");
                Assert.IsFalse(data.HasUser(gameObject), "and leaves the users");
            }
            finally
            {
                Object.DestroyImmediate(gameObject);
                Object.DestroyImmediate(data);
            }
        }

        [Test]
        public static void TwoCamerasGetTwoRendererSetsAndOneIdleForMoreThanAHundredFramesIsDropped()
        {
            WithTerrain((scene, terrain, camera) => {
                Camera second = AddCamera(scene, "Second", new Vector3(10, 30, -10));
                Frame();
                Assert.AreEqual(2, Sets(terrain).Count, "one set per camera");
                Assert.IsTrue(RendererOf(terrain, 0).drawnPatchCount > 0, "the first set drew");
                Assert.IsTrue(RendererOf(terrain, 1).drawnPatchCount > 0, "the second set drew");
                second.enabled = false;
                for (int i = 0; i < 100; ++i)
                    Frame();
                Assert.AreEqual(2, Sets(terrain).Count, "100 idle frames keep it");
                Frame();
                Assert.AreEqual(1, Sets(terrain).Count, "the 101st drops it");
            });
        }

        [Test]
        public static void MovingTheTerrainDisposesItsRenderersAndMakesThemAnew()
        {
            WithTerrain((scene, terrain, camera) => {
                Frame();
                TerrainRenderer before = RendererOf(terrain, 0);
                terrain.transform.position = new Vector3(0, -2, 0);
                Frame();
                TerrainRenderer after = RendererOf(terrain, 0);
                Assert.IsFalse(object.ReferenceEquals(before, after), "a new renderer");
                Assert.Throws<NullReferenceException>(() => before.RenderStep2(), "the old one was disposed");
                Assert.Throws<NullReferenceException>(() => after.RenderStep3(null, 0, true), "no camera");
            });
        }

        [Test]
        public static void DrawingOnlyTheHeightFieldDrawsItAllWithTheSplatPasses()
        {
            WithTerrain((scene, terrain, camera) => {
                terrain.basemapStartDistance = 0;
                Frame();
                TerrainRenderer renderer = RendererOf(terrain, 0);
                Assert.AreEqual(0, renderer.nearPatchCount, "nothing is nearer than 0 m");
                terrain.drawFlags = 1;
                Frame();
                Assert.IsTrue(renderer.drawnPatchCount > 1, "patches drawn");
                Assert.AreEqual(renderer.drawnPatchCount, renderer.nearPatchCount, "all with the splat passes");
            });
        }

        [Test]
        public static void ACameraWhoseMaskLacksTheLayerMakesNoRenderers()
        {
            WithTerrain((scene, terrain, camera) => {
                terrain.gameObject.layer = 9;
                camera.cullingMask = ~(1 << 9);
                Frame();
                Assert.AreEqual(0, Sets(terrain).Count, "no set");
            });
        }

        [Test]
        public static void ChangesReloadAtTheNextCullAndARefreshDropsEverySetAtOnce()
        {
            WithTerrain((scene, terrain, camera) => {
                Frame();
                Frame();
                TerrainRenderer renderer = RendererOf(terrain, 0);
                int made = renderer.meshesCreated;
                Frame();
                Assert.AreEqual(made, renderer.meshesCreated, "a still camera makes no mesh");
                terrain.SendMessage("OnTerrainChanged", 1);
                Assert.AreEqual(made, renderer.meshesCreated, "nothing before the cull");
                Frame();
                Assert.IsTrue(renderer.meshesCreated > made, "the heights reloaded: every patch made anew");
                terrain.SendMessage("OnTerrainChanged", 8);
                Assert.AreEqual(0, Sets(terrain).Count, "refresh all: the sets go at once");
                Frame();
                Assert.AreEqual(1, Sets(terrain).Count, "made again at the next cull");
            });
        }

        [Test]
        public static void TheAlphamapSidesAgreeAndSetAlphamapsChecksTheLayerCount()
        {
            TerrainData data = new TerrainData();
            try
            {
                Assert.AreEqual(0, data.alphamapTextures.Length, "no alpha textures: an empty array");
                data.alphamapResolution = 5000;
                Assert.AreEqual(2048, data.alphamapResolution, "clamped");
                data.alphamapResolution = 32;
                Assert.AreEqual(32, data.alphamapWidth, "width");
                Assert.AreEqual(32, data.alphamapHeight, "height");
                SplatPrototype grass = new SplatPrototype();
                grass.texture = new Texture2D(2, 2);
                grass.tileSize = new Vector2(4, 4);
                SplatPrototype rock = new SplatPrototype();
                rock.texture = grass.texture;
                data.splatPrototypes = new SplatPrototype[] { grass, rock };
                Assert.IsTrue(data.splatPrototypes[1].texture == grass.texture, "the texture copied back");
                Assert.AreEqual(2, data.alphamapLayers, "two layers");
                Assert.AreEqual(1, data.alphamapTextures.Length, "one alpha texture for up to four layers");
                Assert.AreEqual(new Vector2(4, 4), data.splatPrototypes[0].tileSize, "copied back");
                Assert.Throws<Exception>(() => data.SetAlphamaps(0, 0, new float[1, 1, 3]), "a layer too many");
                Assert.Throws<Exception>(() => data.SetAlphamaps(0, 0, new float[1, 1, 1]), "a layer too few");
                Assert.Throws<NullReferenceException>(() => data.SetAlphamaps(0, 0, null), "no map");
                float[,,] map = new float[1, 2, 2];
                map[0, 1, 1] = 1;
                data.SetAlphamaps(3, 4, map);
                float[,,] read = data.GetAlphamaps(3, 4, 3, 1);
                Assert.AreEqual(0f, read[0, 0, 0], "written: both layers 0");
                Assert.AreEqual(0f, read[0, 1, 0], "written: layer 0 cleared");
                Assert.AreEqual(1f, read[0, 1, 1], "written: layer 1 full");
                Assert.AreEqual(1f, read[0, 2, 0], "an untouched cell keeps layer 0 full");
            }
            finally
            {
                foreach (Texture2D texture in data.alphamapTextures)
                    Object.DestroyImmediate(texture);
                foreach (SplatPrototype splat in data.splatPrototypes)
                    if (splat.texture != null)
                        Object.DestroyImmediate(splat.texture);
                Object.DestroyImmediate(data);
            }
        }
    }
}
