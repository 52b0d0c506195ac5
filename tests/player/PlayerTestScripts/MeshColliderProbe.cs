using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Gives its mesh collider a square of two triangles, 2 m wide, when it starts, casts a ray down onto it and
    // prints "mesh ray: <triangle> <x> <y> <z>" (or "mesh ray: none") on standard output.
    public class MeshColliderProbe : MonoBehaviour
    {
        private void Start()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new[] { new Vector3(-1, 0, -1), new Vector3(-1, 0, 1), new Vector3(1, 0, 1),
                                    new Vector3(1, 0, -1) };
            mesh.triangles = new[] { 0, 1, 2, 0, 2, 3 };
            MeshCollider meshCollider = (MeshCollider)collider;
            meshCollider.sharedMesh = mesh;

            RaycastHit hit;
            Vector3 origin = transform.position + new Vector3(0.5f, 5, -0.5f);
            string line = "mesh ray: none";
            if (Physics.Raycast(origin, Vector3.down, out hit))
                line = string.Format(CultureInfo.InvariantCulture, "mesh ray: {0} {1:R} {2:R} {3:R} {4}",
                                     hit.triangleIndex, hit.point.x, hit.point.y, hit.point.z, hit.collider.name);
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}
