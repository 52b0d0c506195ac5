using FenraEngine;

namespace FenraPlayerTests
{
    // Loads the level after the one it is in when it starts.
    public class NextLevelLoader : MonoBehaviour
    {
        private void Start()
        {
            Application.LoadLevel(Application.loadedLevel + 1);
        }
    }
}
