using FenraEngine;

namespace FenraEngineTests.Fields
{
    // A script component holding a style and a list of styles, for the content builder's tests of authored styles.
    public class StyledValues : MonoBehaviour
    {
        public GUIStyle style = new GUIStyle();
        public GUIStyle[] styles;
    }
}
