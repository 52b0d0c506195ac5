using System.Collections.Generic;
using FenraEngine;

namespace FenraPlayerTests
{
    // Settings kept as an asset of their own, read by scripts through a field.
    public class SettingsAsset : ScriptableObject
    {
        public int count;
        public float scale = 1f;
        public string title = "";
        public List<int> steps = new List<int>();
        public Texture2D icon;
    }
}
