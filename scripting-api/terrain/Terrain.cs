using System.Collections.Generic;

namespace FenraEngine
{
    // The component that puts a terrain tile into a scene. For every camera that sees it, it keeps a set of native
    // renderers, made on first sight and dropped after 100 rendered frames without use; every camera cull draws
    // all enabled terrains through CullAllTerrains. Changes of the terrain data arrive as "OnTerrainChanged" and
    // are applied at the next cull: the height field, the trees and the details are drawn.
    public sealed class Terrain : MonoBehaviour
    {
        // The renderers of one camera.
        private sealed class CameraRenderers
        {
            public Camera camera;
            public TerrainRenderer terrainRenderer;
            public DetailRenderer detailRenderer;
            public TreeRenderer treeRenderer;
            public int lastUsedFrame;
        }

        private const int kDrawHeightmap = 1;
        private const int kDrawTrees = 2;
        private const int kDrawDetails = 4;
        private const int kRendererIdleFrames = 100;
        // A detail distance of this or less draws no details at all.
        private const float kMinimumDetailDistance = 0.001f;

        [SerializeField] private TerrainData m_TerrainData;
        [SerializeField] private float m_TreeDrawDistance = 5000.0f;
        [SerializeField] private float m_BillboardStartDistance = 50.0f;
        [SerializeField] private float m_TreeCrossFadeWidth = 5.0f;
        [SerializeField] private int m_FullMeshTreeLimit = 50;
        [SerializeField] private float m_DetailDrawDistance = 80.0f;
        [SerializeField] private float m_DetailDensity = 1.0f;
        [SerializeField] private float m_HeightPixelError = 5.0f;
        [SerializeField] private float m_BasemapStartDistance = 1000.0f;
        [SerializeField] private int m_HeightLodLimit = 0;
        [SerializeField] private bool m_CastShadows = true;
        [SerializeField] private int m_LightmapIndex = -1;
        [SerializeField] private int m_LightmapSize = 1024;
        [SerializeField] private bool m_DrawTreesAndDetails = true;
        [SerializeField] private int m_DrawFlags = kDrawHeightmap | kDrawTrees | kDrawDetails;

        private Terrain m_LeftNeighbor;
        private Terrain m_RightNeighbor;
        private Terrain m_BottomNeighbor;
        private Terrain m_TopNeighbor;
        private List<CameraRenderers> m_CameraRenderers = new List<CameraRenderers>();
        private Vector3 m_LastPosition = Vector3.zero;
        private int m_PendingChanges;

        private static List<Terrain> s_EnabledTerrains = new List<Terrain>();
        private static List<Terrain> s_CulledTerrains = new List<Terrain>();
        private static Terrain s_LastEnabledTerrain;

        public TerrainData terrainData
        {
            get { return m_TerrainData; }
            set { m_TerrainData = value; }
        }

        public float treeDrawDistance
        {
            get { return m_TreeDrawDistance; }
            set { m_TreeDrawDistance = value; }
        }

        public float billboardStartDistance
        {
            get { return m_BillboardStartDistance; }
            set { m_BillboardStartDistance = value; }
        }

        public float treeCrossFadeWidth
        {
            get { return m_TreeCrossFadeWidth; }
            set { m_TreeCrossFadeWidth = value; }
        }

        public int fullMeshTreeLimit
        {
            get { return m_FullMeshTreeLimit; }
            set { m_FullMeshTreeLimit = value; }
        }

        public float detailDrawDistance
        {
            get { return m_DetailDrawDistance; }
            set { m_DetailDrawDistance = value; }
        }

        // Clamped to 0..1; a change rebuilds the detail meshes of every camera.
        public float detailDensity
        {
            get { return m_DetailDensity; }
            set
            {
                float density = Mathf.Clamp(value, 0.0f, 1.0f);
                if (density == m_DetailDensity)
                    return;
                m_DetailDensity = density;
                foreach (CameraRenderers renderers in m_CameraRenderers)
                    renderers.detailRenderer.ReloadAllDetails();
            }
        }

        public float heightPixelError
        {
            get { return m_HeightPixelError; }
            set { m_HeightPixelError = value; }
        }

        public int heightLodLimit
        {
            get { return m_HeightLodLimit; }
            set { m_HeightLodLimit = value; }
        }

        // Beyond it patches show the base map instead of the splat passes.
        public float basemapStartDistance
        {
            get { return m_BasemapStartDistance; }
            set { m_BasemapStartDistance = value; }
        }

        public float splatDistance
        {
            get { return m_BasemapStartDistance; }
            set { m_BasemapStartDistance = value; }
        }

