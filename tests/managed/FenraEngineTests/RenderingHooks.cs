using System.Runtime.CompilerServices;
using FenraEngine;

namespace FenraEngineTests
{
    // Registered by the script test host (tests/managed/RenderingHooks.cpp).
    internal static class RenderingHooks
    {
        // A render manager over a window of the size; 0 by 0 takes it away.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UseRenderManager(int width, int height);

        // One pass of the render manager over its screen cameras.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RenderCameras();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern RenderTexture CreateRenderTexture(int width, int height);

        // A flare asset with one default element.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Flare CreateFlare();

        // The material's queue word as stored, bit 31 included.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StoredRenderQueue(Material material);

        // The instance ID of the owner of a material copy, 0 for a shared material.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int MaterialOwner(Material material);

        // The bytes of records the block holds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PropertyBlockBytes(MaterialPropertyBlock block);

        // The global shader keywords that are on, one bit each.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GlobalKeywordMask();

        // Keyword names registered so far, the built-in ones included.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int KeywordCount();

        // Gives the handle's block back as its finalizer would.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReleasePropertyBlock(MaterialPropertyBlock block);

        // Whether the host has a graphics device to draw on.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasDevice();

        // One pixel of the current target, bottom row 0, as red | green << 8 | blue << 16 | alpha << 24.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ReadPixel(int x, int y);

        // The device's built-in shader vector of the name, as the device holds it now; false for no such vector.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool DeviceVector(string name, out Vector4 value);

        // The fog mode of passes without their own: the scene's mode while fog is on, else 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GlobalFogMode();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SubsetIndex(Renderer renderer, int slot);

        // A bitmap font: convert case (-2: rendered at run time), first character code, and a grid of
        // columns x rows or, with grid false, a table holding the listed indices.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Font CreateFont(int convertCase, int asciiStart, bool grid, int columns, int rows,
                                             int[] tableIndices);

        // Starts (true) or stops counting rebuilds of text meshes that have a mesh renderer; the count so far.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CountTextMeshRebuilds(bool on);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TextMeshRebuilds();

        // Lays the texts out with the font through the text-mesh generator alone; the vertices made.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GenerateTexts(Font font, string[] texts);

        // The vertex count of the text mesh's own mesh; -1 without one.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TextMeshVertexCount(TextMesh textMesh);
        // The device's view, world and projection matrices, 16 floats each in that order (column by column).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeviceMatrices(float[] output);

        // The immediate vertices of the batch being built: its primitive type (triangles 0, strip 1, quads 2,
        // lines 3) as the result, the vertex count into count.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ImmediateBatch(out int count);

        // The native lightmap factor of the terrain data's detail prototype; -1 without one.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float DetailLightmapFactor(TerrainData terrainData, int index);

        // The global shader vector of the name; false when none was set.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GlobalVector(string name, out Vector4 value);

        // How many lights the tree renderer's last Render handed on to the native renderer; -1 for an emptied handle.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TreeRendererLightCount(TreeRenderer renderer);

        // The temporary render textures taken from the pool and not given back; -1 while there is no pool.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TemporaryTexturesTaken();
    }
}
