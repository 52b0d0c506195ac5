using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // The collider of a terrain: the heightmap of its terrain data, unrotated and unscaled at the transform's
    // position, and a capsule for each tree whose kind's prefab has a capsule collider.
    public sealed class TerrainCollider : Collider
    {
        public TerrainCollider()
        {
        }

        // Null clears it and leaves the collider without a shape.
        public extern TerrainData terrainData
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
