using System;
using FenraEngine;

namespace FenraPlayerTests
{
    // Start replaces its filter's mesh by the combination of that mesh placed 1.5 to the left and a unit quad of
    // its own placed 1.5 to the right, and prints "combined: <vertex count> <sub-mesh count>".
    public class MeshCombineProbe : MonoBehaviour
    {
        private void Start()
        {
            MeshFilter filter = GetComponent<MeshFilter>();
            Mesh quad = new Mesh();
            quad.vertices = new Vector3[] { new Vector3(-0.5f, -0.5f, 0), new Vector3(0.5f, -0.5f, 0),
                                            new Vector3(-0.5f, 0.5f, 0), new Vector3(0.5f, 0.5f, 0) };
            quad.triangles = new int[] { 0, 2, 1, 1, 2, 3 };

            CombineInstance left = new CombineInstance();
            left.mesh = filter.sharedMesh;
            left.transform = Matrix4x4.TRS(new Vector3(-1.5f, 0, 0), Quaternion.identity, Vector3.one);
            CombineInstance right = new CombineInstance();
            right.mesh = quad;
            right.transform = Matrix4x4.TRS(new Vector3(1.5f, 0, 0), Quaternion.identity, Vector3.one);

            Mesh combined = new Mesh();
            combined.CombineMeshes(new CombineInstance[] { left, right });
            filter.sharedMesh = combined;
            Console.Out.WriteLine("combined: " + combined.vertexCount + " " + combined.subMeshCount);
            Console.Out.Flush();
        }
    }
}
