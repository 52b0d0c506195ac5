using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // The terrain asset: its heightmap (a square grid of heights with the level-of-detail data derived from it),
    // texture layers, trees and detail layers. Height arrays are [row, column] for sample (x + column, y + row),
    // each a fraction of the terrain's height.
    public sealed partial class TerrainData : Object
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
        // [SECTION] Detail layers. A layer is [row, column] for detail sample (x + column, y + row), each a count
        // of objects 0..255; detailWidth, detailHeight and detailResolution are the one side of the square grid.

        public extern float wavingGrassStrength
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float wavingGrassAmount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float wavingGrassSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color wavingGrassTint
        {
            get
            {
                Color value;
                INTERNAL_get_wavingGrassTint(out value);
                return value;
            }
            set { INTERNAL_set_wavingGrassTint(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_wavingGrassTint(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_wavingGrassTint(ref Color value);

        public extern int detailWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int detailHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int detailResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        internal extern int detailResolutionPerPatch
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Every density is lost; the samples per patch are clamped to 8..1000 before the patch count is taken.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetDetailResolution(int detailResolution, int resolutionPerPatch);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void ResetDirtyDetails();

        // The detail prototypes present in the patches the rectangle touches, ascending.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] GetSupportedLayers(int xBase, int yBase, int totalWidth, int totalHeight);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[,] GetDetailLayer(int xBase, int yBase, int width, int height, int layer);

        public void SetDetailLayer(int xBase, int yBase, int layer, int[,] details)
        {
            if (details == null)
                throw new System.NullReferenceException();
            Internal_SetDetailLayer(xBase, yBase, details.GetLength(1), details.GetLength(0), layer, details);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetDetailLayer(int xBase, int yBase, int totalWidth, int totalHeight, int layer,
                                                    int[,] data);

        // Copies both ways: no prototype object stays linked to the asset. Setting rebuilds the prototypes'
        // geometry and atlas and tells the users to start again.
        public DetailPrototype[] detailPrototypes
        {
            get
            {
                DetailPrototype[] prototypes = new DetailPrototype[Internal_GetDetailPrototypeCount()];
                float[] sizes = new float[kDetailSizeCount];
                for (int i = 0; i < prototypes.Length; ++i)
                {
                    DetailPrototype prototype = new DetailPrototype();
                    GameObject gameObject;
                    Texture2D texture;
                    Color healthy, dry;
                    int renderMode, usePrototypeMesh;
                    Internal_GetDetailPrototype(i, out gameObject, out texture, out healthy, out dry, sizes,
                                                out renderMode, out usePrototypeMesh);
                    prototype.prototype = gameObject;
                    prototype.prototypeTexture = texture;
                    prototype.healthyColor = healthy;
                    prototype.dryColor = dry;
                    prototype.minWidth = sizes[0];
                    prototype.maxWidth = sizes[1];
                    prototype.minHeight = sizes[2];
                    prototype.maxHeight = sizes[3];
                    prototype.noiseSpread = sizes[4];
                    prototype.bendFactor = sizes[5];
                    prototype.renderMode = (DetailDrawMode)renderMode;
                    prototype.usePrototypeMesh = usePrototypeMesh != 0;
                    prototypes[i] = prototype;
                }
                return prototypes;
            }
            set
            {
                if (value == null)
                    throw new System.NullReferenceException();
                int count = value.Length;
                GameObject[] objects = new GameObject[count];
                Texture2D[] textures = new Texture2D[count];
                Color[] colors = new Color[2 * count];
                float[] sizes = new float[kDetailSizeCount * count];
                int[] modes = new int[2 * count];
                for (int i = 0; i < count; ++i)
                {
                    DetailPrototype prototype = value[i];
                    if (prototype == null)
                        throw new System.NullReferenceException();
                    objects[i] = prototype.prototype;
                    textures[i] = prototype.prototypeTexture;
                    colors[2 * i] = prototype.healthyColor;
                    colors[2 * i + 1] = prototype.dryColor;
                    sizes[kDetailSizeCount * i] = prototype.minWidth;
                    sizes[kDetailSizeCount * i + 1] = prototype.maxWidth;
                    sizes[kDetailSizeCount * i + 2] = prototype.minHeight;
                    sizes[kDetailSizeCount * i + 3] = prototype.maxHeight;
                    sizes[kDetailSizeCount * i + 4] = prototype.noiseSpread;
                    sizes[kDetailSizeCount * i + 5] = prototype.bendFactor;
                    modes[2 * i] = (int)prototype.renderMode;
                    modes[2 * i + 1] = prototype.usePrototypeMesh ? 1 : 0;
                }
                Internal_SetDetailPrototypes(objects, textures, colors, sizes, modes);
            }
        }

        // Widths, heights, noise spread and bend factor of one detail prototype.
        private const int kDetailSizeCount = 6;

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int Internal_GetDetailPrototypeCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_GetDetailPrototype(int index, out GameObject prototype, out Texture2D texture,
                                                        out Color healthyColor, out Color dryColor, float[] sizes,
                                                        out int renderMode, out int usePrototypeMesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetDetailPrototypes(GameObject[] prototypes, Texture2D[] textures,
                                                         Color[] colors, float[] sizes, int[] modes);

        // Only the content tools remove prototypes; at run time this logs an error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveDetailPrototype(int index);

        // Makes again what the detail and tree prototypes give (the detail atlas and meshes, the trees' render
        // records) from the objects they name now.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RefreshPrototypes();

        // [SECTION] Texture layers. Alpha maps are [row, column, layer] for cell (x + column, y + row), each weight
        // 0..1; alphamapWidth, alphamapHeight and alphamapResolution are the one side of the square map.

        public extern int alphamapLayers
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Clamped to 16..2048; every weight starts again at layer 0 full.
        public extern int alphamapResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int alphamapWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int alphamapHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int baseMapResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float[,,] GetAlphamaps(int x, int y, int width, int height);

        // The third dimension must be the layer count.
        public void SetAlphamaps(int x, int y, float[,,] map)
        {
            if (map == null)
                throw new System.NullReferenceException();
            if (map.GetLength(2) != alphamapLayers)
                throw new System.Exception(string.Format("Float array size wrong (layers should be {0})",
                                                         alphamapLayers));
            Internal_SetAlphamaps(x, y, map.GetLength(1), map.GetLength(0), map);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetAlphamaps(int x, int y, int width, int height, float[,,] map);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RecalculateBasemapIfDirty();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetBasemapDirty(bool dirty);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture2D GetAlphamapTexture(int index);

        public extern int alphamapTextureCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Texture2D[] alphamapTextures
        {
            get
            {
                Texture2D[] textures = new Texture2D[alphamapTextureCount];
                for (int i = 0; i < textures.Length; ++i)
                    textures[i] = GetAlphamapTexture(i);
                return textures;
            }
        }

        // Copies both ways: no prototype object stays linked to the asset.
        public SplatPrototype[] splatPrototypes
        {
            get
            {
                SplatPrototype[] splats = new SplatPrototype[Internal_GetSplatPrototypeCount()];
                for (int i = 0; i < splats.Length; ++i)
                {
                    SplatPrototype splat = new SplatPrototype();
                    Texture2D texture;
                    Vector2 tileSize, tileOffset;
                    Internal_GetSplatPrototype(i, out texture, out tileSize, out tileOffset);
                    splat.texture = texture;
                    splat.tileSize = tileSize;
                    splat.tileOffset = tileOffset;
                    splats[i] = splat;
                }
                return splats;
            }
            set
            {
                if (value == null)
                    throw new System.NullReferenceException();
                Texture2D[] textures = new Texture2D[value.Length];
                Vector2[] tileSizes = new Vector2[value.Length];
                Vector2[] tileOffsets = new Vector2[value.Length];
                for (int i = 0; i < value.Length; ++i)
                {
                    textures[i] = value[i].texture;
                    tileSizes[i] = value[i].tileSize;
                    tileOffsets[i] = value[i].tileOffset;
                }
                Internal_SetSplatPrototypes(textures, tileSizes, tileOffsets);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int Internal_GetSplatPrototypeCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_GetSplatPrototype(int index, out Texture2D texture, out Vector2 tileSize,
                                                       out Vector2 tileOffset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetSplatPrototypes(Texture2D[] textures, Vector2[] tileSizes,
                                                        Vector2[] tileOffsets);

        // [SECTION] Users: the game objects told of every change with "OnTerrainChanged".

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddUser(GameObject user);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveUser(GameObject user);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasUser(GameObject user);
    }

    // One texture layer of a terrain: its texture repeated every tileSize metres, shifted by tileOffset.
    public sealed class SplatPrototype
    {
        private Texture2D m_Texture;
        private Vector2 m_TileSize = new Vector2(15, 15);
        private Vector2 m_TileOffset = new Vector2(0, 0);

        public Texture2D texture
        {
            get { return m_Texture; }
            set { m_Texture = value; }
        }

        public Vector2 tileSize
        {
            get { return m_TileSize; }
            set { m_TileSize = value; }
        }

        public Vector2 tileOffset
        {
            get { return m_TileOffset; }
            set { m_TileOffset = value; }
        }
    }
}
