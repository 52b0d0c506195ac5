using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Meshes built and edited from scripts, and the mesh of a mesh filter.
    public static class MeshTests
    {
        private static Mesh Triangle()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2 };
            return mesh;
        }

        [Test]
        public static void ANewMeshIsEmpty()
        {
            Mesh mesh = new Mesh();
            Assert.AreEqual(0, mesh.vertexCount, "no vertices");
            Assert.AreEqual(0, mesh.vertices.Length, "an empty position array, not null");
            Assert.AreEqual(0, mesh.normals.Length, "no normals");
            Assert.AreEqual(0, mesh.uv.Length, "no coordinates");
            Assert.AreEqual(0, mesh.colors.Length, "no colours");
            Assert.AreEqual(0, mesh.triangles.Length, "no triangles");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void PositionsBeyondTheLimitAreRefusedKeepingTheOldOnes()
        {
            const string tooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
            using (TestScene scene = new TestScene())
            {
                Mesh mesh = Triangle();
                mesh.vertices = new Vector3[65536];
                Assert.AreEqual(1, scene.Count(tooLarge), "refused: " + scene.LogText());
                Assert.AreEqual(3, mesh.vertexCount, "the old positions stay");
                Assert.AreEqual(new Vector3(1, 0, 0), mesh.vertices[1], "unchanged");

                mesh.Clear();
                mesh.vertices = new Vector3[65535];
                Assert.AreEqual(65535, mesh.vertexCount, "the limit itself is taken");
                Assert.AreEqual(1, scene.Count(tooLarge), "without a message");
                Object.DestroyImmediate(mesh);
            }
        }

        [Test]
        public static void NullChannelsRaiseForPositionsAndTangentsAndEmptyTheOthers()
        {
            Mesh mesh = Triangle();
            mesh.normals = new Vector3[] { Vector3.up, Vector3.up, Vector3.up };
            mesh.uv = new Vector2[3];
            Assert.Throws<NullReferenceException>(() => mesh.vertices = null, "positions");
            Assert.Throws<NullReferenceException>(() => mesh.tangents = null, "tangents");
            Assert.AreEqual(3, mesh.vertexCount, "the positions stay");
            mesh.normals = null;
            mesh.uv = null;
            Assert.AreEqual(0, mesh.normals.Length, "null removes the normals");
            Assert.AreEqual(0, mesh.uv.Length, "and the coordinates");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void AChannelOfAnotherLengthIsRefused()
        {
            using (TestScene scene = new TestScene())
            {
                Mesh mesh = Triangle();
                Vector2[] uv = { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1) };
                mesh.uv = uv;
                mesh.uv = new Vector2[2];
                Assert.AreEqual(1, scene.Count("Mesh.uv is out of bounds. The supplied array needs to be the same " +
                                               "size as the Mesh.vertices array."), scene.LogText());
                Assert.AreEqual(uv[2], mesh.uv[2], "the old coordinates stay");
                Object.DestroyImmediate(mesh);
            }
        }

        [Test]
        public static void ColoursKeepEightBitsPerChannel()
        {
            Mesh mesh = Triangle();
            mesh.colors = new Color[] { new Color(0.5f, 0f, 1f, 0.25f), Color.white, Color.black };
            Color read = mesh.colors[0];
            Assert.AreEqual(128f / 255f, read.r, "0.5 becomes 128");
            Assert.AreEqual(0f, read.g, "0 stays");
            Assert.AreEqual(1f, read.b, "1 stays");
            Assert.AreEqual(64f / 255f, read.a, "0.25 becomes 64");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void SettingTrianglesLeavesOneSubMesh()
        {
            Mesh mesh = Triangle();
            mesh.subMeshCount = 3;
            mesh.SetTriangles(new int[] { 2, 1, 0 }, 2);
            Assert.AreEqual(3, mesh.subMeshCount, "three sub-meshes");
            Assert.AreEqual("0,1,2,2,1,0", string.Join(",", Array.ConvertAll(mesh.triangles, i => i.ToString())),
                            "every sub-mesh's triangles in order");
            mesh.triangles = new int[] { 0, 2, 1 };
            Assert.AreEqual(1, mesh.subMeshCount, "one sub-mesh");
            Assert.AreEqual(3, mesh.GetTriangles(0).Length, "holding the list");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void StripsAndListsReadBackByTheirOwnGetters()
        {
            using (TestScene scene = new TestScene())
            {
                Mesh mesh = Triangle();
                mesh.vertices = new Vector3[] { Vector3.zero, Vector3.right, Vector3.up, Vector3.one };
                mesh.subMeshCount = 2;
                mesh.SetTriangles(new int[] { 0, 1, 2 }, 0);
                mesh.SetTriangleStrip(new int[] { 0, 1, 2, 3 }, 1);
                Assert.AreEqual(0, mesh.GetTriangleStrip(0).Length, "a list has no strip");
                Assert.AreEqual(4, mesh.GetTriangleStrip(1).Length, "the strip as stored");
                Assert.AreEqual(6, mesh.GetTriangles(1).Length, "the strip as two triangles");
                Assert.AreEqual(0, mesh.GetTriangles(5).Length, "a sub-mesh out of range gives none");
                Assert.AreEqual(0, mesh.GetTriangles(-1).Length, "and so does a negative one");
                Assert.AreEqual(2, scene.Count("Failed getting triangles. Submesh index is out of bounds."),
                                scene.LogText());
                Object.DestroyImmediate(mesh);
            }
        }

        [Test]
        public static void TheSecondCoordinatesHaveTwoNames()
        {
            Mesh mesh = Triangle();
            Vector2[] first = { new Vector2(1, 2), new Vector2(3, 4), new Vector2(5, 6) };
            mesh.uv1 = first;
            Assert.AreEqual(first[2], mesh.uv2[2], "uv1 sets uv2");
            mesh.uv2 = new Vector2[] { Vector2.one, Vector2.one, Vector2.zero };
            Assert.AreEqual(Vector2.zero, mesh.uv1[2], "uv2 reads as uv1");
            Assert.AreEqual(0, mesh.uv.Length, "the first set is untouched");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void ClearLeavesOneEmptySubMesh()
        {
            Mesh mesh = Triangle();
            mesh.subMeshCount = 2;
            mesh.Clear();
            Assert.AreEqual(0, mesh.vertexCount, "no vertices");
            Assert.AreEqual(1, mesh.subMeshCount, "one sub-mesh");
            Assert.AreEqual(0, mesh.triangles.Length, "without triangles");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void BoundsAreStoredUntilRecalculated()
        {
            Mesh mesh = Triangle();
            Bounds box = new Bounds(new Vector3(5, 5, 5), new Vector3(2, 2, 2));
            mesh.bounds = box;
            Assert.AreEqual(box, mesh.bounds, "stored as given");
            mesh.RecalculateBounds();
            Assert.AreEqual(new Bounds(new Vector3(0.5f, 0.5f, 0), new Vector3(1, 1, 0)), mesh.bounds,
                            "the positions' box");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void NormalsTangentsAndBindPosesRoundTripAndRecalculate()
        {
            Mesh mesh = Triangle();
            mesh.RecalculateNormals();
            Vector3[] normals = mesh.normals;
            Assert.AreEqual(3, normals.Length, "one normal per vertex");
            foreach (Vector3 normal in normals)
                Assert.IsTrue(Mathf.Abs(Mathf.Abs(normal.z) - 1) < 1e-5f && normal.x == 0 && normal.y == 0,
                              "the triangle in the xy plane faces along z: " + normal);

            Vector4[] tangents = { new Vector4(1, 0, 0, -1), new Vector4(0, 1, 0, 1), new Vector4(0, 0, 1, 1) };
            mesh.tangents = tangents;
            Assert.AreEqual(tangents[0], mesh.tangents[0], "tangents with their sign");
            Assert.AreEqual(tangents[2], mesh.tangents[2], "the last");

            Matrix4x4 pose = Matrix4x4.identity;
            pose[0, 3] = 5;
            mesh.bindposes = new[] { pose, Matrix4x4.identity, pose, pose, pose };
            Assert.AreEqual(5, mesh.bindposes.Length, "bind poses keep their own count, not the vertex count");
            Assert.IsTrue(mesh.bindposes[0] == pose, "as given");
            mesh.bindposes = null;
            Assert.AreEqual(0, mesh.bindposes.Length, "null gives none");

            mesh.bounds = new Bounds(Vector3.zero, Vector3.zero);
            mesh.Optimize();
            Assert.AreEqual(new Bounds(new Vector3(0.5f, 0.5f, 0), new Vector3(1, 1, 0)), mesh.bounds,
                            "Optimize recomputes the bounds");
            Assert.AreEqual(3, mesh.triangles.Length, "and keeps the one triangle");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void ANegativeSubMeshCountIsRefused()
        {
            Mesh mesh = Triangle();
            Assert.Throws<IndexOutOfRangeException>(() => mesh.subMeshCount = -1, "refused");
            Assert.AreEqual(1, mesh.subMeshCount, "unchanged");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void BoneWeightsCrossAsTheyAre()
        {
            Mesh mesh = Triangle();
            BoneWeight weight = new BoneWeight();
            weight.weight0 = 0.75f;
            weight.weight1 = 0.25f;
            weight.boneIndex0 = 3;
            weight.boneIndex1 = 7;
            mesh.boneWeights = new BoneWeight[] { weight, weight, new BoneWeight() };
            BoneWeight read = mesh.boneWeights[1];
            Assert.IsTrue(read.Equals(weight), "byte for byte");
            Assert.AreEqual(7, read.boneIndex1, "the second bone");
            mesh.boneWeights = null;
            Assert.AreEqual(0, mesh.boneWeights.Length, "null removes them");

            BoneWeight near = weight;
            near.weight0 += 1e-7f;
            Assert.IsTrue(near == weight, "== allows a tiny weight difference");
            Assert.IsFalse(near.Equals(weight), "Equals does not");
            near.boneIndex3 = 1;
            Assert.IsFalse(near == weight, "bone indices must match");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void ADestroyedMeshRaisesNullReference()
        {
            Mesh mesh = Triangle();
            Object.DestroyImmediate(mesh);
            Assert.Throws<NullReferenceException>(() => mesh.Clear(), "Clear");
            Assert.Throws<NullReferenceException>(() => { int count = mesh.vertexCount; }, "vertexCount");
            Assert.Throws<NullReferenceException>(() => mesh.normals = null, "a channel setter");
        }

        [Test]
        public static void AFiltersOwnMeshIsOneCopyOfTheShared()
        {
            using (TestScene scene = new TestScene())
            {
                Mesh shared = Triangle();
                shared.name = "Board";
                MeshFilter filter = scene.Add<MeshFilter>("Tile");
                filter.sharedMesh = shared;
                Assert.AreEqual(shared, filter.sharedMesh, "assigned");

                Mesh own = filter.mesh;
                Assert.IsTrue(own != shared, "a copy");
                Assert.AreEqual("Board Instance", own.name, "named after the shared mesh");
                Assert.AreEqual(3, own.vertexCount, "with its vertices");
                Assert.IsTrue(ReferenceEquals(own, filter.mesh), "read twice: the same copy");
                Assert.AreEqual(own, filter.sharedMesh, "the filter now refers to the copy");
                own.vertices = new Vector3[] { Vector3.one, Vector3.one, Vector3.one };
                Assert.AreEqual(new Vector3(1, 0, 0), shared.vertices[1], "the shared mesh is untouched");

                filter.mesh = null;
                Assert.AreEqual(null, filter.sharedMesh, "setting null leaves none");
                Object.DestroyImmediate(own);
                Object.DestroyImmediate(shared);
            }
        }
    }
}
