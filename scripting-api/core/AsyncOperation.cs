using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // Background work a script can poll or yield from a coroutine. Only the engine makes these: m_Ptr holds one
    // reference to the native operation, given back when the handle is finalized.
    [StructLayout(LayoutKind.Sequential)]
    public class AsyncOperation : YieldRequest
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        public AsyncOperation()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InternalDestroy();

        ~AsyncOperation()
        {
            InternalDestroy();
        }

        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 0 to 1.
        public extern float progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The background loader takes the operation of highest priority first.
        public extern int priority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // The load of one asset of a bundle. The engine fills the three fields when it makes the request.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleRequest : AsyncOperation
    {
#pragma warning disable 0649
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;
#pragma warning restore 0649

        // Read before the background load has finished, this loads the asset at once.
        public Object asset
        {
            get { return m_AssetBundle.Load(m_Path, m_Type); }
        }
    }

    // Opening a bundle from bytes in memory.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
        // Null until the bundle is open, and when it could not be opened.
        public extern AssetBundle assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
