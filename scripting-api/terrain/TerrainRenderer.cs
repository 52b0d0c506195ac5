using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // The handle of one native terrain renderer: one tile's height field for one camera. The owner (the Terrain
    // component) must Dispose it; a disposed handle raises NullReferenceException on every member.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TerrainRenderer
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        public TerrainRenderer(int instanceID, TerrainData terrain, Vector3 position, int lightmapIndex)
        {
            INTERNAL_CALL_TerrainRenderer(this, instanceID, terrain, ref position, lightmapIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_TerrainRenderer(TerrainRenderer self, int instanceID,
                                                                 TerrainData terrain, ref Vector3 position,
                                                                 int lightmapIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Dispose();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReloadPrecomputedError();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReloadBounds();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReloadAll();

        public void RenderStep1(Camera camera, int maxLodLevel, float tau, float splatDistance)
        {
            Internal_RenderStep1(camera, maxLodLevel, tau, splatDistance, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_RenderStep1(Camera camera, int maxLodLevel, float tau, float splatDistance,
                                                 int layer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RenderStep2();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RenderStep3(Camera camera, int layer, bool castShadows);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetNeighbors(TerrainRenderer left, TerrainRenderer top, TerrainRenderer right,
                                        TerrainRenderer bottom);

        // Takes effect at ReloadAll.
        public extern TerrainData terrainData
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int lightmapIndex
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetLightmapSize(int size);

        // The patches the last RenderStep3 drew, those of them drawn with the splat passes, and the patch meshes
        // made since construction (for probes).
        public extern int drawnPatchCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int nearPatchCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int meshesCreated
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
