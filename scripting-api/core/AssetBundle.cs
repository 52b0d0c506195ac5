using System;
using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // A set of assets that arrived at run time, from memory or through the download cache. Names are looked up in
    // lower case.
    public sealed class AssetBundle : Object
    {
        public AssetBundle()
        {
        }

        // Null for null bytes; otherwise the request that opens the bundle in the background.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundleCreateRequest CreateFromMemory(byte[] binary);

        // Null when the bundle names none.
        public extern Object mainAsset
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Contains(string name);

        public Object Load(string name)
        {
            return Load(name, typeof(Object));
        }

        // The first asset of the name that is of the type, or a component of the type on such a game object.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object Load(string name, Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AssetBundleRequest LoadAsync(string name, Type type);

        public Object[] LoadAll()
        {
            return LoadAll(typeof(Object));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object[] LoadAll(Type type);

        // Closes the bundle; with unloadAllLoadedObjects the assets loaded from it are destroyed too.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Unload(bool unloadAllLoadedObjects);
    }
}
