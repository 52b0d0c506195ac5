namespace FenraEngine
{
    // How the objects of a detail layer are drawn.
    public enum DetailDrawMode
    {
        WavingBillboard = 0,
        VertexLitMesh = 1,
        WavingMesh = 2
    }

    // One detail layer of a terrain: a texture drawn as waving grass quads or billboards, or a prototype object's
    // mesh, placed with sizes between the minimum and the maximum and tinted between the dry and the healthy colour
    // by a noise of the given spread.
    public sealed class DetailPrototype
    {
        private GameObject m_Prototype;
        private Texture2D m_PrototypeTexture;
        private Color m_HealthyColor = new Color(67 / 255.0f, 249 / 255.0f, 42 / 255.0f, 1.0f);
        private Color m_DryColor = new Color(205 / 255.0f, 188 / 255.0f, 26 / 255.0f, 1.0f);
        private float m_MinWidth = 1.0f;
        private float m_MaxWidth = 2.0f;
        private float m_MinHeight = 1.0f;
        private float m_MaxHeight = 2.0f;
        private float m_NoiseSpread = 0.1f;
        private float m_BendFactor = 0.1f;
        private DetailDrawMode m_RenderMode = DetailDrawMode.WavingMesh;
        private bool m_UsePrototypeMesh;

        public GameObject prototype
        {
            get { return m_Prototype; }
            set { m_Prototype = value; }
        }

        public Texture2D prototypeTexture
        {
            get { return m_PrototypeTexture; }
            set { m_PrototypeTexture = value; }
        }

        public float minWidth
        {
            get { return m_MinWidth; }
            set { m_MinWidth = value; }
        }

        public float maxWidth
        {
            get { return m_MaxWidth; }
            set { m_MaxWidth = value; }
        }

        public float minHeight
        {
            get { return m_MinHeight; }
            set { m_MinHeight = value; }
        }

        public float maxHeight
        {
            get { return m_MaxHeight; }
            set { m_MaxHeight = value; }
        }

        public float noiseSpread
        {
            get { return m_NoiseSpread; }
            set { m_NoiseSpread = value; }
        }

        public float bendFactor
        {
            get { return m_BendFactor; }
            set { m_BendFactor = value; }
        }

        public Color healthyColor
        {
            get { return m_HealthyColor; }
            set { m_HealthyColor = value; }
        }

        public Color dryColor
        {
            get { return m_DryColor; }
            set { m_DryColor = value; }
        }

        public DetailDrawMode renderMode
        {
            get { return m_RenderMode; }
            set { m_RenderMode = value; }
        }

        // The prototype object's mesh instead of a quad of the texture.
        public bool usePrototypeMesh
        {
            get { return m_UsePrototypeMesh; }
            set { m_UsePrototypeMesh = value; }
        }
    }
}
