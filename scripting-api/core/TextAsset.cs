using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // A text or a block of bytes stored as an asset.
    public class TextAsset : Object
    {
        public TextAsset()
        {
        }

        // The stored bytes read as UTF-8.
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A new array of the stored bytes.
        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public override string ToString()
        {
            return text;
        }
    }
}
