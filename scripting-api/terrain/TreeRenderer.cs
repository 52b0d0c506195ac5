using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // One render request of a tree renderer, laid out as the binding reads it
    // (Runtime/ScriptBindings/TerrainTreeBindings.cpp).
    [StructLayout(LayoutKind.Sequential)]
    public struct RenderArguments
    {
        public Camera camera;
        // At most the first 16 are passed on; the first 4 light the trees.
        public Light[] lights;
        public float billboardDistance;
        public float treeDistance;
        public float crossFadeLength;
        public int maxMeshTrees;
        public int layer;
    }

    // The handle of one native tree renderer: one terrain's trees for one camera. The owner (the Terrain component)
    // must Cleanup it; a cleaned-up handle raises NullReferenceException on every member.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TreeRenderer
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        public TreeRenderer(TerrainData terrain, Vector3 position, int lightmapIndex)
        {
            INTERNAL_CALL_TreeRenderer(this, terrain, ref position, lightmapIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_TreeRenderer(TreeRenderer self, TerrainData terrain,
                                                              ref Vector3 position, int lightmapIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReloadTrees();

        public void Render(Camera camera, Light[] lights, float billboardDistance, float treeDistance,
                           float crossFadeLength, int maxMeshTrees, int layer)
        {
            RenderArguments arguments = new RenderArguments();
            arguments.camera = camera;
            arguments.lights = lights;
            arguments.billboardDistance = billboardDistance;
            arguments.treeDistance = treeDistance;
            arguments.crossFadeLength = crossFadeLength;
            arguments.maxMeshTrees = maxMeshTrees;
            arguments.layer = layer;
            Render(ref arguments);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Render(ref RenderArguments arguments);

        // Trees cast no shadows of their own: this only checks its arguments.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RenderShadowCasters(Light light, Camera camera, float maxDistance, int maxMeshTrees,
                                               int layer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InjectTree(ref TreeInstance tree);

        // The trees were removed from the terrain data already: the cells are rebuilt whatever the arguments.
        public void RemoveTrees(Vector3 position, float radius, int prototypeIndex)
        {
            INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_RemoveTrees(TreeRenderer self, ref Vector3 position, float radius,
                                                             int prototypeIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InvalidateImposters();

        public extern int lightmapIndex
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The trees the last Render drew as meshes and as billboards (for probes).
        public extern int meshTreeCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int billboardTreeCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
