namespace FenraEngine
{
    // GUI classes the engine looks up when the script host starts.

    public class GUIElement : Behaviour
    {
    }

    public class GUIText : GUIElement
    {
    }

    public class GUITexture : GUIElement
    {
    }
}
