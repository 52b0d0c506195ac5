using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // What scripts see is only a handle: the engine object lives in the engine's registry. The engine reads and
    // writes both fields in place (ScriptingObjectLayout mirrors this layout): keep them first and in this order.
    // Equality asks the engine, so a handle whose object was destroyed equals null.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
#pragma warning disable 0649
        private int m_InstanceID;
        private IntPtr m_CachedPtr;
#pragma warning restore 0649

        public Object()
        {
        }

        public override bool Equals(object other)
        {
            return CompareHandles(this, other as Object);
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool CompareBaseObjects(Object lhs, Object rhs);

        // The engine's answer, without the call where the handles alone decide it. The engine clears a handle's
        // cached pointer when its object is destroyed, so a handle with a pointer is live, and two live handles
        // are equal exactly when they point at one object. One reference is equal to itself whether live or dead.
        // Everything else (a handle without pointer may still name a live or not yet loaded object) asks the
        // engine.
        private static bool CompareHandles(Object lhs, Object rhs)
        {
            if (object.ReferenceEquals(lhs, rhs))
                return true;
            bool lhsLive = !object.ReferenceEquals(lhs, null) && lhs.m_CachedPtr != IntPtr.Zero;
            bool rhsLive = !object.ReferenceEquals(rhs, null) && rhs.m_CachedPtr != IntPtr.Zero;
            if (lhsLive && rhsLive)
                return lhs.m_CachedPtr == rhs.m_CachedPtr;
            if ((lhsLive && object.ReferenceEquals(rhs, null)) || (rhsLive && object.ReferenceEquals(lhs, null)))
                return false;
            return CompareBaseObjects(lhs, rhs);
        }

        public static implicit operator bool(Object exists)
        {
            if (!object.ReferenceEquals(exists, null) && exists.m_CachedPtr != IntPtr.Zero)
                return true;
            return !CompareBaseObjects(exists, null);
        }

        public static bool operator ==(Object x, Object y)
        {
            return CompareHandles(x, y);
        }

        public static bool operator !=(Object x, Object y)
        {
            return !CompareHandles(x, y);
        }

        // A copy of the object; a game object or a component copies its whole game object with the hierarchy
        // below it, and the copy's name ends in "(Clone)".
        public static Object Instantiate(Object original)
        {
            CheckNullArgument(original, "Instantiate: the object to copy is null.");
            return Internal_CloneSingle(original);
        }

        // As Instantiate(original), with the copy's game object placed at the world position and rotation.
        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            CheckNullArgument(original, "Instantiate: the object to place is null.");
            return Internal_InstantiateSingle(original, position, rotation);
        }

        // A plain reference test: a destroyed handle passes, and the engine raises NullReferenceException for it.
        private static void CheckNullArgument(object argument, string message)
        {
            if (argument == null)
                throw new ArgumentException(message);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object Internal_CloneSingle(Object data);

        private static Object Internal_InstantiateSingle(Object data, Vector3 position, Quaternion rotation)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(data, ref position, ref rotation);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 position,
                                                                              ref Quaternion rotation);

        // Destroys the object after the delay in seconds of game time. With no delay, the behaviours of a game
        // object and of its direct children are disabled at once and the objects go in the next pass. A null or
        // destroyed object is ignored.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyObject(Object obj, float t);

        public static void DestroyObject(Object obj)
        {
            DestroyObject(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindSceneObjectsOfType(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfTypeIncludingAssets(Type type);

        // Every loaded object of the type, hidden ones and assets included.
        public static Object[] FindObjectsOfTypeAll(Type type)
        {
            return Resources.FindObjectsOfTypeAll(type);
        }

        // Keeps the object when a new level replaces the scene; a null or destroyed object is ignored.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        public static Object FindObjectOfType(Type type)
        {
            Object[] objects = FindObjectsOfType(type);
            // The engine answers null for a type it cannot search (and says why in the log).
            if (objects != null && objects.Length > 0)
                return objects[0];
            return null;
        }

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern HideFlags hideFlags
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public override extern string ToString();
    }

    // Kept in 4 bits of the engine object's flag word.
    [Flags]
    public enum HideFlags
    {
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSave = 4,
        NotEditable = 8,
        HideAndDontSave = 13,
    }
}
