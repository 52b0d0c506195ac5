namespace FenraEngine
{
    // What a control shows: a text, an image and a tooltip.
    public class GUIItemContent
    {
        private string m_Text = "";
        private Texture m_Image;
        private string m_Tooltip = "";

        // The shared contents the controls' text and image overloads fill instead of allocating; each stays valid
        // only until the next Scratch of its kind.
        public static readonly GUIItemContent none = new GUIItemContent("");
        private static readonly GUIItemContent s_Text = new GUIItemContent();
        private static readonly GUIItemContent s_Image = new GUIItemContent();
        private static readonly GUIItemContent s_TextImage = new GUIItemContent();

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

        public static GUIItemContent Scratch(string text)
        {
            s_Text.m_Text = text;
            return s_Text;
        }

        public static GUIItemContent Scratch(Texture image)
        {
            s_Image.m_Image = image;
            return s_Image;
        }

        public static GUIItemContent Scratch(string text, Texture image)
        {
            s_TextImage.m_Text = text;
            s_TextImage.m_Image = image;
            return s_TextImage;
        }

        // New contents, one per text (toolbars and selection grids).
        public static GUIItemContent[] ContentArray(string[] texts)
        {
            GUIItemContent[] contents = new GUIItemContent[texts.Length];
            for (int i = 0; i < texts.Length; ++i)
                contents[i] = new GUIItemContent(texts[i]);
            return contents;
        }

        public static GUIItemContent[] ContentArray(Texture[] images)
        {
            GUIItemContent[] contents = new GUIItemContent[images.Length];
            for (int i = 0; i < images.Length; ++i)
                contents[i] = new GUIItemContent(images[i]);
            return contents;
        }

        // The control-ID hint of a control that shows this content: the same text asks for the same IDs.
        internal int hash
        {
            get { return string.IsNullOrEmpty(m_Text) ? 0 : m_Text.GetHashCode() * 37; }
        }
    }
}
