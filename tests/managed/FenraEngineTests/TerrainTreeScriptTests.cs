using System;
using System.Runtime.InteropServices;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // The trees of terrain data from scripts, through the real bindings.
    public static class TerrainTreeScriptTests
    {
        private static TreeInstance Tree(float x, float z, int index)
        {
            TreeInstance tree = new TreeInstance();
            tree.position = new Vector3(x, 0.9f, z);
            tree.widthScale = 1;
            tree.heightScale = 1;
            tree.color = Color.white;
            tree.lightmapColor = Color.white;
            tree.index = index;
            return tree;
        }

        [Test]
        public static void ATreeInstanceIs36BytesAndKeepsItsColoursInBytes()
        {
            Assert.AreEqual(36, Marshal.SizeOf(typeof(TreeInstance)), "the engine's record size");
            TreeInstance tree = new TreeInstance();
            tree.color = new Color(0.5f, 0.5f, 0.5f, 1);
            Assert.AreEqual(127f / 255f, tree.color.r, "0.5 truncates to 127");
            Assert.AreEqual(127f / 255f, tree.color.b, "blue");
            Assert.AreEqual(1f, tree.color.a, "alpha");
            tree.lightmapColor = new Color(2, -1, 0.25f, 0);
            Assert.AreEqual(new Color(1, 0, 63f / 255f, 0), tree.lightmapColor, "clamped, then truncated");
            tree.sortDistance = 12.5f;
            Assert.AreEqual(12.5f, tree.sortDistance, "sort distance");
        }

        [Test]
        public static void PrototypesCopyBothWaysAndANewOneDoesNotBend()
        {
            using (TestScene scene = new TestScene())
            {
                TerrainData data = new TerrainData();
                GameObject oak = scene.Make("Oak");
                TreePrototype kind = new TreePrototype();
                Assert.AreEqual(0f, kind.bendFactor, "a new prototype");
                Assert.IsTrue(kind.prefab == null, "without a prefab");
                kind.prefab = oak;
                data.treePrototypes = new TreePrototype[] { kind, new TreePrototype() };
                kind.bendFactor = 3;
                TreePrototype[] read = data.treePrototypes;
                Assert.AreEqual(2, read.Length, "count");
                Assert.IsTrue(read[0].prefab == oak, "the prefab");
                Assert.AreEqual(0f, read[0].bendFactor, "not linked to the object set");
                Assert.IsTrue(read[0] != kind, "a new object");
                Assert.Throws<NullReferenceException>(() => data.treePrototypes = null, "a null array");
                Assert.Throws<NullReferenceException>(() => data.treePrototypes = new TreePrototype[] { null },
                                                      "a null element");
                Assert.AreEqual(2, data.treePrototypes.Length, "unchanged by the refused sets");
                Object.DestroyImmediate(data);
            }
        }

        [Test]
        public static void TreesAreAddedOnTheGroundRemovedByPlaceAndHeldToTheKinds()
        {
            TerrainData data = new TerrainData();
            data.treePrototypes = new TreePrototype[] { new TreePrototype() };
            Assert.IsFalse(data.HasTreeInstances(), "a new terrain");

            TreeInstance tree = Tree(0.25f, 0.5f, 4);
            data.AddTree(ref tree);
            Assert.AreEqual(0.9f, tree.position.y, "the caller's record is not changed");
            Assert.AreEqual(4, tree.index, "nor its index");
            TreeInstance[] stored = data.treeInstances;
            Assert.AreEqual(1, stored.Length, "one tree");
            Assert.AreEqual(0f, stored[0].position.y, "the stored one stands on the flat ground");
            Assert.AreEqual(0, stored[0].index, "held to the one kind");
            Assert.IsTrue(data.HasTreeInstances(), "has trees");

            data.treeInstances = new TreeInstance[] { Tree(0.25f, 0.5f, 0), Tree(0.5f, 0.5f, 0), Tree(2, -1, 0) };
            Assert.AreEqual(new Vector3(1, 0.9f, 0), data.treeInstances[2].position, "clamped into the terrain");
            Assert.AreEqual(0, data.RemoveTrees(new Vector2(0.9f, 0.9f), 0.01f, -1), "nothing there");
            Assert.AreEqual(2, data.RemoveTrees(new Vector2(0.25f, 0.5f), 0.25f, -1), "two within the radius");
            Assert.AreEqual(1, data.treeInstances.Length, "one left");
            Assert.Throws<NullReferenceException>(() => data.treeInstances = null, "a null array");
            Object.DestroyImmediate(data);
            Assert.Throws<NullReferenceException>(() => data.RecalculateTreePositions(), "a destroyed asset");
        }
    }
}
