using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Mesh.CombineMeshes from scripts: the overloads, the CombineInstance array and the refusals.
    public static class MeshCombineTests
    {
        private static Mesh CombineTriangle()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2 };
            return mesh;
        }

        private static CombineInstance Instance(Mesh mesh, int subMesh, Vector3 offset)
        {
            CombineInstance instance = new CombineInstance();
            instance.mesh = mesh;
            instance.subMeshIndex = subMesh;
            instance.transform = Matrix4x4.TRS(offset, Quaternion.identity, Vector3.one);
            return instance;
        }

        private static string Describe(Mesh mesh)
        {
            string text = mesh.vertexCount + " vertices, " + mesh.subMeshCount + " sub-meshes:";
            foreach (Vector3 v in mesh.vertices)
                text += " " + v;
            for (int s = 0; s < mesh.subMeshCount; s++)
                text += " [" + string.Join(",", Array.ConvertAll(mesh.GetTriangles(s), i => i.ToString())) + "]";
            return text;
        }

        [Test]
        public static void EveryElementIsReadAtItsOwnPlace()
        {
            Mesh triangle = CombineTriangle();
            Mesh two = CombineTriangle();
            two.subMeshCount = 2;
            two.SetTriangles(new int[] { 2, 1, 0 }, 1);
            Mesh output = new Mesh();
            output.CombineMeshes(new CombineInstance[] {
                Instance(triangle, 0, new Vector3(10, 0, 0)),
                Instance(null, 5, new Vector3(99, 99, 99)),
                Instance(two, 1, new Vector3(0, 20, 0)),
            }, false, true);
            Assert.AreEqual(6, output.vertexCount, "the null element is skipped: " + Describe(output));
            Assert.AreEqual(2, output.subMeshCount, "one per instance with a mesh");
            Assert.AreEqual(new Vector3(11, 0, 0), output.vertices[1], "the first matrix");
            Assert.AreEqual(new Vector3(1, 20, 0), output.vertices[4], "the third element's matrix");
            Assert.AreEqual("5,4,3", string.Join(",", Array.ConvertAll(output.GetTriangles(1), i => i.ToString())),
                            "the third element's sub-mesh index");
            Object.DestroyImmediate(triangle);
            Object.DestroyImmediate(two);
            Object.DestroyImmediate(output);
        }

        [Test]
        public static void ShorterOverloadsMergeAndUseMatrices()
        {
            Mesh a = CombineTriangle();
            Mesh b = CombineTriangle();
            CombineInstance[] combine = { Instance(a, 0, new Vector3(5, 0, 0)), Instance(b, 0, new Vector3(0, 5, 0)) };
            Mesh one = new Mesh(), full = new Mesh(), two = new Mesh(), twoFull = new Mesh();
            one.CombineMeshes(combine);
            full.CombineMeshes(combine, true, true);
            two.CombineMeshes(combine, false);
            twoFull.CombineMeshes(combine, false, true);
            Assert.AreEqual(Describe(full), Describe(one), "(c) is (c, true, true)");
            Assert.AreEqual(Describe(twoFull), Describe(two), "(c, m) is (c, m, true)");
            Assert.AreEqual(1, one.subMeshCount, "merged");
            Assert.AreEqual(2, two.subMeshCount, "kept apart");
            Assert.AreEqual(new Vector3(6, 0, 0), one.vertices[1], "placed");
            Mesh unplaced = new Mesh();
            unplaced.CombineMeshes(combine, true, false);
            Assert.AreEqual(new Vector3(1, 0, 0), unplaced.vertices[1], "matrices ignored");
            foreach (Mesh m in new[] { a, b, one, full, two, twoFull, unplaced })
                Object.DestroyImmediate(m);
        }

        [Test]
        public static void ANullArrayCombinesNothingAndADestroyedTargetRaises()
        {
            using (TestScene scene = new TestScene())
            {
                Mesh output = CombineTriangle();
                output.CombineMeshes(null);
                Assert.AreEqual(0, output.vertexCount, "an empty combine: " + Describe(output));
                Assert.AreEqual(0, scene.Log.Count, "quietly: " + scene.LogText());

                Mesh source = CombineTriangle();
                Mesh gone = new Mesh();
                Object.DestroyImmediate(gone);
                Assert.Throws<NullReferenceException>(
                    () => gone.CombineMeshes(new CombineInstance[] { Instance(source, 0, Vector3.zero) }),
                    "destroyed destination");
                Object.DestroyImmediate(source);
                Object.DestroyImmediate(output);
            }
        }

        [Test]
        public static void RefusalsAreLoggedAndKeepTheTarget()
        {
            using (TestScene scene = new TestScene())
            {
                Mesh output = CombineTriangle();
                Mesh source = CombineTriangle();
                output.CombineMeshes(new CombineInstance[] { Instance(source, 0, Vector3.zero), Instance(output, 0, Vector3.zero) });
                Assert.AreEqual(1, scene.Count("Output mesh can't be the same as one of the input meshes!"), scene.LogText());
                output.CombineMeshes(new CombineInstance[] { Instance(source, 1, Vector3.zero) });
                Assert.AreEqual(1, scene.Count("Submesh index out of range: 1!"), "checked before the list pass: " + scene.LogText());
                Assert.AreEqual(3, output.vertexCount, "kept");
                Assert.AreEqual(new Vector3(1, 0, 0), output.vertices[1], "kept");
                Object.DestroyImmediate(source);
                Object.DestroyImmediate(output);
            }
        }
    }
}
