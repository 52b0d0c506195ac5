using System.Runtime.InteropServices;

namespace FenraEngine
{
    // Rendering classes the engine looks up when the script host starts.

    public class ParticleEmitter : Component
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
    }
}