        public bool castShadows
        {
            get { return m_CastShadows; }
            set { m_CastShadows = value; }
        }

        public int lightmapIndex
        {
            get { return m_LightmapIndex; }
            set { ApplyLightmapIndex(value); }
        }

        // At least 1; the renderers take it and have no use for it.
        public int lightmapSize
        {
            get { return m_LightmapSize; }
            set
            {
                m_LightmapSize = value > 0 ? value : 1;
                foreach (CameraRenderers renderers in m_CameraRenderers)
                    renderers.terrainRenderer.SetLightmapSize(m_LightmapSize);
            }
        }

        public bool drawTreesAndDetails
        {
            get { return m_DrawTreesAndDetails; }
            set { m_DrawTreesAndDetails = value; }
        }

        // 1 the height field, 2 trees, 4 details.
        public int drawFlags
        {
            get { return m_DrawFlags; }
            set { m_DrawFlags = value; }
        }

        public static Terrain lastEnabledTerrain
        {
            get { return s_LastEnabledTerrain; }
        }

        public void ApplyLightmapIndex(int index)
        {
            m_LightmapIndex = index;
            foreach (CameraRenderers renderers in m_CameraRenderers)
            {
                renderers.terrainRenderer.lightmapIndex = index;
                renderers.detailRenderer.lightmapIndex = index;
                renderers.treeRenderer.lightmapIndex = index;
            }
        }

        public void ShiftLightmapIndex(int offset)
        {
            m_LightmapIndex += offset;
        }

        public static void SetLightmapIndexOfAll(int index)
        {
            foreach (Terrain terrain in s_EnabledTerrains)
                terrain.ApplyLightmapIndex(index);
        }

        public float GetHeightAt(Vector3 worldPosition)
        {
            Vector3 p = worldPosition - GetTerrainPosition();
            Vector3 size = m_TerrainData.size;
            return m_TerrainData.GetInterpolatedHeight(p.x / size.x, p.z / size.z);
        }

        // A static object named "Terrain" with a Terrain and a TerrainCollider sharing the data.
        public static GameObject CreateTerrainObject(TerrainData assignTerrain)
        {
            GameObject gameObject = new GameObject("Terrain", typeof(Terrain), typeof(TerrainCollider));
            gameObject.isStatic = true;
            Terrain terrain = (Terrain)gameObject.GetComponent(typeof(Terrain));
            TerrainCollider collider = (TerrainCollider)gameObject.GetComponent(typeof(TerrainCollider));
            collider.terrainData = assignTerrain;
            terrain.terrainData = assignTerrain;
            terrain.OnEnable();
            return gameObject;
        }

        public static void RefreshTerrainDataUsers()
        {
            foreach (Terrain terrain in new List<Terrain>(s_EnabledTerrains))
            {
                if (terrain.m_TerrainData == null)
                    terrain.OnDisable();
                else if (!terrain.m_TerrainData.HasUser(terrain.gameObject))
                {
                    terrain.OnDisable();
                    terrain.OnEnable();
                }
            }
        }

        // Left is smaller x, top larger z.
        public void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom)
        {
            m_LeftNeighbor = left;
            m_TopNeighbor = top;
            m_RightNeighbor = right;
            m_BottomNeighbor = bottom;
        }

        // Appends a tree to the terrain data. The first tree of a terrain makes its tree renderers anew, since a
        // renderer made without trees has nothing to add it to.
        public void AddTree(TreeInstance tree)
        {
            bool hadTrees = m_TerrainData.HasTreeInstances();
            m_TerrainData.AddTree(ref tree);
            foreach (CameraRenderers renderers in m_CameraRenderers)
            {
                if (hadTrees)
                {
                    renderers.treeRenderer.InjectTree(ref tree);
                    continue;
                }
                renderers.treeRenderer.Cleanup();
                renderers.treeRenderer = new TreeRenderer(m_TerrainData, GetTerrainPosition(), m_LightmapIndex);
            }
        }

