using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Terrain data and terrain colliders from scripts, through the real bindings.
    public static class TerrainScriptTests
    {
        private const string kOutOfBounds = "Trying to access out-of-bounds terrain height information.";

        private static void AllZero(TerrainData data, string what)
        {
            float[,] heights = data.GetHeights(0, 0, data.heightmapWidth, data.heightmapHeight);
            foreach (float h in heights)
                if (h != 0)
                    throw new AssertionException(what + ": a height of " + h);
        }

        [Test]
        public static void ANewTerrainIsAFlatGridOf33AndResolutionsAreAdjusted()
        {
            TerrainData data = new TerrainData();
            Assert.AreEqual(33, data.heightmapWidth, "width");
            Assert.AreEqual(33, data.heightmapHeight, "height");
            AllZero(data, "new");
            int[] requested = { 513, 100, 0 };
            int[] adjusted = { 513, 129, 33 };
            for (int i = 0; i < requested.Length; ++i)
            {
                data.SetHeights(0, 0, new float[,] { { 0.5f } });
                data.heightmapResolution = requested[i];
                Assert.AreEqual(adjusted[i], data.heightmapResolution, "resolution " + requested[i]);
                Assert.AreEqual(adjusted[i], TerrainData.GetAdjustedSize(requested[i]), "adjusted " + requested[i]);
                AllZero(data, "after " + requested[i]);
            }
            Object.DestroyImmediate(data);
        }

        [Test]
        public static void HeightBlocksOutsideTheGridRaiseAndWriteNothing()
        {
            TerrainData data = new TerrainData();
            float[,] whole = data.GetHeights(0, 0, 33, 33);
            Assert.AreEqual(33, whole.GetLength(0), "rows");
            FenraException wide = Assert.Throws<FenraException>(() => data.GetHeights(0, 0, 34, 33), "a column more");
            Assert.AreEqual(kOutOfBounds, wide.Message, "message");
            Assert.Throws<FenraException>(() => data.GetHeights(-1, 0, 2, 2), "negative x");
            Assert.Throws<FenraException>(() => data.GetHeights(0, 0, 2, -1), "negative height");

            data.SetHeights(31, 32, new float[,] { { 0.5f, 1.2f } });
            float[,] corner = data.GetHeights(31, 32, 2, 1);
            Assert.AreEqual(16383f / 32766f, corner[0, 0], "0.5");
            Assert.AreEqual(1f, corner[0, 1], "above 1 reads 1");

            FenraException tooFar =
                Assert.Throws<FenraException>(() => data.SetHeights(32, 32, new float[,] { { 1, 1 } }), "past the edge");
            Assert.IsTrue(tooFar.Message.Contains("34x33") && tooFar.Message.Contains("33x33"), tooFar.Message);
            Assert.Throws<FenraException>(() => data.SetHeights(0, -1, new float[,] { { 1 } }), "negative y");
            Assert.Throws<FenraException>(() => data.SetHeightsDelayLOD(33, 0, new float[,] { { 1 } }), "delayed too");
            Assert.AreEqual(0f, data.GetHeights(32, 0, 1, 1)[0, 0], "nothing written");

            data.SetHeightsDelayLOD(0, 0, new float[,] { { 1 } });
            int[] patches = data.ComputeDelayedLod();
            Assert.AreEqual(2, patches.Length, "the corner's patch at each level");
            Assert.AreEqual(0, data.ComputeDelayedLod().Length, "done once");
            Object.DestroyImmediate(data);
        }

        [Test]
        public static void SizeAndHeightsReadBackInWorldUnits()
        {
            TerrainData data = new TerrainData();
            data.size = new Vector3(64, 10, 32);
            PhysicsScene.Near(new Vector3(64, 10, 32), data.size, 1e-5f, "size");
            PhysicsScene.Near(new Vector3(2, 10, 1), data.heightmapScale, 1e-5f, "scale");
            data.SetHeights(0, 0, new float[,] { { 0.5f } });
            PhysicsScene.Near(16383f / 32766f * 10, data.GetHeight(-3, -3), 1e-4f, "clamped read");
            PhysicsScene.Near(0, data.GetSteepness(0.7f, 0.7f), 1e-4f, "flat");
            PhysicsScene.Near(new Vector3(0, 1, 0), data.GetInterpolatedNormal(0.7f, 0.7f), 1e-5f, "up");
            Object.DestroyImmediate(data);
        }

        [Test]
        public static void AColliderTakesTheDataAndABallLandsOnIt()
        {
            using (TestScene scene = new TestScene())
            {
                TerrainData data = new TerrainData();
                data.size = new Vector3(32, 4, 32);
                float[,] raised = new float[33, 33];
                for (int r = 0; r < 33; ++r)
                    for (int c = 0; c < 33; ++c)
                        raised[r, c] = 0.5f;
                data.SetHeights(0, 0, raised);
                GameObject ground = scene.Make("Ground");
                TerrainCollider collider = ground.AddComponent<TerrainCollider>();
                Assert.IsTrue(collider.terrainData == null, "none at first");
                collider.terrainData = data;
                Assert.IsTrue(collider.terrainData == data, "the same data back");

                RaycastHit hit;
                Assert.IsTrue(Physics.Raycast(new Vector3(10, 20, 10), Vector3.down, out hit, 50), "hit");
                PhysicsScene.Near(2, hit.point.y, 1e-3f, "at half the height");
                Assert.IsTrue(hit.collider == collider, "the terrain");

                collider.terrainData = null;
                Assert.IsFalse(Physics.Raycast(new Vector3(10, 20, 10), Vector3.down, 50), "cleared");
                Object.DestroyImmediate(data);
                Assert.Throws<NullReferenceException>(() => { int w = data.heightmapWidth; }, "destroyed data");
                Object.DestroyImmediate(collider);
                Assert.Throws<NullReferenceException>(() => { TerrainData d = collider.terrainData; },
                                                      "destroyed collider");
            }
        }

        [Test]
        public static void DetailResolutionsClampTheSamplesPerPatchFirstAndTheWavingGrassSettingsRoundTrip()
        {
            TerrainData data = new TerrainData();
            Assert.AreEqual(0, data.detailResolution, "a new terrain has no detail grid");
            data.SetDetailResolution(1024, 16);
            Assert.AreEqual(1024, data.detailWidth, "64 patches of 16");
            Assert.AreEqual(1024, data.detailHeight, "square");
            data.SetDetailResolution(1024, 4);
            Assert.AreEqual(1024, data.detailResolution, "128 patches of 8, not 256 of 8");
            Assert.AreEqual(0, data.GetSupportedLayers(0, 0, 1024, 1024).Length, "no layer painted");
            int[,] layer = data.GetDetailLayer(10, 20, 3, 2, 0);
            Assert.AreEqual(2, layer.GetLength(0), "rows");
            Assert.AreEqual(3, layer.GetLength(1), "columns");

            data.wavingGrassStrength = 0.25f;
            data.wavingGrassAmount = 0.75f;
            data.wavingGrassSpeed = 2.0f;
            data.wavingGrassTint = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            Assert.AreEqual(0.25f, data.wavingGrassStrength, "strength");
            Assert.AreEqual(0.75f, data.wavingGrassAmount, "amount");
            Assert.AreEqual(2.0f, data.wavingGrassSpeed, "speed");
            Assert.AreEqual(new Color(0.1f, 0.2f, 0.3f, 0.4f), data.wavingGrassTint, "tint");
            bool raised = false;
            try
            {
                data.SetDetailLayer(0, 0, 0, null);
            }
            catch (NullReferenceException)
            {
                raised = true;
            }
            Assert.IsTrue(raised, "a null layer raises");
            Object.DestroyImmediate(data);
        }
    }
}
