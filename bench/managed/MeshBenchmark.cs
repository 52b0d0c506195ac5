using FenraEngine;

namespace FenraBenchmarks
{
    // Loops the native mesh-script benchmark times (Runtime/ScriptBindings/MeshBindingsBenchmark.cpp): a script that
    // rewrites a mesh's positions every step and reads them back. Each loop returns a value that depends on every
    // step.
    public static class MeshLoops
    {
        public const int kVertexCount = 10000;
        private static readonly Vector3[] s_Positions = Positions();
        private static Mesh s_Mesh;

        private static Vector3[] Positions()
        {
            Vector3[] positions = new Vector3[kVertexCount];
            for (int i = 0; i < positions.Length; i++)
                positions[i] = new Vector3(i, i * 0.5f, -i);
            return positions;
        }

        public static float SetAndGetVertices(int count)
        {
            if (s_Mesh == null)
                s_Mesh = new Mesh();
            float sum = 0.0f;
            for (int i = 0; i < count; i++)
            {
                s_Mesh.vertices = s_Positions;
                Vector3[] read = s_Mesh.vertices;
                sum += read[i % read.Length].y;
            }
            return sum;
        }
    }
}
