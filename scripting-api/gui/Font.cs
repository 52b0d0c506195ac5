using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // A font asset: the glyph atlas text is drawn from, its material and its font names. GUI styles, skins, GUI
    // texts and 3D texts refer to it.
    public sealed class Font : Object
    {
        public Font()
        {
        }

        // Stored as a reference without being resolved; reads null when it names no material.
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether the font holds a glyph for the character; always false for a font rendered at run time.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasCharacter(char c);

        // A new array on every read. Only a font rendered at run time takes new names; any other logs an error and
        // keeps its own. A null element is stored as the empty string.
        public extern string[] fontNames
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
