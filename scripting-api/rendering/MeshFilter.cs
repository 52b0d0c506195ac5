using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // Hands a mesh to the renderer of its game object.
    public sealed class MeshFilter : Component
    {
        // The filter's own copy of its mesh ("<name> Instance"), made the first time it is read; later reads give
        // the same copy, and the shared mesh stays untouched.
        public extern Mesh mesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The mesh as assigned, shared with every other user.
        public extern Mesh sharedMesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
