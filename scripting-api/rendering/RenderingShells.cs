using System.Runtime.InteropServices;

namespace FenraEngine
{
    // Rendering classes the engine looks up when the script host starts.

    public class ParticleEmitter : Component
    {
    }

    public class Texture : Object
    {
    }

    public sealed class RenderTexture : Texture
    {
    }

    public sealed class Texture2D : Texture
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct BoneWeight
    {
    }
}
