using FenraEngine;

namespace FenraPlayerTests
{
    // Queues a red cube for every camera and a green one for the right camera alone, every frame up to lastFrame
    // (0: every frame). Neither cube has a game object or a renderer: they exist for one frame each time.
    public class DrawMeshProbe : MonoBehaviour
    {
        public Material red;
        public Material green;
        public Camera rightCamera;
        public int lastFrame;

        private Mesh m_Cube;
        private int m_Frame;

        private void Start()
        {
            m_Cube = Cube();
        }

        private void Update()
        {
            m_Frame++;
            if (lastFrame > 0 && m_Frame > lastFrame)
                return;
            Quaternion turned = Quaternion.Euler(20, 30, 0);
            Graphics.DrawMesh(m_Cube, new Vector3(0, -0.9f, 6), turned, red, 0);
            Graphics.DrawMesh(m_Cube, Matrix4x4.TRS(new Vector3(0, 0.9f, 6), turned, Vector3.one), green, 0,
                              rightCamera);
        }

        // A unit cube of 24 vertices, each face its own four.
        private static Mesh Cube()
        {
            Vector3[] vertices = new Vector3[24];
            int[] triangles = new int[36];
            Vector3[] normals = { Vector3.right, Vector3.left, Vector3.up, Vector3.down, Vector3.forward, Vector3.back };
            for (int face = 0; face < 6; ++face)
            {
                Vector3 n = normals[face];
                Vector3 u = face < 2 ? Vector3.up : (face < 4 ? Vector3.forward : Vector3.right);
                Vector3 v = Vector3.Cross(n, u);
                for (int corner = 0; corner < 4; ++corner)
                {
                    float su = (corner & 1) == 0 ? -0.5f : 0.5f;
                    float sv = (corner & 2) == 0 ? -0.5f : 0.5f;
                    vertices[face * 4 + corner] = n * 0.5f + u * su + v * sv;
                }
                int[] quad = { 0, 2, 1, 1, 2, 3 };
                for (int i = 0; i < 6; ++i)
                    triangles[face * 6 + i] = face * 4 + quad[i];
            }
            Mesh mesh = new Mesh();
            mesh.vertices = vertices;
            mesh.triangles = triangles;
            return mesh;
        }
    }
}
