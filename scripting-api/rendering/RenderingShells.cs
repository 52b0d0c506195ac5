using System.Runtime.InteropServices;

namespace FenraEngine
{
    // Rendering classes the engine looks up when the script host starts.

    public sealed class Camera : Behaviour
    {
    }

    public class Light : Behaviour
    {
    }

    public class Renderer : Component
    {
    }

    public class ParticleEmitter : Component
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
    }
}
