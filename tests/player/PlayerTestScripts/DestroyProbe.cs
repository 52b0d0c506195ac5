using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Prints "destroyed: <name> <time>" on standard output when its game object goes.
    public class DestroyProbe : MonoBehaviour
    {
        private void OnDestroy()
        {
            System.Console.Out.WriteLine(string.Format(CultureInfo.InvariantCulture, "destroyed: {0} {1:R}", name,
                                                       Time.time));
            System.Console.Out.Flush();
        }
    }
}
