using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // How the level's lightmaps were made; stored by the lightmap manager as it is given.
    public enum LightmapsMode
    {
        Single = 0,
        Dual = 1,
    }

    // One entry of the level's lightmap list, as a copy: changing it changes nothing until the array is assigned
    // back to LightmapSettings.lightmaps.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class LightmapData
    {
        internal Texture2D m_Lightmap;
        internal Texture2D m_IndirectLightmap;

        public LightmapData()
        {
        }

        public Texture2D lightmap
        {
            get { return m_Lightmap; }
            set { m_Lightmap = value; }
        }

        public Texture2D primaryLightmap
        {
            get { return m_Lightmap; }
            set { m_Lightmap = value; }
        }

        // The second lightmap of dual lightmapping.
        public Texture2D indirectLightmap
        {
            get { return m_IndirectLightmap; }
            set { m_IndirectLightmap = value; }
        }
    }

    // The current level's lightmaps.
    public sealed class LightmapSettings
    {
        public LightmapSettings()
        {
        }

        // A new array of new entries on every read. Assigning replaces the level's list; a null array, or one
        // with a null entry, raises NullReferenceException and changes nothing.
        public static extern LightmapData[] lightmaps
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern LightmapsMode lightmapsMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
