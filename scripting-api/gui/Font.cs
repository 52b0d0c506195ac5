namespace FenraEngine
{
    // A font asset: the glyph atlas text is drawn from. GUI styles and skins refer to it.
    public sealed class Font : Object
    {
    }
}
