using System.Runtime.InteropServices;

namespace FenraEngine
{
    // Rendering classes the engine looks up when the script host starts, and those of components it does not have.

    // The volume component of precomputed visibility, which this engine does not compute: scripts can name the
    // class, and it has no members.
    public sealed class OcclusionArea : Component
    {
        public OcclusionArea()
        {
        }
    }
}
