using System.Runtime.InteropServices;

namespace FenraEngine
{
    // One input of Mesh.CombineMeshes: a mesh, which of its sub-meshes, and the matrix that places it. The engine
    // reads the array in place at the layout the runtime gives this struct: the mesh reference first, then the
    // sub-mesh index, then the 16 matrix floats.
    [StructLayout(LayoutKind.Sequential)]
    public struct CombineInstance
    {
        private Mesh m_Mesh;
        private int m_SubMeshIndex;
        private Matrix4x4 m_Transform;

        public Mesh mesh
        {
            get { return m_Mesh; }
            set { m_Mesh = value; }
        }

        public int subMeshIndex
        {
            get { return m_SubMeshIndex; }
            set { m_SubMeshIndex = value; }
        }

        public Matrix4x4 transform
        {
            get { return m_Transform; }
            set { m_Transform = value; }
        }
    }
}
