using System;
using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // A script object that lives without a game object. Make one with CreateInstance; one made with new works too,
    // after a warning.
    public class ScriptableObject : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ScriptableObject();

        public void SetDirty()
        {
            INTERNAL_CALL_SetDirty(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetDirty(ScriptableObject self);

        // A new instance of the script class of that name; null, with the reason logged, when there is none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ScriptableObject CreateInstance(string className);

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern ScriptableObject CreateInstanceFromType(Type type);

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstance(typeof(T));
        }
    }
}
