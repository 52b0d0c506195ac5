using System;
using System.Collections.Generic;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Static batching from scripts: which objects are combined, how the combined mesh is laid out and how the
    // renderers are re-pointed.
    public static class StaticBatchingTests
    {
        private const string kBatchShader = @"Shader ""Test/BatchWhite"" { SubShader { Pass { Cull Off } } }";

        // `count` vertices (i, 0, 0), and triangles (i, i + 1, i + 2) over the first multiple of 3 of them.
        private static Mesh BatchMesh(int count, bool strip)
        {
            Mesh mesh = new Mesh();
            Vector3[] positions = new Vector3[count];
            Vector2[] uv = new Vector2[count];
            for (int i = 0; i < count; i++)
            {
                positions[i] = new Vector3(i, 0, 0);
                uv[i] = new Vector2(1, 1);
            }
            mesh.vertices = positions;
            mesh.uv = uv;
            if (strip)
                mesh.SetTriangleStrip(new int[] { 0, 1, 2, 3 }, 0);
            else
            {
                int[] triangles = new int[count - count % 3];
                for (int i = 0; i < triangles.Length; i++)
                    triangles[i] = i;
                mesh.triangles = triangles;
            }
            return mesh;
        }

        private static GameObject Batched(TestScene scene, string name, Mesh mesh, Material material, Vector3 at)
        {
            return DrawingTests.Drawn(scene, name, mesh, material, at).gameObject;
        }

        private static Mesh MeshOf(GameObject go)
        {
            return go.GetComponent<MeshFilter>().sharedMesh;
        }

        [Test]
        public static void TwoObjectsSharingAMaterialBecomeOneMeshOfTwoSubMeshes()
        {
            using (TestScene scene = new TestScene())
            {
                Material material = new Material(kBatchShader);
                Mesh source = BatchMesh(100, false);
                GameObject a = Batched(scene, "A", source, material, new Vector3(0, 10, 0));
                GameObject b = Batched(scene, "B", source, material, new Vector3(0, 20, 0));
                StaticBatchCombiner.CombineObjects(new[] { a, b }, null, false);

                Mesh combined = MeshOf(a);
                Assert.IsTrue(combined != source, "re-pointed");
                Assert.IsTrue(MeshOf(b) == combined, "both filters share it");
                Assert.AreEqual(200, combined.vertexCount, "vertices");
                Assert.AreEqual(2, combined.subMeshCount, "sub-meshes");
                Assert.AreEqual("Combined Mesh (root: scene)", combined.name, "the first batch has no number");
                Assert.AreEqual(100, combined.GetTriangles(1)[0], "the second is offset by 100");
                for (int k = 0; k < 2; k++)
                {
                    // Whichever object the sort put first owns sub-mesh 0.
                    GameObject owner = RenderingHooks.SubsetIndex(a.renderer, 0) == k ? a : b;
                    Assert.AreEqual(k, RenderingHooks.SubsetIndex(owner.renderer, 0), "slot 0 draws sub-mesh " + k);
                    Assert.AreEqual(owner.transform.position + new Vector3(1, 0, 0), combined.vertices[100 * k + 1],
                                    "world space");
                    Assert.IsTrue(owner.renderer.staticBatchRootTransform == null, "no root");
                    Assert.AreEqual(combined.GetInstanceID(), owner.renderer.staticBatchIndex, "batched");
                }
                Assert.IsTrue(RenderingHooks.SubsetIndex(a.renderer, 0) != RenderingHooks.SubsetIndex(b.renderer, 0),
                              "one sub-mesh each");
                Object.DestroyImmediate(combined);
                Object.DestroyImmediate(source);
            }
        }

        [Test]
        public static void BatchesCloseAt64000Vertices()
        {
            using (TestScene scene = new TestScene())
            {
                Material single = new Material(kBatchShader);
                Mesh one = BatchMesh(100, false);
                GameObject alone = Batched(scene, "Alone", one, single, Vector3.zero);
                StaticBatchCombiner.CombineObjects(new[] { alone }, null, true);
                Assert.IsTrue(MeshOf(alone) == one, "one object changes nothing");

                Mesh big = BatchMesh(40000, false);
                GameObject[] large = new GameObject[3];
                for (int i = 0; i < 3; i++)
                    large[i] = Batched(scene, "Large" + i, big, single, Vector3.zero);
                StaticBatchCombiner.CombineObjects(large, null, true);
                foreach (GameObject go in large)
                    Assert.IsTrue(MeshOf(go) == big, "3 x 40000 combine nothing");

                // Distinct materials fix the order: the 10000-vertex object sorts last.
                List<Material> materials = new List<Material>();
                for (int i = 0; i < 3; i++)
                    materials.Add(new Material(kBatchShader));
                materials.Sort((x, y) => x.GetInstanceID().CompareTo(y.GetInstanceID()));
                Mesh thirty = BatchMesh(30000, false);
                Mesh ten = BatchMesh(10000, false);
                GameObject last = Batched(scene, "Ten", ten, materials[2], Vector3.zero);
                GameObject first = Batched(scene, "ThirtyA", thirty, materials[0], Vector3.zero);
                GameObject second = Batched(scene, "ThirtyB", thirty, materials[1], Vector3.zero);
                GameObject[] given = { last, second, first };
                StaticBatchCombiner.CombineObjects(given, null, true);
                Assert.IsTrue(given[0] == first && given[1] == second && given[2] == last, "left sorted by material");
                Assert.AreEqual(60000, MeshOf(first).vertexCount, "batch 0");
                Assert.IsTrue(MeshOf(second) == MeshOf(first), "shared");
                Assert.AreEqual("Combined Mesh (root: scene)", MeshOf(first).name, "batch 0 has no number");
                Assert.IsTrue(MeshOf(last) == ten, "the third stands alone");
                Object.DestroyImmediate(MeshOf(first));
            }
        }

        [Test]
        public static void ObjectsOfOneMaterialAreOrderedByLightmap()
        {
            using (TestScene scene = new TestScene())
            {
                Material material = new Material(kBatchShader);
                Mesh source = BatchMesh(3, false);
                GameObject late = Batched(scene, "Late", source, material, Vector3.zero);
                GameObject early = Batched(scene, "Early", source, material, Vector3.zero);
                GameObject bare = scene.Make("Bare");
                late.renderer.lightmapIndex = 3;
                early.renderer.lightmapIndex = 1;
                GameObject[] given = { late, early, bare };
                StaticBatchCombiner.CombineObjects(given, null, true);
                int e = Array.IndexOf(given, early), l = Array.IndexOf(given, late), b = Array.IndexOf(given, bare);
                Assert.AreEqual(e + 1, l, "one material, then the lightmap index");
                Assert.AreEqual(material.GetInstanceID() > 0 ? 0 : 2, b, "no renderer: material key 0");
                Assert.AreEqual(0, RenderingHooks.SubsetIndex(early.renderer, 0), "the earlier lightmap first");
                Assert.AreEqual(1, RenderingHooks.SubsetIndex(late.renderer, 0), "then the later");
                Object.DestroyImmediate(MeshOf(early));
            }
        }

        [Test]
        public static void ARootHoldsTheVerticesInItsSpace()
        {
            using (TestScene scene = new TestScene())
            {
                Material material = new Material(kBatchShader);
                Mesh source = BatchMesh(6, false);
                GameObject root = scene.Make("Root");
                root.transform.position = new Vector3(100, 0, 0);
                GameObject a = Batched(scene, "A", source, material, new Vector3(101, 0, 0));
                GameObject b = Batched(scene, "B", source, material, new Vector3(102, 0, 0));
                GameObject outside = Batched(scene, "Outside", source, material, Vector3.zero);
                a.transform.parent = root.transform;
                b.transform.parent = root.transform;
                StaticBatchCombiner.CombineRoot(root, true);

                Mesh combined = MeshOf(a);
                Assert.AreEqual(12, combined.vertexCount, "the two children only");
                Assert.IsTrue(MeshOf(outside) == source, "outside the root");
                Assert.AreEqual("Combined Mesh (root: Root)", combined.name, "named after the root");
                Vector3[] vertices = combined.vertices;
                Assert.IsTrue(Array.IndexOf(vertices, new Vector3(1, 0, 0)) >= 0 &&
                              Array.IndexOf(vertices, new Vector3(2, 0, 0)) >= 0, "root space");
                Assert.IsTrue(a.renderer.staticBatchRootTransform == root.transform, "the root");
                Assert.IsTrue(b.renderer.staticBatchRootTransform == root.transform, "the root");
                Object.DestroyImmediate(combined);
            }
        }

        [Test]
        public static void MirroredObjectsTurnTheirWindingBack()
        {
            using (TestScene scene = new TestScene())
            {
                Material material = new Material(kBatchShader);
                Mesh list = BatchMesh(6, false);
                Mesh strip = BatchMesh(4, true);
                Vector3[] scales = { new Vector3(-1, 1, 1), new Vector3(-1, -1, 1) };
                string[] expected = { "5,4,3,2,1,0", "0,1,2,3,4,5" };
                for (int c = 0; c < 2; c++)
                {
                    GameObject plain = Batched(scene, "Plain", list, material, Vector3.zero);
                    GameObject mirrored = Batched(scene, "Mirrored", list, material, Vector3.zero);
                    mirrored.transform.localScale = scales[c];
                    StaticBatchCombiner.CombineObjects(new[] { plain, mirrored }, null, true);
                    Mesh combined = MeshOf(plain);
                    int k = RenderingHooks.SubsetIndex(mirrored.renderer, 0);
                    int[] triangles = combined.GetTriangles(k);
                    int offset = k == 0 ? 0 : 6;
                    string got = string.Join(",", Array.ConvertAll(triangles, t => (t - offset).ToString()));
                    Assert.AreEqual(expected[c], got, "scale " + scales[c]);
                    Object.DestroyImmediate(combined);
                }

                GameObject stripPlain = Batched(scene, "StripPlain", strip, material, Vector3.zero);
                GameObject stripMirrored = Batched(scene, "StripMirrored", strip, material, Vector3.zero);
                stripMirrored.transform.localScale = new Vector3(1, 1, -1);
                StaticBatchCombiner.CombineObjects(new[] { stripPlain, stripMirrored }, null, true);
                Mesh strips = MeshOf(stripPlain);
                int mirroredSubset = RenderingHooks.SubsetIndex(stripMirrored.renderer, 0);
                int plainSubset = RenderingHooks.SubsetIndex(stripPlain.renderer, 0);
                int[] mirroredStrip = strips.GetTriangleStrip(mirroredSubset);
                Assert.AreEqual(5, mirroredStrip.Length, "the first index doubled");
                Assert.AreEqual(mirroredStrip[0], mirroredStrip[1], "doubled");
                Assert.AreEqual(4, strips.GetTriangleStrip(plainSubset).Length, "the plain strip as it was");
                Object.DestroyImmediate(strips);

                GameObject withStrip = Batched(scene, "WithStrip", strip, material, Vector3.zero);
                GameObject withList = Batched(scene, "WithList", list, material, Vector3.zero);
                StaticBatchCombiner.CombineObjects(new[] { withStrip, withList }, null, true);
                Mesh mixed = MeshOf(withStrip);
                Assert.AreEqual(0, mixed.GetTriangleStrip(0).Length, "lists only");
                Assert.AreEqual(0, mixed.GetTriangleStrip(1).Length, "lists only");
                Assert.AreEqual(6, mixed.GetTriangles(RenderingHooks.SubsetIndex(withStrip.renderer, 0)).Length,
                                "the strip as its two triangles");
                Object.DestroyImmediate(mixed);
            }
        }

        [Test]
        public static void LightmapScaleOffsetMovesTheSecondCoordinates()
        {
            using (TestScene scene = new TestScene())
            {
                Material material = new Material(kBatchShader);
                Mesh source = BatchMesh(3, false);
                GameObject a = Batched(scene, "A", source, material, Vector3.zero);
                GameObject b = Batched(scene, "B", source, material, Vector3.zero);
                a.renderer.lightmapTilingOffset = new Vector4(0.5f, 0.5f, 0.25f, 0);
                StaticBatchCombiner.CombineObjects(new[] { a, b }, null, true);
                Mesh combined = MeshOf(a);
                int ka = RenderingHooks.SubsetIndex(a.renderer, 0);
                Vector2[] uv1 = combined.uv1;
                Assert.AreEqual(6, uv1.Length, "a second set for every vertex");
                Assert.AreEqual(new Vector2(0.75f, 0.5f), uv1[3 * ka], "scaled and offset");
                Assert.AreEqual(new Vector2(1, 1), uv1[3 * (1 - ka)], "the neutral one copies");
                Object.DestroyImmediate(combined);
            }
        }

        [Test]
        public static void UnusualObjectsAreSkippedOrWarnedAbout()
        {
            using (TestScene scene = new TestScene())
            {
                Material material = new Material(kBatchShader);
                Mesh source = BatchMesh(3, false);
                GameObject a = Batched(scene, "A", source, material, Vector3.zero);
                GameObject b = Batched(scene, "B", source, material, Vector3.zero);
                a.renderer.sharedMaterials = new[] { material, material };
                b.renderer.sharedMaterials = new[] { material, material, material };
                GameObject emptySlot = Batched(scene, "EmptySlot", source, material, Vector3.zero);
                emptySlot.renderer.sharedMaterials = new Material[] { null };
                GameObject bare = scene.Make("Bare");
                StaticBatchCombiner.CombineObjects(new[] { null, a, bare, emptySlot, b, null }, null, true);
                Assert.AreEqual(2, scene.CountOfType(LogType.Warning), "one warning per object: " + scene.LogText());
                Mesh combined = MeshOf(a);
                Assert.AreEqual(9, combined.vertexCount, "a, b and the empty slot's object are combined");
                Assert.AreEqual(3, combined.subMeshCount, "only the slots that have a sub-mesh");
                Assert.IsTrue(MeshOf(emptySlot) == combined, "an empty slot sorts with key 0");
                Object.DestroyImmediate(combined);
            }
        }
    }
}
