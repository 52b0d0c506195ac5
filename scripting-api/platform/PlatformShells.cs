using System.Runtime.InteropServices;

namespace FenraEngine
{
    // Platform classes the engine looks up when the script host starts.

    public class NetworkView : Behaviour
    {
    }
}
