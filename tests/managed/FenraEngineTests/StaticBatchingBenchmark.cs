using System;
using System.Reflection;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // The static batcher's managed vertex merge of 64000 vertices (100 placed instances of a 640-vertex mesh with
    // normals and uv) against the engine's Mesh.CombineMeshes of the same instances, in this run. Run with
    // --tests=StaticBatchingBenchmark.
    public static class StaticBatchingBenchmark
    {
        private const int kInstances = 100;
        private const int kVertices = 640;
        private const int kRounds = 20;

        [Benchmark]
        public static void ManagedVertexMergeAgainstTheNativeCombiner()
        {
            Mesh source = new Mesh();
            Vector3[] positions = new Vector3[kVertices];
            Vector3[] normals = new Vector3[kVertices];
            Vector2[] uv = new Vector2[kVertices];
            int[] triangles = new int[kVertices - kVertices % 3];
            for (int i = 0; i < kVertices; i++)
            {
                positions[i] = new Vector3(i % 32, i / 32, 0);
                normals[i] = Vector3.forward;
                uv[i] = new Vector2((i % 32) / 32f, (i / 32) / 20f);
            }
            for (int i = 0; i < triangles.Length; i++)
                triangles[i] = i;
            source.vertices = positions;
            source.normals = normals;
            source.uv = uv;
            source.triangles = triangles;

            Assembly engine = typeof(Mesh).Assembly;
            Type recordType = engine.GetType("FenraEngine.MergeMeshInstance");
            MethodInfo combineVertices =
                engine.GetType("FenraEngine.MeshSubsetMerger").GetMethod("CombineVertices", BindingFlags.Static | BindingFlags.NonPublic);
            Array records = Array.CreateInstance(recordType, kInstances);
            CombineInstance[] instances = new CombineInstance[kInstances];
            for (int i = 0; i < kInstances; i++)
            {
                Matrix4x4 place = Matrix4x4.TRS(new Vector3(i, 0, 2), Quaternion.Euler(0, 45, 0), new Vector3(1, 2, 1));
                object record = Activator.CreateInstance(recordType);
                recordType.GetField("mesh").SetValue(record, source);
                recordType.GetField("transform").SetValue(record, place);
                recordType.GetField("lightmapScaleOffset").SetValue(record, new Vector4(1, 1, 0, 0));
                records.SetValue(record, i);
                instances[i].mesh = source;
                instances[i].transform = place;
            }

            Mesh native = new Mesh();
            Mesh merged = null;
            double engineSide = BenchmarkTimer.BestMicroseconds(kRounds, () => native.CombineMeshes(instances, true, true));
            double managedSide = BenchmarkTimer.BestMicroseconds(kRounds, () =>
            {
                if (merged != null)
                    Object.DestroyImmediate(merged);
                merged = (Mesh)combineVertices.Invoke(null, new object[] { records, "bench" });
            });
            Assert.AreEqual(kInstances * kVertices, merged.vertexCount, "the merge ran");
            Assert.AreEqual(kInstances * kVertices, native.vertexCount, "the combine ran");
            Console.WriteLine("native CombineMeshes of {0} vertices: {1:F2} us (baseline)", kInstances * kVertices, engineSide);
            Console.WriteLine("managed CombineVertices of {0} vertices: {1:F2} us", kInstances * kVertices, managedSide);
            Console.WriteLine("managed / native: {0:F3}", managedSide / engineSide);
            Object.DestroyImmediate(merged);
            Object.DestroyImmediate(native);
            Object.DestroyImmediate(source);
        }
    }
}