        public void RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            if (m_TerrainData.RemoveTrees(position, radius, prototypeIndex) == 0)
                return;
            foreach (CameraRenderers renderers in m_CameraRenderers)
                renderers.treeRenderer.RemoveTrees(new Vector3(position.x, position.y, 0.0f), radius, prototypeIndex);
        }

        public Vector3 GetTerrainPosition()
        {
            return transform.position;
        }

        public void DisposeRenderers()
        {
            foreach (CameraRenderers renderers in m_CameraRenderers)
            {
                renderers.treeRenderer.Cleanup();
                renderers.terrainRenderer.Dispose();
                renderers.detailRenderer.Dispose();
            }
            m_CameraRenderers = new List<CameraRenderers>();
        }

        // The terrain renderer of the current camera, or null.
        public TerrainRenderer FindTerrainRenderer()
        {
            Camera camera = Camera.current;
            if (camera == null || (camera.cullingMask & (1 << (gameObject.layer & 31))) == 0)
                return null;
            foreach (CameraRenderers renderers in m_CameraRenderers)
                if (renderers.camera == camera)
                    return renderers.terrainRenderer;
            return null;
        }

        private CameraRenderers GetCameraRenderers()
        {
            Camera camera = Camera.current;
            if (camera == null || (camera.cullingMask & (1 << (gameObject.layer & 31))) == 0 ||
                !camera.IsFiltered(gameObject))
                return null;
            int frame = Time.renderedFrameCount;
            foreach (CameraRenderers renderers in m_CameraRenderers)
            {
                if (renderers.camera != camera)
                    continue;
                if (renderers.terrainRenderer.terrainData == null)
                {
                    // The terrain data was destroyed: everything built from it goes.
                    DisposeRenderers();
                    break;
                }
                renderers.lastUsedFrame = frame;
                return renderers;
            }
            if (m_TerrainData == null)
                return null;
            CameraRenderers made = new CameraRenderers();
            made.camera = camera;
            made.terrainRenderer =
                new TerrainRenderer(gameObject.GetInstanceID(), m_TerrainData, GetTerrainPosition(), m_LightmapIndex);
            made.terrainRenderer.SetLightmapSize(m_LightmapSize);
            made.detailRenderer = new DetailRenderer(m_TerrainData, GetTerrainPosition(), m_LightmapIndex);
            made.treeRenderer = new TreeRenderer(m_TerrainData, GetTerrainPosition(), m_LightmapIndex);
            made.lastUsedFrame = frame;
            m_CameraRenderers.Add(made);
            return made;
        }

        private void DropUnusedRenderers()
        {
            int frame = Time.renderedFrameCount;
            for (int i = m_CameraRenderers.Count - 1; i >= 0; --i)
            {
                CameraRenderers renderers = m_CameraRenderers[i];
                int age = frame - renderers.lastUsedFrame;
                if (age > kRendererIdleFrames || age < 0 || renderers.camera == null)
                {
                    renderers.treeRenderer.Cleanup();
                    renderers.terrainRenderer.Dispose();
                    renderers.detailRenderer.Dispose();
                    m_CameraRenderers.RemoveAt(i);
                }
            }
        }

        private void ApplyPendingChanges()
        {
            if ((m_PendingChanges & 4) != 0)
                foreach (CameraRenderers renderers in m_CameraRenderers)
                    renderers.terrainRenderer.ReloadPrecomputedError();
            if ((m_PendingChanges & 3) != 0)
                foreach (CameraRenderers renderers in m_CameraRenderers)
                    renderers.treeRenderer.ReloadTrees();
            if ((m_PendingChanges & 1) != 0)
                foreach (CameraRenderers renderers in m_CameraRenderers)
                    renderers.detailRenderer.ReloadAllDetails();
            if ((m_PendingChanges & 1) != 0)
                foreach (CameraRenderers renderers in m_CameraRenderers)
                    renderers.terrainRenderer.ReloadAll();
            m_PendingChanges = 0;
        }

        public void ApplyDelayedLod()
        {
            int[] changed = m_TerrainData.ComputeDelayedLod();
            if (changed.Length == 0)
                return;
            m_TerrainData.RecalculateTreePositions();
            foreach (CameraRenderers renderers in m_CameraRenderers)
            {
                renderers.terrainRenderer.ReloadPrecomputedError();
                renderers.terrainRenderer.ReloadBounds();
                renderers.detailRenderer.ReloadAllDetails();
            }
        }

        private void OnTerrainChanged(int flags)
        {
            // The dirty marks of the detail patches last only while the users are told: reload them now.
            if ((flags & 16) != 0)
                foreach (CameraRenderers renderers in m_CameraRenderers)
                    renderers.detailRenderer.ReloadDirtyDetails();
            if ((flags & 8) != 0)
                DisposeRenderers();
            else
                m_PendingChanges |= flags;
        }

        private void OnEnable()
        {
            if (m_TerrainData != null)
                m_TerrainData.AddUser(gameObject);
            s_LastEnabledTerrain = this;
            if (!s_EnabledTerrains.Contains(this))
                s_EnabledTerrains.Add(this);
        }

        private void OnDisable()
        {
            s_EnabledTerrains.Remove(this);
            if (s_LastEnabledTerrain == this)
                s_LastEnabledTerrain = null;
            if (m_TerrainData != null)
                m_TerrainData.RemoveUser(gameObject);
            DisposeRenderers();
        }

        private static bool Draws(Terrain terrain, int cullingMask)
        {
            return (cullingMask & (1 << (terrain.gameObject.layer & 31))) != 0;
        }

        // Every enabled terrain on a layer of the mask, for the current camera. Each step runs for all terrains
        // before the next: the neighbour constraint reads the levels the neighbours selected.
        private static void CullAllTerrains(int cullingMask)
        {
            s_CulledTerrains.Clear();
            foreach (Terrain terrain in s_EnabledTerrains)
            {
                if (!Draws(terrain, cullingMask))
                    continue;
                s_CulledTerrains.Add(terrain);
                Vector3 position = terrain.GetTerrainPosition();
                if (position != terrain.m_LastPosition)
                {
                    terrain.m_LastPosition = position;
                    terrain.DisposeRenderers();
                }
                terrain.DropUnusedRenderers();
                terrain.ApplyPendingChanges();
                CameraRenderers renderers = terrain.GetCameraRenderers();
                if (renderers == null)
                    continue;
                terrain.m_TerrainData.RecalculateBasemapIfDirty();
                if ((terrain.m_DrawFlags & kDrawHeightmap) != 0)
                {
                    float distance = terrain.m_DrawFlags == kDrawHeightmap ? float.PositiveInfinity
                                                                           : terrain.m_BasemapStartDistance;
                    renderers.terrainRenderer.RenderStep1(renderers.camera, terrain.m_HeightLodLimit,
                                                          terrain.m_HeightPixelError, distance);
                }
            }
            foreach (Terrain terrain in s_CulledTerrains)
            {
                TerrainRenderer renderer = terrain.FindTerrainRenderer();
                if (renderer == null || (terrain.m_DrawFlags & kDrawHeightmap) == 0)
                    continue;
                renderer.SetNeighbors(Neighbor(terrain.m_LeftNeighbor), Neighbor(terrain.m_TopNeighbor),
                                      Neighbor(terrain.m_RightNeighbor), Neighbor(terrain.m_BottomNeighbor));
            }
            foreach (Terrain terrain in s_CulledTerrains)
            {
                TerrainRenderer renderer = terrain.FindTerrainRenderer();
                if (renderer != null && (terrain.m_DrawFlags & kDrawHeightmap) != 0)
                    renderer.RenderStep2();
            }
            foreach (Terrain terrain in s_CulledTerrains)
            {
                CameraRenderers renderers = terrain.GetCameraRenderers();
                if (renderers == null)
                    continue;
                int layer = terrain.gameObject.layer;
                Light[] lights = Light.GetLights(LightType.Directional, layer);
                if ((terrain.m_DrawFlags & kDrawHeightmap) != 0)
                    renderers.terrainRenderer.RenderStep3(renderers.camera, layer, terrain.m_CastShadows);
                if (terrain.DrawsTrees())
                    renderers.treeRenderer.Render(renderers.camera, lights, terrain.m_BillboardStartDistance,
                                                  terrain.m_TreeDrawDistance, terrain.m_TreeCrossFadeWidth,
                                                  terrain.m_FullMeshTreeLimit, layer);
                if ((terrain.m_DrawFlags & kDrawDetails) != 0 && terrain.m_DrawTreesAndDetails &&
                    terrain.m_DetailDrawDistance > kMinimumDetailDistance)
                    renderers.detailRenderer.Render(renderers.camera, terrain.m_DetailDrawDistance, layer,
                                                    terrain.m_DetailDensity);
            }
        }

        private static TerrainRenderer Neighbor(Terrain terrain)
        {
            return terrain != null ? terrain.FindTerrainRenderer() : null;
        }

        private bool DrawsTrees()
        {
            return (m_DrawFlags & kDrawTrees) != 0 && m_DrawTreesAndDetails && m_TreeDrawDistance > 0.001f;
        }

        // The tree renderers take the request but draw no shadow casters; no engine path calls this.
        private static void CullAllTerrainsShadowCaster(Light light)
        {
            foreach (Terrain terrain in s_EnabledTerrains)
            {
                CameraRenderers renderers = terrain.GetCameraRenderers();
                if (renderers == null || !terrain.DrawsTrees())
                    continue;
                renderers.treeRenderer.RenderShadowCasters(
                    light, renderers.camera, Mathf.Min(terrain.m_BillboardStartDistance, terrain.m_TreeDrawDistance),
                    terrain.m_FullMeshTreeLimit, terrain.gameObject.layer);
            }
        }
    }
}
