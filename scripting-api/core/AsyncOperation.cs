using System;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // m_Ptr holds one reference to the native background operation.
    [StructLayout(LayoutKind.Sequential)]
    public class AsyncOperation : YieldRequest
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649
    }

    public sealed class AssetBundleRequest : AsyncOperation
    {
    }

    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
    }
}
