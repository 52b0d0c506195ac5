using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // The terrain asset: its heightmap (a square grid of heights with the level-of-detail data derived from it),
    // texture layers, trees and detail layers. Height arrays are [row, column] for sample (x + column, y + row),
    // each a fraction of the terrain's height.
    public sealed class TerrainData : Object
    {
        // A 33 x 33 heightmap of zeros.
        public TerrainData()
        {
            Internal_Create(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(TerrainData mono);

        public extern int heightmapWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int heightmapHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Setting makes the nearest grid of 16 x 2^n + 1 samples a side (33 at least), every height 0.
        public extern int heightmapResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Vector3 size
        {
            get
            {
                Vector3 value = new Vector3();
                INTERNAL_get_size(out value);
                return value;
            }
            set { INTERNAL_set_size(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_size(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_size(ref Vector3 value);

        public Vector3 heightmapScale
        {
            get
            {
                Vector3 value = new Vector3();
                INTERNAL_get_heightmapScale(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_heightmapScale(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetAdjustedSize(int size);

        // The height of the sample in world units; the coordinates are clamped into the grid.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetHeight(int x, int y);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetInterpolatedHeight(float x, float y);

        public Vector3 GetInterpolatedNormal(float x, float y)
        {
            Vector3 value = new Vector3();
            INTERNAL_CALL_GetInterpolatedNormal(this, x, y, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_GetInterpolatedNormal(TerrainData self, float x, float y,
                                                                        out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetSteepness(float x, float y);

        // Raises FenraException when the block leaves the heightmap.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float[,] GetHeights(int xBase, int yBase, int width, int height);

        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new System.NullReferenceException();
            int width = heights.GetLength(1);
            int height = heights.GetLength(0);
            if (xBase + width > heightmapWidth || xBase < 0 || yBase < 0 || yBase + height > heightmapHeight)
                throw new FenraException(string.Format(
                    "X or Y base out of bounds. Setting up to {0}x{1} while map size is {2}x{3}", xBase + width,
                    yBase + height, heightmapWidth, heightmapHeight));
            Internal_SetHeights(xBase, yBase, width, height, heights);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetHeights(int xBase, int yBase, int width, int height, float[,] heights);

        // Leaves the level-of-detail data of the touched patches for ComputeDelayedLod.
        public void SetHeightsDelayLOD(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new System.NullReferenceException();
            Internal_SetHeightsDelayLOD(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetHeightsDelayLOD(int xBase, int yBase, int width, int height,
                                                        float[,] heights);

        // The patches whose level-of-detail data was computed, finer levels first.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] ComputeDelayedLod();
    }
}
