using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.SkinnedMeshRenderer over the engine's skinned mesh renderer.
    public static class SkinnedMeshRendererTests
    {
        // A triangle whose every vertex follows the bone of the given index, with one bind pose (identity) per bone.
        private static Mesh SkinnedTriangle(int bone, int bindPoses)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0) };
            mesh.triangles = new[] { 0, 1, 2 };
            BoneWeight weight = new BoneWeight();
            weight.boneIndex0 = bone;
            weight.weight0 = 1;
            mesh.boneWeights = new[] { weight, weight, weight };
            Matrix4x4[] poses = new Matrix4x4[bindPoses];
            for (int i = 0; i < bindPoses; ++i)
                poses[i] = Matrix4x4.identity;
            mesh.bindposes = poses;
            return mesh;
        }

        [Test]
        public static void SettingsReadBackAsSet()
        {
            using (TestScene scene = new TestScene())
            {
                SkinnedMeshRenderer skinned = scene.Add<SkinnedMeshRenderer>("Skinned");
                Assert.AreEqual(SkinQuality.Auto, skinned.quality, "automatic by default");
                skinned.quality = SkinQuality.Bones2;
                Assert.AreEqual(SkinQuality.Bones2, skinned.quality, "two bones");
                skinned.quality = (SkinQuality)3;
                Assert.AreEqual((SkinQuality)3, skinned.quality, "stored as given, even without a loop of its own");
                Assert.IsFalse(skinned.updateWhenOffscreen, "off by default");
                skinned.updateWhenOffscreen = true;
                Assert.IsTrue(skinned.updateWhenOffscreen, "on");
                skinned.alwaysSkinsNormals = false;
                Assert.IsTrue(skinned.alwaysSkinsNormals, "normals are always skinned");

                Assert.IsTrue(skinned.sharedMesh == null, "no mesh yet");
                Mesh mesh = SkinnedTriangle(0, 1);
                skinned.sharedMesh = mesh;
                Assert.IsTrue(skinned.sharedMesh == mesh, "the mesh as set");
                Bounds box = new Bounds(new Vector3(1, 2, 3), new Vector3(4, 5, 6));
                skinned.localBounds = box;
                Assert.AreEqual(box, skinned.localBounds, "bounds as set");
                skinned.sharedMesh = null;
                Assert.IsTrue(skinned.sharedMesh == null, "cleared");
                Object.DestroyImmediate(mesh);
            }
        }

        [Test]
        public static void BonesKeepDestroyedTransformsWhichReadBackAsNull()
        {
            using (TestScene scene = new TestScene())
            {
                SkinnedMeshRenderer skinned = scene.Add<SkinnedMeshRenderer>("Skinned");
                Assert.AreEqual(0, skinned.bones.Length, "no bones yet");
                Transform first = scene.Make("First").transform;
                Transform second = scene.Make("Second").transform;
                skinned.bones = new[] { first, second, null };
                Object.DestroyImmediate(second.gameObject);
                Transform[] bones = skinned.bones;
                Assert.AreEqual(3, bones.Length, "every entry kept");
                Assert.IsTrue(bones[0] == first, "the live bone");
                Assert.IsTrue(bones[1] == null, "the destroyed bone reads as null");
                Assert.IsTrue(bones[2] == null, "the empty entry");
                skinned.bones = null;
                Assert.AreEqual(0, skinned.bones.Length, "null clears the bones");
            }
        }

        [Test]
        public static void BoundsFollowTheBonesAScriptSets()
        {
            using (TestScene scene = new TestScene())
            {
                SkinnedMeshRenderer skinned = scene.Add<SkinnedMeshRenderer>("Skinned");
                Transform bone = scene.Make("Bone").transform;
                bone.position = new Vector3(0, 2, 0);
                skinned.bones = new[] { bone };
                Mesh mesh = SkinnedTriangle(0, 1);
                skinned.sharedMesh = mesh;
                Bounds bounds = skinned.localBounds;
                Assert.AreEqual(new Bounds(new Vector3(0.5f, 2.5f, 0), new Vector3(1, 1, 0)), bounds,
                                "the triangle moved up by its bone");
                Object.DestroyImmediate(mesh);
            }
        }

        [Test]
        public static void ABoneIndexPastTheBonesIsLoggedAndSkinsNothing()
        {
            using (TestScene scene = new TestScene())
            {
                SkinnedMeshRenderer skinned = scene.Add<SkinnedMeshRenderer>("Skinned");
                skinned.bones = new[] { scene.Make("Bone").transform };
                Mesh mesh = SkinnedTriangle(3, 1);
                skinned.sharedMesh = mesh;
                Assert.AreEqual(new Bounds(Vector3.zero, Vector3.zero), skinned.localBounds, "a zero box");
                int logged = 0;
                foreach (LogEntry entry in scene.Log)
                    logged += entry.type == LogType.Error && entry.message.Contains("out of range") ? 1 : 0;
                Assert.AreEqual(1, logged, "one error for the bad index");
                Object.DestroyImmediate(mesh);
            }
        }

        [Test]
        public static void ADestroyedRendererRaisesTheNullReferenceException()
        {
            using (TestScene scene = new TestScene())
            {
                SkinnedMeshRenderer skinned = scene.Add<SkinnedMeshRenderer>("Skinned");
                Object.DestroyImmediate(skinned);
                Assert.Throws<NullReferenceException>(() => skinned.quality = SkinQuality.Bone1, "quality");
                Assert.Throws<NullReferenceException>(() => { Bounds b = skinned.localBounds; }, "localBounds");
                Assert.Throws<NullReferenceException>(() => skinned.bones = new Transform[0], "bones");
            }
        }
    }
}
