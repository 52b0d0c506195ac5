using System;
using System.Collections;
using System.Collections.Generic;

namespace FenraEngine
{
    // Static batching: the meshes of many game objects merged into a few combined meshes, so that objects sharing
    // materials draw sub-mesh ranges of one mesh. Written entirely against the public scripting interface; the
    // engine hooks are the renderer's subset indices, its static batch root and the mesh's sub-mesh setter that
    // keeps the collision data.
    public sealed class StaticBatchCombiner
    {
        private const int kMaxBatchVertices = 64000;
        private const int kMinBatchMeshes = 2;

        // Combines every game object under the root (or every game object, without one).
        public static void CombineRoot(GameObject root, bool useStrips)
        {
            CombineRoot(root, false, useStrips);
        }

        public static void CombineRoot(GameObject root, bool staticOnly, bool useStrips)
        {
            Object[] all = Object.FindObjectsOfType(typeof(GameObject));
            List<GameObject> kept = new List<GameObject>();
            foreach (Object candidate in all)
            {
                GameObject go = candidate as GameObject;
                if (go == null)
                    continue;
                if (root != null && !go.transform.IsChildOf(root.transform))
                    continue;
                if (staticOnly && !go.isStatic)
                    continue;
                kept.Add(go);
            }
            CombineObjects(kept.ToArray(), root, useStrips);
        }

        // Sorts the array in place by material, then lightmap, and builds batches of at most 64000 vertices.
        // Objects without a mesh filter, mesh or enabled renderer, already batched, or null are left alone.
        public static void CombineObjects(GameObject[] gos, GameObject staticBatchRoot, bool useStrips)
        {
            if (gos == null)
                return;
            Matrix4x4 rootMatrix = Matrix4x4.identity;
            Transform rootTransform = null;
            if (staticBatchRoot != null)
            {
                rootTransform = staticBatchRoot.transform;
                rootMatrix = rootTransform.worldToLocalMatrix;
            }

            int batchIndex = 0;
            int vertexCount = 0;
            List<MergeMeshInstance> meshes = new List<MergeMeshInstance>();
            List<MergeSubsetInstance> subsets = new List<MergeSubsetInstance>();
            Array.Sort(gos, new StaticBatchSorter());

            foreach (GameObject go in gos)
            {
                if (go == null)
                    continue;
                MeshFilter filter = go.GetComponent(typeof(MeshFilter)) as MeshFilter;
                if (filter == null)
                    continue;
                Mesh mesh = filter.sharedMesh;
                if (mesh == null)
                    continue;
                Renderer renderer = filter.renderer;
                if (renderer == null || !renderer.enabled || renderer.staticBatchIndex != 0)
                    continue;

                int meshVertices = mesh.vertexCount;
                if (vertexCount + meshVertices > kMaxBatchVertices)
                {
                    BuildBatch(meshes, subsets, rootTransform, batchIndex, useStrips);
                    batchIndex++;
                    meshes.Clear();
                    subsets.Clear();
                    vertexCount = 0;
                }

                MergeMeshInstance instance = new MergeMeshInstance();
                instance.mesh = mesh;
                instance.transform = rootMatrix * filter.transform.localToWorldMatrix;
                instance.lightmapScaleOffset = renderer.lightmapTilingOffset;
                meshes.Add(instance);

                Material[] materials = renderer.sharedMaterials;
                int subMeshCount = mesh.subMeshCount;
                if (materials.Length > subMeshCount)
                    Debug.LogWarning("Static batching: the renderer has " + materials.Length +
                                     " materials but its mesh only " + subMeshCount +
                                     " sub-meshes; the extra materials are not batched.");

                bool flip = HasOddNegativeScale(filter.transform);
                int subsetCount = Math.Min(materials.Length, subMeshCount);
                for (int s = 0; s < subsetCount; s++)
                {
                    MergeSubsetInstance subset = new MergeSubsetInstance();
                    subset.mesh = mesh;
                    subset.vertexOffset = vertexCount;
                    subset.gameObject = go;
                    subset.subMeshIndex = s;
                    subset.flipWinding = flip;
                    subsets.Add(subset);
                }
                vertexCount += meshVertices;
            }
            BuildBatch(meshes, subsets, rootTransform, batchIndex, useStrips);
        }

        internal static void BuildBatch(List<MergeMeshInstance> meshes, List<MergeSubsetInstance> subsets,
                                        Transform staticBatchRootTransform, int batchIndex, bool useStrips)
        {
            if (meshes.Count < kMinBatchMeshes)
                return;
            MergeMeshInstance[] meshArray = meshes.ToArray();
            MergeSubsetInstance[] subsetArray = subsets.ToArray();

            string name = "Combined Mesh (root: " +
                          (staticBatchRootTransform != null ? staticBatchRootTransform.name : "scene") + ")";
            if (batchIndex > 0)
                name = name + " " + (batchIndex + 1);

            Mesh combined = MeshSubsetMerger.CombineVertices(meshArray, name);
            MeshSubsetMerger.BuildSubMeshes(subsetArray, useStrips, ref combined);

            for (int k = 0; k < subsetArray.Length; k++)
            {
                MergeSubsetInstance subset = subsetArray[k];
                Renderer renderer = subset.gameObject.renderer;
                renderer.SetSubsetIndex(subset.subMeshIndex, k);
                renderer.staticBatchRootTransform = staticBatchRootTransform;
                MeshFilter filter = subset.gameObject.GetComponent(typeof(MeshFilter)) as MeshFilter;
                filter.sharedMesh = combined;
                renderer.enabled = false;
                renderer.enabled = true;
            }
        }

