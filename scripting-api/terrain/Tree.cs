using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // Marks a game object as a tree placed outside a terrain: before each draw its mesh renderer is given the wind
    // of the wind zones. The data object of the content tools is not kept at run time: data is always null.
    public sealed class Tree : Component
    {
        public Tree()
        {
        }

        public extern ScriptableObject data
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
