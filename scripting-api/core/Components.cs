using System.Runtime.CompilerServices;

namespace FenraEngine
{
    public class Component : Object
    {
    }

    public class Behaviour : Component
    {
    }

    public class MonoBehaviour : Behaviour
    {
        // The engine links the handle when it creates the script component; the constructor itself does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MonoBehaviour();
    }

    public class ScriptableObject : Object
    {
    }

    public sealed class GameObject : Object
    {
    }
}
