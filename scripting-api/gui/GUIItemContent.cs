namespace FenraEngine
{
    // What a control shows: a text, an image and a tooltip.
    public class GUIItemContent
    {
        private string m_Text = "";
        private Texture m_Image;
        private string m_Tooltip = "";

        public GUIItemContent()
        {
        }

        public GUIItemContent(string text)
        {
            m_Text = text;
        }

        public GUIItemContent(Texture image)
        {
            m_Image = image;
        }

        public GUIItemContent(string text, Texture image)
        {
            m_Text = text;
            m_Image = image;
        }

        public GUIItemContent(string text, string tooltip)
        {
            m_Text = text;
            m_Tooltip = tooltip;
        }

        public GUIItemContent(Texture image, string tooltip)
        {
            m_Image = image;
            m_Tooltip = tooltip;
        }

        public GUIItemContent(string text, Texture image, string tooltip)
        {
            m_Text = text;
            m_Image = image;
            m_Tooltip = tooltip;
        }

        public GUIItemContent(GUIItemContent source)
        {
            m_Text = source.m_Text;
            m_Image = source.m_Image;
            m_Tooltip = source.m_Tooltip;
        }

        public string text
        {
            get { return m_Text; }
            set { m_Text = value; }
        }

        public Texture image
        {
            get { return m_Image; }
            set { m_Image = value; }
        }

        public string tooltip
        {
            get { return m_Tooltip; }
            set { m_Tooltip = value; }
        }

        // The control-ID hint of a control that shows this content: the same text asks for the same IDs.
        internal int hash
        {
            get { return string.IsNullOrEmpty(m_Text) ? 0 : m_Text.GetHashCode() * 37; }
        }
    }
}