        // Whether the transform mirrors what it draws: an odd number of negative scale axes.
        public static bool HasOddNegativeScale(Transform transform)
        {
            Vector3 scale = transform.lossyScale;
            return (scale.x < 0) ^ (scale.y < 0) ^ (scale.z < 0);
        }
    }

    // One mesh taken into a batch, with its batch-space matrix and lightmap scale-offset.
    internal struct MergeMeshInstance
    {
        public Mesh mesh;
        public Matrix4x4 transform;
        public Vector4 lightmapScaleOffset;
    }

    // One (game object, sub-mesh) pair taken into a batch.
    internal struct MergeSubsetInstance
    {
        public Mesh mesh;
        public int vertexOffset;
        public GameObject gameObject;
        public int subMeshIndex;
        public bool flipWinding;
    }

    // Orders game objects by the instance ID of their first material, then by lightmap index. An object without a
    // renderer, or with an empty first slot, has material key 0.
    internal sealed class StaticBatchSorter : IComparer
    {
        public int Compare(object a, object b)
        {
            if (ReferenceEquals(a, b))
                return 0;
            Renderer ra = GetRenderer(a as GameObject);
            Renderer rb = GetRenderer(b as GameObject);
            int materialOrder = GetMaterialKey(ra).CompareTo(GetMaterialKey(rb));
            if (materialOrder != 0)
                return materialOrder;
            return GetLightmapKey(ra).CompareTo(GetLightmapKey(rb));
        }

        internal static Renderer GetRenderer(GameObject go)
        {
            if (go == null)
                return null;
            MeshFilter filter = go.GetComponent(typeof(MeshFilter)) as MeshFilter;
            if (filter == null)
                return null;
            return filter.renderer;
        }

        internal static int GetMaterialKey(Renderer renderer)
        {
            if (renderer == null)
                return 0;
            Material material = renderer.sharedMaterial;
            return material != null ? material.GetInstanceID() : 0;
        }

        internal static int GetLightmapKey(Renderer renderer)
        {
            return renderer != null ? renderer.lightmapIndex : -1;
        }
    }

    // Builds one combined mesh from the records of a batch.
    internal sealed class MeshSubsetMerger
    {
        private static readonly Vector4 kNeutralScaleOffset = new Vector4(1, 1, 0, 0);

        internal static Mesh CombineVertices(MergeMeshInstance[] meshes, string name)
        {
            int total = 0;
            bool hasNormals = false, hasTangents = false, hasUV = false, hasUV1 = false, hasColors = false;
            foreach (MergeMeshInstance instance in meshes)
            {
                Mesh mesh = instance.mesh;
                total += mesh.vertexCount;
                hasNormals |= mesh.normals.Length > 0;
                hasTangents |= mesh.tangents.Length > 0;
                hasUV |= mesh.uv.Length > 0;
                hasUV1 |= mesh.uv1.Length > 0 || instance.lightmapScaleOffset != kNeutralScaleOffset;
                hasColors |= mesh.colors.Length > 0;
            }

            Vector3[] positions = new Vector3[total];
            Vector3[] normals = new Vector3[hasNormals ? total : 0];
            Vector4[] tangents = new Vector4[hasTangents ? total : 0];
            Vector2[] uv = new Vector2[hasUV ? total : 0];
            Vector2[] uv1 = new Vector2[hasUV1 ? total : 0];
            Color[] colors = new Color[hasColors ? total : 0];

            int at = 0;
            foreach (MergeMeshInstance instance in meshes)
                TransformPositions(instance.mesh.vertexCount, instance.mesh.vertices, positions, ref at,
                                   instance.transform);
            if (hasNormals)
            {
                at = 0;
                foreach (MergeMeshInstance instance in meshes)
                    TransformNormals(instance.mesh.vertexCount, instance.mesh.normals, normals, ref at,
                                     instance.transform.inverse.transpose);
            }
            if (hasTangents)
            {
                at = 0;
                foreach (MergeMeshInstance instance in meshes)
                    TransformTangents(instance.mesh.vertexCount, instance.mesh.tangents, tangents, ref at,
                                      instance.transform.inverse.transpose);
            }
            if (hasUV)
            {
                at = 0;
                foreach (MergeMeshInstance instance in meshes)
                    CopyUVs(instance.mesh.vertexCount, instance.mesh.uv, uv, ref at);
            }
            if (hasUV1)
            {
                at = 0;
                foreach (MergeMeshInstance instance in meshes)
                {
                    Mesh mesh = instance.mesh;
                    Vector2[] source = mesh.uv1;
                    if (source.Length == 0)
                        source = mesh.uv;
                    if (source.Length == 0)
                    {
                        Debug.Log("Static batching: a mesh without texture coordinates gets zero lightmap coordinates.");
                        at += mesh.vertexCount;
                    }
                    else if (instance.lightmapScaleOffset == kNeutralScaleOffset)
                        CopyUVs(mesh.vertexCount, source, uv1, ref at);
                    else
                        ApplyLightmapScaleOffset(mesh.vertexCount, source, uv1, instance.lightmapScaleOffset, ref at);
                }
            }
            if (hasColors)
            {
                at = 0;
                foreach (MergeMeshInstance instance in meshes)
                    CopyColors(instance.mesh.vertexCount, instance.mesh.colors, colors, ref at);
            }

            Mesh combined = new Mesh();
            combined.name = name;
            combined.vertices = positions;
            combined.normals = normals;
            combined.colors = colors;
            combined.uv = uv;
            combined.uv1 = uv1;
            combined.tangents = tangents;
            return combined;
        }

