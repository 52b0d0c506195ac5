using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // The handle of one native detail renderer: one tile's grass and detail meshes for one camera. The owner (the
    // Terrain component) must Dispose it; a disposed handle raises NullReferenceException on every member.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class DetailRenderer
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        public DetailRenderer(TerrainData terrain, Vector3 position, int lightmapIndex)
        {
            INTERNAL_CALL_DetailRenderer(this, terrain, ref position, lightmapIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DetailRenderer(DetailRenderer self, TerrainData terrain,
                                                                ref Vector3 position, int lightmapIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispose();

        // Draws the patches within viewDistance of the camera; density (clamped to 0..1) thins the objects of the
        // patch meshes built from now on.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Render(Camera camera, float viewDistance, int layer, float detailDensity);

        // 8 bits: -1 reads back as 255.
        public extern int lightmapIndex
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReloadAllDetails();

        // Drops the meshes of the patches the terrain data marks dirty, which it does while it tells its users.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReloadDirtyDetails();

        // The one-frame renderers the last Render queued on its camera, and the patch meshes built since
        // construction (for probes and tests).
        public extern int renderersQueued
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int meshesBuilt
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
