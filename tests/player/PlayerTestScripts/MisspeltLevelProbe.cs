using FenraEngine;

namespace FenraPlayerTests
{
    // Loads a level by a name the build does not hold and prints what the load handed back, as
    // "level load: null" or "level load: operation".
    public class MisspeltLevelProbe : MonoBehaviour
    {
        public string levelName = "Folower";

        private void Start()
        {
            AsyncOperation operation = Application.LoadLevel(levelName);
            System.Console.Out.WriteLine("level load: " + (operation == null ? "null" : "operation"));
            System.Console.Out.Flush();
        }
    }
}