        internal static void BuildSubMeshes(MergeSubsetInstance[] subsets, bool useStrips, ref Mesh mesh)
        {
            bool strips = useStrips;
            if (strips)
                foreach (MergeSubsetInstance subset in subsets)
                    if (subset.mesh.GetTriangleStrip(subset.subMeshIndex).Length == 0)
                        strips = false;

            mesh.subMeshCount = subsets.Length;
            for (int k = 0; k < subsets.Length; k++)
            {
                MergeSubsetInstance subset = subsets[k];
                int[] source = strips ? subset.mesh.GetTriangleStrip(subset.subMeshIndex)
                                      : subset.mesh.GetTriangles(subset.subMeshIndex);
                int n = source.Length;
                int o = subset.vertexOffset;
                int[] indices;
                if (!subset.flipWinding)
                {
                    indices = new int[n];
                    for (int i = 0; i < n; i++)
                        indices[i] = source[i] + o;
                }
                else if (strips)
                {
                    // The first index doubled turns every window of the strip around.
                    indices = new int[n + 1];
                    indices[0] = source[0] + o;
                    for (int i = 0; i < n; i++)
                        indices[i + 1] = source[i] + o;
                }
                else
                {
                    indices = new int[n];
                    for (int i = 0; i < n; i++)
                        indices[i] = source[n - 1 - i] + o;
                }
                mesh.SetTrianglesDontRebuildCollisionTriangles(indices, strips, k);
            }
        }

        internal static void TransformPositions(int vertexCount, Vector3[] source, Vector3[] destination, ref int at,
                                                Matrix4x4 m)
        {
            for (int i = 0; i < source.Length; i++)
                destination[at + i] = m.MultiplyPoint(source[i]);
            at += vertexCount;
        }

        internal static void TransformNormals(int vertexCount, Vector3[] source, Vector3[] destination, ref int at,
                                              Matrix4x4 m)
        {
            for (int i = 0; i < source.Length; i++)
                destination[at + i] = m.MultiplyVector(source[i]).normalized;
            for (int i = source.Length; i < vertexCount; i++)
                destination[at + i] = new Vector3(0, 1, 0);
            at += vertexCount;
        }

        internal static void TransformTangents(int vertexCount, Vector4[] source, Vector4[] destination, ref int at,
                                               Matrix4x4 m)
        {
            for (int i = 0; i < source.Length; i++)
            {
                Vector4 t = source[i];
                Vector3 n = m.MultiplyVector(new Vector3(t.x, t.y, t.z)).normalized;
                destination[at + i] = new Vector4(n.x, n.y, n.z, t.w);
            }
            for (int i = source.Length; i < vertexCount; i++)
                destination[at + i] = new Vector4(0, 0, 1, 0);
            at += vertexCount;
        }

        internal static void CopyUVs(int vertexCount, Vector2[] source, Vector2[] destination, ref int at)
        {
            for (int i = 0; i < source.Length; i++)
                destination[at + i] = source[i];
            at += vertexCount;
        }

        internal static void ApplyLightmapScaleOffset(int vertexCount, Vector2[] source, Vector2[] destination,
                                                      Vector4 scaleOffset, ref int at)
        {
            for (int i = 0; i < source.Length; i++)
                destination[at + i] = new Vector2(source[i].x * scaleOffset.x + scaleOffset.z,
                                                  source[i].y * scaleOffset.y + scaleOffset.w);
            at += vertexCount;
        }

        internal static void CopyColors(int vertexCount, Color[] source, Color[] destination, ref int at)
        {
            for (int i = 0; i < source.Length; i++)
                destination[at + i] = source[i];
            for (int i = source.Length; i < vertexCount; i++)
                destination[at + i] = new Color(1, 1, 1, 1);
            at += vertexCount;
        }
    }
}
