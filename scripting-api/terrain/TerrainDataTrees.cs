using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // The trees of the terrain asset: the kinds and the placed trees. Positions are normalized to the terrain;
    // every change is held to the terrain and the kinds, and the users hear of it.
    public sealed partial class TerrainData
    {
        // Raw copies both ways.
        public extern TreeInstance[] treeInstances
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Copies both ways: no prototype object stays linked to the asset.
        public TreePrototype[] treePrototypes
        {
            get
            {
                TreePrototype[] kinds = new TreePrototype[Internal_GetTreePrototypeCount()];
                for (int i = 0; i < kinds.Length; ++i)
                {
                    TreePrototype kind = new TreePrototype();
                    GameObject prefab;
                    float bendFactor;
                    Internal_GetTreePrototype(i, out prefab, out bendFactor);
                    kind.prefab = prefab;
                    kind.bendFactor = bendFactor;
                    kinds[i] = kind;
                }
                return kinds;
            }
            set
            {
                if (value == null)
                    throw new System.NullReferenceException();
                GameObject[] prefabs = new GameObject[value.Length];
                float[] bendFactors = new float[value.Length];
                for (int i = 0; i < value.Length; ++i)
                {
                    prefabs[i] = value[i].prefab;
                    bendFactors[i] = value[i].bendFactor;
                }
                Internal_SetTreePrototypes(prefabs, bendFactors);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int Internal_GetTreePrototypeCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_GetTreePrototype(int index, out GameObject prefab, out float bendFactor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetTreePrototypes(GameObject[] prefabs, float[] bendFactors);

        // Kinds are removed by the content tools only: this logs an error and changes nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveTreePrototype(int index);

        // Every tree's height from the heightmap.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RecalculateTreePositions();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasTreeInstances();

        // The engine appends a copy standing on the heightmap; the caller's record is not changed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddTree(ref TreeInstance tree);

        // The trees of the kind (-1 any) within the radius of the normalized (x, z) position; answers how many.
        public int RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            return INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_RemoveTrees(TerrainData self, ref Vector2 position, float radius,
                                                            int prototypeIndex);
    }

    // A kind of tree: the prefab it is drawn from and how much the wind bends it.
    public sealed class TreePrototype
    {
        private GameObject m_Prefab;
        private float m_BendFactor;

        public GameObject prefab
        {
            get { return m_Prefab; }
            set { m_Prefab = value; }
        }

        public float bendFactor
        {
            get { return m_BendFactor; }
            set { m_BendFactor = value; }
        }
    }

    // One placed tree, laid out as the engine's record (Runtime/Terrain/TreeDatabase.h): 36 bytes copied whole.
    [StructLayout(LayoutKind.Sequential)]
    public struct TreeInstance
    {
        private Vector3 m_Position;
        private float m_WidthScale;
        private float m_HeightScale;
        private Color32 m_Color;
        private Color32 m_LightmapColor;
        private int m_Index;
        private float m_SortDistance;

        // Normalized to the terrain; the height is a fraction of the terrain's height.
        public Vector3 position
        {
            get { return m_Position; }
            set { m_Position = value; }
        }

        public float widthScale
        {
            get { return m_WidthScale; }
            set { m_WidthScale = value; }
        }

        public float heightScale
        {
            get { return m_HeightScale; }
            set { m_HeightScale = value; }
        }

        // Stored with 8 bits a channel: 0.5 reads back as 127 / 255.
        public Color color
        {
            get { return m_Color; }
            set { m_Color = value; }
        }

        public Color lightmapColor
        {
            get { return m_LightmapColor; }
            set { m_LightmapColor = value; }
        }

        public int index
        {
            get { return m_Index; }
            set { m_Index = value; }
        }

        // The squared horizontal distance to the camera the tree renderer sorts by; never saved.
        public float sortDistance
        {
            get { return m_SortDistance; }
            set { m_SortDistance = value; }
        }
    }
}
