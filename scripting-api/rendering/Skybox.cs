using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // A camera's own skybox: the camera draws this material around itself instead of the scene's skybox.
    public sealed class Skybox : Behaviour
    {
        public Skybox()
        {
        }

        // Stored by reference; null leaves the camera to the scene's skybox.
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
